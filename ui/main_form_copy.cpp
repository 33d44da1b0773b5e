// The Copy page's step buttons: each step by its picture state, through the engine the chip calls for,
// with the pin-contact gate before the steps that touch the chip and one operation at a time.
#include "ui/main_form_copy.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>

#include "buffer/data_buffer.h"
#include "buffer/dump_edit_model.h"
#include "link/programmer_setup.h"
#include "link/usb_transport.h"
#include "platform/message_box.h"
#include "platform/own_folder.h"
#include "ui/application_look.h"
#include "ui/dump_edit.h"
#include "ui/insert_test.h"
#include "ui/load_dialog.h"
#include "ui/main_form.h"
#include "ui/picture_stack.h"
#include "ui/progress_window.h"
#include "ui/scan_device.h"

namespace {

constexpr const char* kCommandFail = "Error 49! Command Fail";
constexpr const char* kReadCommandFail = "Error 46! Read Command Fail";
constexpr const char* kSecurityReadFail = "Error! Data -> QX-37 256 Buffer Fail";
constexpr std::uint16_t kSecurityBytes = 256;

// A process-wide busy flag held for a scope.
class BusyFlag {
public:
    explicit BusyFlag(uint32_t& flag) : flag_(flag) { flag_ = 1; }
    ~BusyFlag() { flag_ = 0; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    uint32_t& flag_;
};

Voltages ReadTriplet(const ChipRecord& chip) { return {chip.read_vcc, chip.read_vpp, chip.read_vhh}; }

// Whether a QX-37 answers a fresh open: a failed request alone does not tell a pulled cable from a
// programmer that refused.
bool ProgrammerAnswers() {
    const LinkTransaction hold;
    UsbCloseDevice();
    return UsbOpenDevice(ProgrammerProductId) != 0;
}

}  // namespace

bool HasExtraArea(const ChipRecord& chip) {
    return GetParam16(chip.DeviceParamBlock, param::ext_address_Hi) != 0 ||
           GetParam16(chip.DeviceParamBlock, param::ext_address_Low) != 0;
}

// ---- the engines' view of the window ----

MainFormEngineView::MainFormEngineView(TMainForm& form) : form_(form) {
    for (TPictureStack* stack : form.findChildren<TPictureStack*>())
        for (const auto& picture : stack->Pictures()) pictures_.emplace(picture->Name(), picture.get());
}

TImage* MainFormEngineView::Picture(std::string_view name) const {
    const auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : it->second;
}

void MainFormEngineView::SetVisible(std::string_view picture, bool visible) {
    if (TImage* p = Picture(picture)) p->SetShown(visible);
}

bool MainFormEngineView::IsVisible(std::string_view picture) const {
    const TImage* p = Picture(picture);
    return p && p->Visible();
}

void MainFormEngineView::SetEnabled(std::string_view panel, bool enabled) {
    if (auto* w = form_.findChild<QWidget*>(QString::fromUtf8(panel.data(), qsizetype(panel.size()))))
        w->setEnabled(enabled);
}

static QProgressBar* BarOf(TMainForm& form, Bar bar) {
    return bar == Bar::Main ? form.ProgressBar2 : form.ProgressBar21;
}

void MainFormEngineView::ShowBar(Bar bar, bool visible) { BarOf(form_, bar)->setVisible(visible); }
void MainFormEngineView::SetBarMax(Bar bar, int max) { max_[bar] = max > 0 ? max : 1; }

void MainFormEngineView::SetBarPosition(Bar bar, int position) {
    QProgressBar* widget = BarOf(form_, bar);
    const long long scaled = static_cast<long long>(position) * widget->maximum() / max_[bar];
    widget->setValue(static_cast<int>(std::min<long long>(scaled, widget->maximum())));
}

void MainFormEngineView::FillBar(Bar bar) { BarOf(form_, bar)->setValue(BarOf(form_, bar)->maximum()); }
void MainFormEngineView::EmptyBar(Bar bar) { BarOf(form_, bar)->setValue(BarOf(form_, bar)->minimum()); }
void MainFormEngineView::Repaint() { PumpEvents(); }

void MainFormEngineView::OperationFailed() {
    ::OperationFailed(form_.State);
    // The window's own pictures, whichever feedback view is installed: a later handler reads Pass.
    form_.Pass->Hide();
    form_.Wait->Hide();
}

void MainFormEngineView::PlayPassSound() { ::PlayPassSound(); }
std::string MainFormEngineView::SumText() const { return form_.SumEdit->text().toStdString(); }

void MainFormEngineView::SetSumText(const std::string& text, bool red) { form_.SetSumEdit(text, red); }

void TMainForm::SetSumEdit(const std::string& text, bool red) {
    SetTextColour(SumEdit, red ? QColor(Qt::red) : QColor());
    SumEdit->setText(QString::fromStdString(text));
}

void TMainForm::ShowSumText(const std::string& text) { SetSumEdit(text, SumEdit->text().toStdString() != text); }

// ---- the parts ----

CopyPage::CopyPage(TMainForm& form, const CopyPageWindows& w)
    : windows(w), link(form.Chip, form.State), view(form),
      engines(link, view, image, form.Chip, form.State, w.insertTest) {
    if (!w.insertTest) return;  // the Check step needs the Insert Test window for its pin check
    ScanDeviceServices services;
    services.engines = &engines;
    services.link = &link;
    services.view = &view;
    services.chip = &form.Chip;
    services.state = &form.State;
    services.insertTest = w.insertTest;
    services.EditText = [&form](std::string_view name) { return form.CountEdit(name)->text().toStdString(); };
    services.SetEditText = [&form](std::string_view name, const std::string& text, QColor colour) {
        QLineEdit* edit = form.CountEdit(name);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, colour);
        edit->setPalette(palette);
        edit->setText(QString::fromStdString(text));
    };
    scanDevice = std::make_unique<TScanDeviceForm>(services, &form);
}

