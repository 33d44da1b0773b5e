/*
 * Dialogs go to the installed runner when one is set, otherwise to QDialog::exec.
 */
#include "ui/modal.h"

#include <QDialog>

namespace {
ModalRunner& Runner() {
    static ModalRunner runner;
    return runner;
}
}  // namespace

int ShowModal(QDialog& dialog) { return Runner() ? Runner()(dialog) : dialog.exec(); }

void SetModalRunner(ModalRunner runner) { Runner() = std::move(runner); }
