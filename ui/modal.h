#pragma once
// Shows a dialog modally. Tests install a runner that answers in place of the operator, so no test
// ever blocks in a modal loop.
#include <functional>

class QDialog;

using ModalRunner = std::function<int(QDialog&)>;

int ShowModal(QDialog& dialog);
// nullptr-like empty runner restores QDialog::exec.
void SetModalRunner(ModalRunner runner);