CopyPage::~CopyPage() = default;

// ---- wiring ----

void TMainForm::AttachCopyPage(const CopyPageWindows& windows) {
    copy_ = std::make_unique<CopyPage>(*this, windows);
    if (TLoadDlg* load = windows.loadDialog) {
        load->OnLoadAccepted = [this] {
            RefreshOperationButtons(1);
            for (TImage* p : {edit_n, edit_h, edit_w, save_n, save_h, save_w}) p->Show();
            Panel9->setEnabled(true);
            Panel8->setEnabled(true);
        };
        load->OnIncludeSpareChanged = [this](bool on) { IncludeSpareCheckBoxChanged(on); };
        // The counts first: the pending fill they may set off runs before the load fills the buffer.
        load->OnImageReplaced = [this](const LoadOutcome& outcome) { ShowLoadedBlocks(outcome.blocks); };
    }
}

InsertTestHost TMainForm::InsertTestHostForMainWindow() {
    InsertTestHost host;
    host.MainWindowRect = [this] { return geometry(); };
    host.CoverMainWindow = [this] { CoverForInsertTest(true); };
    host.UncoverMainWindow = [this] { CoverForInsertTest(false); };
    host.PinScanStatusFlag = [this] { return int(State.PinScanStatusFlag); };
    host.SetPinScanStatusFlag = [this](int flag) { State.PinScanStatusFlag = uint8_t(flag); };
    host.AutoRunActive = [this] { return State.AutoRunActive == 1; };
    host.TakeHandOver = [this] {
        SocketWatch::Start start;
        if (State.ThreadStartedRun == 1) {
            start.threadStartedRun = true;
            start.chipWasPresent = State.ChipWasPresent != 0;
            State.ThreadStartedRun = 0;
        }
        return start;
    };
    host.ChipPins = [this] { return PinChipSnapshot{Chip.Data_DoNotCare, Chip.AllPinFlags, State.VccPin2Raw}; };
    host.EndAutoRunWaiting = [this] {
        State.PinScanSuppressed = 2;
        State.AutoRunActive = 0;
    };
    host.ShowSocketReading = [this](const SocketReading& reading) {
        if (!copy_) return;
        // A status that could not be read explains nothing by itself, and a programmer pulled out while
        // AutoRun waits is not an FPGA or scan fault, whichever request found it gone: AutoRun ends with
        // its one message, the one for a programmer that is not there.
        using Failure = SocketReading::Failure;
        if (reading.failure == Failure::FpgaStatusRead ||
            (reading.failure != Failure::None && !ProgrammerAnswers())) {
            copy_->view.OperationFailed();
            ShowMessage(State.DemoMessage);
            return;
        }
        copy_->engines.ReportPinContact(reading);
    };
    host.SeatedChipStartsPass = [this] { SeatedChipStartsPass(); };
    host.DemoMessage = [this] { return State.DemoMessage; };
    return host;
}

