// The main window's ways to the chip choice: the selection dialog with and without the chip load, and
// the switch to the self-test chip file and back.
#include <QLineEdit>
#include <QListWidget>

#include "platform/message_box.h"
#include "platform/profile.h"
#include "ui/main_form.h"
#include "ui/modal.h"
#include "ui/picture_stack.h"
#include "ui/select_ic_dialog.h"

namespace {
constexpr const char* kSelfTestChip = "\\INI\\MORVEL\\HARDTEST.INI";
}

// Shows the selection dialog over the Copy page; true when it was closed with OK.
static bool ShowSelectionDialog(TMainForm& form) {
    if (!SelectICDialog) return false;
    SelectICDialog->move(form.pos() + form.Copy_Panel->pos());
    ShowModal(*SelectICDialog);
    return SelectICDialog->Cancelled == 0;
}

static void ShowSelectionInList(TMainForm& form) {
    form.SelectedType->item(0)->setText(SelectICDialog->ManuEdit->text());
    form.SelectedType->item(1)->setText(SelectICDialog->IcTypeEdit->text());
}

void TMainForm::Image14Click() {
    const std::string inUse = Chip.IcFileName, selected = Chip.SelectedIcFile, last = State.LastIcFileName;
    if (!ShowSelectionDialog(*this)) return;
    if (LoadChipIni(Chip, State, 0, 0, 0) != 1 && !inUse.empty()) {
        // The refused file has told the operator why; the chip in use stays in use, and the steps, the
        // block counts and the next start go on naming it, not the file that could not be loaded.
        Chip.IcFileName = inUse;
        Chip.SelectedIcFile = selected;
        State.LastIcFileName = last;
        ShowChipBlocks(inUse);
        const std::filesystem::path settings = SettingsFile();
        WriteProfileString(settings, "SelectDlg", "Manufacturer", SelectedType->item(0)->text().toStdString());
        WriteProfileString(settings, "SelectDlg", "TypeNum", SelectedType->item(1)->text().toStdString());
        if (!WriteProfileString(settings, "SelectDlg", "IcFileName", inUse))
            ShowMessage("Can't Write File", "ERROR", MsgIcon::Error);
        if (SizeBufferForChip) SizeBufferForChip();
        ShowBlockRange();
        return;
    }
    if (Chip.IC_Information1 != "None") ShowMessage(Chip.NoteText);
    ShowSelectionInList(*this);
    // The new chip's steps show at once, not only at the next step click.
    RefreshOperationButtons(0);
    // A count that stayed "1" ran no handler: the byte range must still follow the new block size.
    ShowBlockRange();
}

void TMainForm::CopyTypeBtnClick() {
    if (!SelectICDialog) return;
    ShowSelectionDialog(*this);
    ShowSelectionInList(*this);
}

void TMainForm::LoadDeviceDefinition(int flag) {
    const std::string selfTest = State.AppDir + kSelfTestChip;
    std::string path;
    if (flag == 0) {
        if (Chip.IcFileName != selfTest) State.LastIcFileName = Chip.IcFileName;
        path = selfTest;
    } else if (!State.LastIcFileName.empty()) {
        path = State.LastIcFileName;
    } else if (!Chip.IcFileName.empty()) {
        path = Chip.IcFileName;
    } else {
        for (TImage* off : {load_n, load_h, load_w, read_n, read_w, read_h, read_p, read_f}) off->Hide();
        path = selfTest;
    }
    Chip.KeepIcFileName = 1;
    Chip.IcFileName = path;
    LoadChipIni(Chip, State, 0, 0, 0);
    ResetChipFlags(false);
    State.SelfTestChipLoaded = flag == 0 ? 1 : 0;
}
