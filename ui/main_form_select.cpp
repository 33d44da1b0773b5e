// The main window's ways to the chip choice: the selection dialog with and without the chip load, and
// the switch to the self-test chip file and back.
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <array>
#include <vector>

#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/text_codec.h"
#include "ui/library_text.h"
#include "ui/main_form.h"
#include "ui/main_form_copy.h"
#include "ui/modal.h"
#include "ui/picture_stack.h"
#include "ui/select_ic_dialog.h"

namespace {
constexpr const char* kSelfTestChip = "\\INI\\MORVEL\\HARDTEST.INI";
}

// Shows the selection dialog over the Copy page, opened on the chip in use; true when it was closed with OK.
static bool ShowSelectionDialog(TMainForm& form) {
    if (!SelectICDialog) return false;
    SelectICDialog->move(form.pos() + form.Copy_Panel->pos());
    SelectICDialog->SelectChip(WrittenText(form.SelectedType->item(0)), WrittenText(form.SelectedType->item(1)));
    ShowModal(*SelectICDialog);
    return SelectICDialog->Cancelled == 0;
}

static void ShowSelectionInList(TMainForm& form) {
    SetWrittenText(form.SelectedType->item(0), SelectICDialog->ManuEditText());
    SetWrittenText(form.SelectedType->item(1), SelectICDialog->IcTypeEditText());
}

namespace {

// The texts of the block edits, put back as they were taken: they were in order then, so no range rule
// runs and no message shows.
class BlockEditTexts {
public:
    explicit BlockEditTexts(TMainForm& form) : edits_(Edits(form)) {
        for (QLineEdit* edit : edits_) texts_.push_back(edit->text());
    }

    void Show() const {
        for (std::size_t i = 0; i < edits_.size(); ++i) {
            const QSignalBlocker quiet(edits_[i]);
            edits_[i]->setText(texts_[i]);
        }
    }

private:
    static std::vector<QLineEdit*> Edits(TMainForm& form) {
        return {form.TotalBlockEdit, form.ValidBlockEdit, form.BadBlockEdit,
                form.BlockSizeEdit,  form.StartBlockEdit, form.ProcessBlockEdit};
    }

    std::vector<QLineEdit*> edits_;
    std::vector<QString> texts_;
};

// Everything a confirmed selection changes before its chip file is known to load: the record with its
// ready state, the spare-area policy, the names the settings keep, the block range. A refused chip file
// puts all of it back, so the chip in use works exactly as before.
class ChipInUse {
public:
    explicit ChipInUse(TMainForm& form)
        : form_(form), chip_(form.Chip), lastIcFile_(form.State.LastIcFileName),
          spare_{form.State.SpareCheckPos, form.State.SpareEccPos, form.State.SpareCheckValue, form.State.SpareFillValue},
          blocks_(form) {
        const ProfileFile settings(form.SettingsFile());
        maker_ = settings.ReadString("SelectDlg", "Manufacturer", WrittenText(form.SelectedType->item(0)));
        type_ = settings.ReadString("SelectDlg", "TypeNum", WrittenText(form.SelectedType->item(1)));
        icFile_ = settings.ReadString("SelectDlg", "IcFileName", form.Chip.IcFileName);
    }

    bool Exists() const { return !chip_.IcFileName.empty(); }
    const BlockEditTexts& Blocks() const { return blocks_; }

    void Restore() const {
        form_.Chip = chip_;
        MainWindowState& s = form_.State;
        s.LastIcFileName = lastIcFile_;
        s.SpareCheckPos = spare_[0];
        s.SpareEccPos = spare_[1];
        s.SpareCheckValue = spare_[2];
        s.SpareFillValue = spare_[3];
        blocks_.Show();
        const std::filesystem::path settings = form_.SettingsFile();
        const bool written = WriteProfileString(settings, "SelectDlg", "Manufacturer", maker_) &&
                             WriteProfileString(settings, "SelectDlg", "TypeNum", type_) &&
                             WriteProfileString(settings, "SelectDlg", "IcFileName", icFile_);
        if (!written) ShowMessage("Can't Write File", "ERROR", MsgIcon::Error);
    }

private:
    TMainForm& form_;
    const ChipRecord chip_;
    const std::string lastIcFile_;
    const std::array<uint32_t, 4> spare_;  // SpareCheckPos, SpareEccPos, SpareCheckValue, SpareFillValue
    const BlockEditTexts blocks_;
    std::string maker_, type_, icFile_;
};

}  // namespace

void TMainForm::Image14Click() {
    const ChipInUse inUse(*this);
    if (!ShowSelectionDialog(*this)) return;
    // The dialog has put the chosen chip's blocks into the edits. Until its file has loaded they show the
    // chip in use: a refused chip's numbers never show, not even behind the message that refuses it.
    const BlockEditTexts chosen(*this);
    if (inUse.Exists()) {
        inUse.Blocks().Show();
        ShowBlockRange();
    }
    if (LoadChipIni(Chip, State, 0, 0, 0) != 1 && inUse.Exists()) {
        // The refused file has told the operator why; the chip in use stays in use, whole.
        inUse.Restore();
        if (SizeBufferForChip) SizeBufferForChip();
        ShowBlockRange();
        return;
    }
    chosen.Show();
    // A count that stayed "1" ran no handler: the byte range must still follow the new block size.
    ShowBlockRange();
    if (Chip.IC_Information1 != "None") ShowMessage(DisplayText(Chip.NoteText));
    ShowSelectionInList(*this);
    // The new chip's steps show at once; the AutoRun ticks stay as the operator left them.
    RefreshOperationButtons(1);
}

void TMainForm::CopyTypeBtnClick() {
    // Like the Type step, the dialog waits while an operation runs and holds the window while it shows.
    const OperationScope scope(operationRunning_);
    if (!SelectICDialog || !scope.Entered() || RefusedWithoutFolder(FolderUse::Tool)) return;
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