void TMainForm::CoverForInsertTest(bool cover) {
    // The operator answers the Insert Test window first: steps and run buttons wait under it. The title
    // bar stays free: Options, About and Exit disarm AutoRun themselves.
    Pass->SetEnabled(!cover);
    ZeroBtn->setEnabled(!cover);
    if (cover) {
        for (QCheckBox* box : {CheckBox1, ScanDeviceCheckBox, CheckBox3, CheckBox4, CheckBox5, CheckBox11})
            box->setEnabled(false);
        Protect_back->setGeometry(Main->Stack()->geometry());
        Protect_back->raise();
        Protect_back->show();
    } else {
        Protect_back->hide();
        Protect_back->setGeometry(432, 0, 5, 5);
    }
    for (TImage* picture : {type_h, load_h, read_h, confirm_h, edit_h, save_h, Run_Hint, Stop_Hint, AutoRun_Hint,
                            erace_n, check_n, prog_n, verify_n, secur_n, test_n, erace_p, check_p, prog_p, verify_p,
                            secur_p, test_p, erace_f, check_f, prog_f, verify_f, secur_f, test_f})
        picture->SetEnabled(!cover);
    for (QWidget* w : std::initializer_list<QWidget*>{CopyTypeBtn, Panel7, Panel8, Panel9, CopyEraseBtn, CopyCheckBtn,
                                                       CopyProgramBtn, CopyVerifyBtn, CopyReadBtn, CopyConfirmBtn,
                                                       CopySecurityBtn, AutoRunPanel, RunPanel, StopPanel})
        w->setEnabled(!cover);
}

void TMainForm::BindCopySteps() {
    State.FailTail = [this] { ::OperationFailed(State); };
    auto bind = [](std::initializer_list<TImage*> pictures, std::function<void()> handler) {
        for (TImage* p : pictures) p->OnClick = handler;
    };
    bind({type_n, type_h}, [this] { type_hClick(); });
    bind({load_n, load_h}, [this] { load_hClick(); });
    bind({save_n}, [this] { save_nClick(); });
    bind({erace_n, erace_h}, [this] { erace_nClick(); });
    bind({erace_p}, [this] { erace_pClick(); });
    bind({erace_f}, [this] { erace_fClick(); });
    bind({check_n, check_h}, [this] { check_nClick(); });
    bind({check_p}, [this] { check_pClick(); });
    bind({check_f}, [this] { check_fClick(); });
    bind({prog_h, prog_f}, [this] { prog_fClick(); });
    bind({prog_p}, [this] { prog_pClick(); });
    bind({verify_n, verify_h}, [this] { verify_nClick(); });
    bind({read_h}, [this] { read_nClick(); });
    bind({read_p}, [this] { read_pClick(); });
    bind({read_f}, [this] { read_fClick(); });
    bind({confirm_n}, [this] { confirm_nClick(); });
    bind({confirm_p}, [this] { confirm_pClick(); });
    bind({confirm_f}, [this] { confirm_fClick(); });
    bind({secur_n}, [this] { secur_nClick(); });
    bind({secur_p}, [this] { secur_pClick(); });
    bind({secur_f}, [this] { secur_fClick(); });
    bind({AutoRun_Hint}, [this] { AutoRun_HintClick(); });
    bind({Run_Hint}, [this] { Run_HintClick(); });
    bind({Stop_Hint}, [this] { Stop_HintClick(); });
}

