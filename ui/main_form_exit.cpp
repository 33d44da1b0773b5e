// The exit procedure: the operator's consent, then the settings and files the next start needs.
#include <QCheckBox>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "ui/main_form.h"
#include "ui/process_mode.h"

StepBoxes TMainForm::StepBoxStates() const {
    return {CheckBox1->isChecked(), ScanDeviceCheckBox->isChecked(), CheckBox3->isChecked(),
            CheckBox4->isChecked(), CheckBox5->isChecked(),          CheckBox11->isChecked()};
}

void TMainForm::SetStepBoxStates(const StepBoxes& boxes) {
    CheckBox1->setChecked(boxes.erase);
    ScanDeviceCheckBox->setChecked(boxes.check);
    CheckBox3->setChecked(boxes.program);
    CheckBox4->setChecked(boxes.verify);
    CheckBox5->setChecked(boxes.security);
    CheckBox11->setChecked(boxes.extra);
}

void TMainForm::ExitClick() {
    if (State.Busy) return;  // the question is already open, or the program is ending
    // A running step still uses the image files and the programmer: the window stays until it ends.
    if (operationRunning_) return;
    DisarmAutoRun();  // the socket watcher is joined before any window goes
    State.Busy = 1;
    if (Messages().Show("Do you want to exit ?", "Exit:", MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) {
        State.Busy = 0;
        return;
    }
    for (QCheckBox* box : {CheckBox1, ScanDeviceCheckBox, CheckBox3, CheckBox4, CheckBox5}) box->setEnabled(false);
    // A program folder that is gone has no settings to keep and no temp files to clear: the operator
    // leaves, and nothing is written under its old name.
    const bool folderThere = !OwnFolderGone();
    if (folderThere) SaveExitSettings(BuildProcessMode(StepBoxStates()));
    if (folderThere && DeleteTempFiles) DeleteTempFiles();
    closing_ = true;
    close();
    if (ReleaseImages) ReleaseImages();
    // The Space hot key was never grabbed, so there is nothing to release.
    if (folderThere) WriteLoadFileHistory();
}