TScanDeviceForm* TMainForm::ScanDeviceForm() const { return copy_ ? copy_->scanDevice.get() : nullptr; }
DeviceEngines* TMainForm::Engines() const { return copy_ ? &copy_->engines : nullptr; }

// ---- shared pieces of the handlers ----

int TMainForm::RunStep(std::size_t capability, const std::function<int()>& step, FolderUse use) {
    // Under the Insert Test window's cover nothing but its own answers starts: the socket watcher may
    // be using the programmer.
    if (!copy_ || AutoRunWaiting()) return 0;
    // A step the chip does not offer does nothing, whatever picture the operator clicked.
    if (capability != kEveryChip && GetParam16(Chip.DeviceParamBlock, capability) == 0) return 0;
    const OperationScope scope(operationRunning_);
    if (!scope.Entered()) return 0;  // refused: another operation runs
    if (RefusedWithoutFolder(use)) return 0;
    State.StopRequested = 0;
    copy_->engines.SetControls(Controls());
    return step();
}

// Asked before anything else a click would do: the folder's files (image, chip file, programmer images,
// settings) are gone with it, and a refusal that came from deeper down would name one of them or none.
// Only the big status picture fails: the step keeps its normal picture, so the next click reaches it too.
bool TMainForm::RefusedWithoutFolder(FolderUse use) {
    if (use == FolderUse::None) return false;
    return RefusedWithoutOwnFolder([this, use] {
        if (use != FolderUse::Step) return;
        ::OperationFailed(State);
        ShowFailStatus();
    });
}

EngineControls TMainForm::Controls() const {
    EngineControls c;
    c.StartBlockEdit = StartBlockEdit->text().toStdString();
    c.ProcessBlockEdit = ProcessBlockEdit->text().toStdString();
    c.ValidBlockEdit = ValidBlockEdit->text().toStdString();
    c.SpareAreaCheckBox = SpareAreaCheckBox->isChecked();
    c.ProgramNoGenEccCheckBox = ProgramNoGenEccCheckBox->isChecked();
    c.ReadWithEccCheckBox = ReadWithEccCheckBox->isChecked();
    return c;
}

void TMainForm::PicturesBack(std::string_view step) {
    for (const char* state : {"_n", "_w"}) copy_->view.SetVisible(std::string(step) + state, true);
    Pass->Show();
    Wait->Show();
}

int TMainForm::PassSoundIfPassed() {
    const bool passed = Pass->Visible();
    if (passed && State.SoundOn == 1) ::PlayPassSound();
    return passed ? 1 : 0;
}

bool TMainForm::PinContactGate(const char* stack) {
    if (ReadChipInt(Chip.IcFileName, "PINSCAN_STATUS") != 0) return true;
    TPin_Scan_Message* window = copy_->windows.insertTest;
    for (;;) {
        const int contact = copy_->engines.CheckPinContact(1, stack);
        if (contact == int(PinContactCode::Contact)) return true;
        // A dead link has shown its one message; asking it again would only repeat it.
        if (contact == int(PinContactCode::LinkFailure) || !window) return false;
        window->hide();
        if (window->IgnoreChosen) return true;
        if (window->CancelChosen) return false;
    }
}

// Reloads the chip file, prepares the programmer and passes the gate: whether the step may touch the chip.
bool TMainForm::ReadyForChip(bool reloadChip, const char* stack) {
    if (reloadChip) ReloadChipForStep(Chip, State, [this, stack] { EndedBeforeWork(stack); });
    if (copy_->link.PrepareProgrammer(stack ? stack : "") && PinContactGate(stack)) return true;
    EndedBeforeWork(stack);
    return false;
}

// The refresh before the set-up put PASS up; a step that never began must not leave it there.
void TMainForm::EndedBeforeWork(const char* stack) {
    if (stack)
        ShowStepFailed(copy_->view, stack);
    else
        ShowFailStatus();
}

// ---- Type, Load, Save ----

int TMainForm::type_hClick() {
    const OperationScope scope(operationRunning_);
    if (!scope.Entered() || RefusedWithoutFolder(FolderUse::Tool)) return 0;
    type_h->Hide();
    type_w->Show();
    Image14Click();
    type_w->Show();
    type_n->Show();
    ResetChipFlags(true);
    return 1;
}

int TMainForm::load_hClick() {
    return RunStep(kEveryChip, [this] {
        const CopyPageWindows& w = copy_->windows;
        if (!w.loadDialog || !w.buffer) return 0;
        if (!SettleDumpEdits()) return 0;  // a load replaces the image the editor's values belong to
        LoadOutcome outcome;
        Progress& progress = ProgressWindow ? static_cast<Progress&>(*ProgressWindow) : NoProgress();
        // The buffer takes the block the editor shows, so the editor and the buffer agree after the load.
        const uint64_t editorBlock = MainEdit ? BlockNumberFromText(MainEdit->BlockNumberEdit->text().toStdString()) : 0;
        if (w.loadDialog->LoadFileClick(Chip, State, *w.buffer, editorBlock, outcome, progress) != 1)
            return 0;  // cancelled or refused
        ShowLoadOutcome(outcome, w.loadDialog->FileName());
        if (Chip.Option_Fuse_Type == kProgrammerSideFuse && !ProgrammerSideLoad()) return 0;
        EnableCopyButtons();
        Multi->Show();
        Multi_Hint->Show();
        RefreshOperationButtons(0);
        return 1;
    }, FolderUse::Tool);
}

void TMainForm::ShowLoadedBlocks(uint64_t count) {
    const QString blocks = QString::number(count);
    FileBlockEdit->setText(blocks);
    State.FillBlockPending = 1;
    ProcessBlockEdit->setText(blocks);
}

void TMainForm::ShowLoadOutcome(const LoadOutcome& outcome, const QString& fileName) {
    if (!fileName.isEmpty()) LoadPathEdit->setText(fileName);
    ShowSumText(outcome.sumText);
}

// The programmer holds the whole image and sums it itself; its security block is read back.
bool TMainForm::ProgrammerSideLoad() {
    UsbCloseDevice();
    if (!UsbOpenDevice(ProgrammerProductId)) {
        ShowFailStatus();  // the programmer's sum never came: no PASS behind the message
        ShowMessage(State.DemoMessage);
        return false;
    }
    // The whole set-up, not the three image sends alone: routines run only once the FPGA has started.
    if (!copy_->link.PrepareProgrammer("")) return false;
    StoreVoltages(Chip.DeviceParamBlock, ReadTriplet(Chip));
    // A sum over a buffer the programmer did not take whole would be shown as the file's.
    if (copy_->engines.DownloadBuffer() != 1) return false;
    const LinkTransaction hold;
    MainFormEngineView& view = copy_->view;
    auto fail = [&](const char* message) {
        view.OperationFailed();
        if (message) ShowMessage(message);
        return false;
    };
    if (!copy_->link.Request(ReqRunRoutine, DriverAddress, OpChecksum)) return fail(kCommandFail);
    ProgrammerStatus status;
    // An unread status is a failed step: a sum nobody read must not pass as the chip's.
    if (!copy_->link.ReadStatus(status)) return fail(kCommandFail);
    if (!status.Passed()) {
        view.SetVisible("prog_w", false);
        view.SetVisible("prog_p", false);
        view.SetVisible("prog_f", true);
        return fail(nullptr);
    }
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08X", unsigned(status.bytes[3]) * 256u + status.bytes[2]);
    view.SetSumText(sum, false);
    if (!copy_->link.Request(ReqReadMemory, SecurityAddress, kSecurityBytes)) return fail(kReadCommandFail);
    if (!copy_->link.BulkRead(State.SecurityReadBack.data(), kSecurityBytes)) return fail(kSecurityReadFail);
    State.ProgrammerBufferLoaded = 1;
    return true;
}

void TMainForm::save_nClick() { save_n->Hide(); }

// ---- Erase, Check ----

int TMainForm::erace_nClick() {
    return RunStep(param::erase_mode, [this] {
        RefreshOperationButtons(2);
        if (!ReadyForChip(true, "erace")) return 0;
        return int(copy_->engines.erase_1Click(0));
    });
}

int TMainForm::erace_pClick() {
    return RunStep(param::erase_mode, [this] {
        RefreshOperationButtons(1);
        PicturesBack("erace");
        return int(copy_->engines.erase_1Click(0));
    });
}

int TMainForm::erace_fClick() { return erace_pClick(); }

int TMainForm::check_nClick() {
    return RunStep(param::blank_mode, [this] {
        RefreshOperationButtons(2);
        return check_1Click();
    });
}

int TMainForm::check_pClick() {
    return RunStep(param::blank_mode, [this] {
        RefreshOperationButtons(1);
        PicturesBack("check");
        return check_1Click();
    });
}

int TMainForm::check_fClick() { return check_pClick(); }

int TMainForm::check_1Click() {
    TScanDeviceForm* scan = ScanDeviceForm();
    return scan ? scan->check_1Click() : 0;
}

// ---- Program ----

int TMainForm::prog_pClick() {
    return RunStep(param::prog_mode, [this] {
        {
            // The refresh pumps messages: the 64K-unit engines refuse to start meanwhile.
            const BusyFlag busy(ProgramStepBusy);
            RefreshOperationButtons(1);
            PicturesBack("prog");
        }
        switch (ProgramByEngine(2)) {
        case ProgramResult::Failed: return 0;
        case ProgramResult::ExtraAreaFailed:
            copy_->view.OperationFailed();
            State.AutoRunContinue = 0;
            State.AutoRunFailed = 1;
            return 0;
        case ProgramResult::Passed: break;
        }
        return Chip.NFLASH != 0 ? 1 : PassSoundIfPassed();  // the block engine's Program has no pass sound
    });
}

TMainForm::ProgramResult TMainForm::ProgramByEngine(int unitMode) {
    DeviceEngines& engines = copy_->engines;
    if (Chip.NFLASH != 0) {
        const uint8_t programmed = engines.ProgramBlocks();
        const bool finished = engines.FinishBlockProgram() == 0;  // inverted result
        return programmed == 1 && finished ? ProgramResult::Passed : ProgramResult::Failed;
    }
    if (engines.program_1Click(unitMode) != 1) return ProgramResult::Failed;
    if (Chip.Option_Fuse_Type != kProgrammerSideFuse && HasExtraArea(Chip) && engines.ProgramExtraArea() != 1)
        return ProgramResult::ExtraAreaFailed;
    return ProgramResult::Passed;
}

int TMainForm::prog_fClick() { return prog_pClick(); }

// ---- Verify, Read ----

int TMainForm::verify_nClick() {
    return RunStep(param::verify_mode, [this] {
        RefreshOperationButtons(2);
        if (!ReadyForChip(false, "verify")) return 0;
        return int(copy_->engines.verify_1Click(0));
    });
}

int TMainForm::ReadSteps() {
    // A read replaces the image the editor's values belong to; values that could not be stored end the
    // step before it began, FAIL up before the message that says why.
    if (!SettleDumpEdits([this] { EndedBeforeWork("read"); })) {
        EndedBeforeWork("read");
        return 0;
    }
    if (!ReadyForChip(true, "read")) return 0;
    return int(copy_->engines.ReadBlocks());
}

int TMainForm::readClick() { return RunStep(param::read_mode, [this] { return ReadSteps(); }); }

int TMainForm::read_nClick() {
    return RunStep(param::read_mode, [this] {
        RefreshOperationButtons(0);
        return ReadSteps();
    });
}

int TMainForm::read_pClick() {
    return RunStep(param::read_mode, [this] {
        RefreshOperationButtons(2);
        for (TImage* p : {read_n, read_h, read_w}) p->Hide();
        for (TImage* p : {read_p, Pass, Wait}) p->Show();
        RefreshOperationButtons(0);  // as the normal Read does: its pictures come back at once
        const int result = ReadSteps();
        read_w->Hide();
        return result;
    });
}

int TMainForm::read_fClick() { return read_pClick(); }

// ---- Confirm ----

int TMainForm::ConfirmByTable(int mainMode) {
    DeviceEngines& engines = copy_->engines;
    if (Chip.Option_Fuse_Type == kProgrammerSideFuse) return ProgrammerSideVerify();
    if (Chip.NFLASH != 0) {
        StoreVoltages(Chip.DeviceParamBlock, ReadTriplet(Chip));
        return engines.ConfirmByReadBack(0);
    }
    const uint8_t main = engines.ConfirmMainArray(mainMode);
    if (main == 0 && IcSizeWraps(Chip)) return 0;  // refused with its message: the extra area is refused alike
    // From the normal picture the extra area is compared whatever the main compare said; a rerun only
    // after the main array passed. Mismatches in the main array skip it either way.
    const bool extra = HasExtraArea(Chip) && State.SkipExtraCompare == 0 && (mainMode == 0 || main == 1);
    if (!extra) return main;
    return engines.ConfirmExtraArea() == 1 && main == 1 ? 1 : 0;
}

// The programmer compares the image it holds with the chip, twice; both runs must pass.
int TMainForm::ProgrammerSideVerify() {
    MainFormEngineView& view = copy_->view;
    view.SetVisible("confirm_n", false);
    view.SetVisible("confirm_h", false);
    view.SetVisible("confirm_w", true);
    StoreVoltages(Chip.DeviceParamBlock, ReadTriplet(Chip));
    // A compare against a buffer the programmer did not take whole would judge the chip by stale data.
    if (copy_->engines.DownloadBuffer("confirm") != 1) return 0;
    const LinkTransaction hold;
    auto fail = [&](const char* message) {
        view.SetVisible("confirm_w", false);
        view.SetVisible("confirm_p", false);
        view.SetVisible("confirm_f", true);
        view.OperationFailed();
        if (message) ShowMessage(message);
        return 0;
    };
    for (int run = 0; run < 2; ++run) {
        if (!copy_->link.Request(ReqRunRoutine, DriverAddress, OpVerify)) return fail(kCommandFail);
        ProgrammerStatus status;
        // A compare whose answer was never read has not passed.
        if (!copy_->link.ReadStatus(status)) return fail(kCommandFail);
        if (!status.Passed()) return fail(nullptr);
        view.SetVisible("confirm_w", false);
        view.SetVisible("confirm_f", false);
        view.SetVisible("confirm_p", true);
    }
    return 1;
}

int TMainForm::confirm_nClick() {
    return RunStep(param::read_mode, [this] {
        RefreshOperationButtons(2);
        const int result = ConfirmByTable(0);
        return result == 1 && PassSoundIfPassed() ? 1 : 0;
    });
}

int TMainForm::confirm_pClick() {
    return RunStep(param::read_mode, [this] {
        {
            const BusyFlag busy(ConfirmStepBusy);
            RefreshOperationButtons(2);
            PicturesBack("confirm");
        }
        const int result = ConfirmByTable(2);
        return result == 1 && PassSoundIfPassed() ? 1 : 0;
    });
}

int TMainForm::confirm_fClick() { return confirm_pClick(); }

// ---- Security ----

int TMainForm::secur_nClick() {
    return RunStep(param::prot_mode, [this] {
        RefreshOperationButtons(2);
        return int(copy_->engines.ProtectDevice(0));
    });
}

int TMainForm::secur_pClick() {
    return RunStep(param::prot_mode, [this] {
        RefreshOperationButtons(1);
        PicturesBack("secur");
        const int result = copy_->engines.ProtectDevice(2);
        return result == 1 && PassSoundIfPassed() ? 1 : 0;  // a failed step never sounds a pass
    });
}

int TMainForm::secur_fClick() { return secur_pClick(); }
