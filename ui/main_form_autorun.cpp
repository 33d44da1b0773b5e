// AutoRun, Run and Stop: the ticked steps as one counted pass over the chip in the socket, with the Insert
// Test window waiting for the next chip while the socket watcher looks; Run's erase, program and verify
// block by block; Stop between the steps.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "link/programmer_setup.h"
#include "link/usb_transport.h"
#include "platform/message_box.h"
#include "ui/insert_test.h"
#include "ui/main_form.h"
#include "ui/main_form_copy.h"
#include "ui/picture_stack.h"

namespace {
constexpr const char* kNoChipYet = "First Setup";
constexpr const char* kUserStop = "User Stop";
}  // namespace

TPin_Scan_Message* TMainForm::InsertTest() const { return copy_ ? copy_->windows.insertTest : nullptr; }

bool TMainForm::AutoRunWaiting() const {
    const TPin_Scan_Message* window = InsertTest();
    return window && window->isVisible() && window->Waiting();
}

void TMainForm::DisarmAutoRun() {
    if (AutoRunWaiting()) InsertTest()->hide();  // its closing joins the watcher and ends the waiting
}

// The AutoRun steps in their order, each with whether it runs: its box ticked, the chip offering it (a step
// the chip does not offer does nothing, whatever its box says) and AutoRun armed (no chip restored or chosen
// yet: no step could go on past the set-up).
std::vector<std::pair<bool, std::function<int()>>> TMainForm::AutoRunSteps() {
    DeviceEngines& engines = copy_->engines;
    auto runs = [this](QCheckBox* box, std::size_t capability) {
        return State.AutoRunArmed == 1 && box->isChecked() && StepOffered(capability);
    };
    return {
        {runs(CheckBox1, param::erase_mode), [&engines] { return int(engines.erase_1Click(1)); }},
        {runs(ScanDeviceCheckBox, param::blank_mode), [this] { return check_1Click() != 0 ? 1 : 0; }},
        {runs(CheckBox3, param::prog_mode), [this] { return ProgramByEngine(1) == ProgramResult::Passed ? 1 : 0; }},
        {runs(CheckBox4, param::verify_mode),
         [this, &engines] {
             if (engines.verify_1Click(1) != 1) return 0;
             const bool extra = Chip.Option_Fuse_Type != kProgrammerSideFuse && HasExtraArea(Chip) &&
                                State.SkipExtraCompare == 0;
             return !extra || engines.VerifyExtraArea() == 1 ? 1 : 0;
         }},
        {runs(CheckBox5, param::prot_mode), [&engines] { return int(engines.ProtectDevice(1)); }},
    };
}

// FAIL uncovered, whatever the step that was running showed when it ended (Stop, or a step that never began).
void TMainForm::ShowFailStatus() {
    Pass->Hide();
    Wait->Hide();
    Fail->Show();
}

TMainForm::PassOutcome TMainForm::PassStopped() {
    // A stopped pass is a failed pass: not counted, no sound, Fail stays, and AutoRun is not armed again.
    ShowFailStatus();
    State.AutoRunContinue = 0;
    State.AutoRunFailed = 1;
    State.AutoRunActive = 0;
    return PassOutcome::Stopped;
}

TMainForm::PassOutcome TMainForm::RunSelectedSteps() {
    if (!copy_) return PassOutcome::Failed;
    TPin_Scan_Message* insertTest = InsertTest();
    State.AutoRunActive = 1;
    if (insertTest) insertTest->P_Retry->hide();  // until a chip selection is cancelled
    State.AutoRunContinue = 0;
    State.AutoRunFailed = 0;  // a pass answers for its own steps only
    RefreshOperationButtons(2);

    const auto steps = AutoRunSteps();
    if (std::none_of(steps.begin(), steps.end(), [](const auto& step) { return step.first; })) {
        // A pass that runs nothing has passed nothing: refused like a chip never chosen.
        PlayFailSound(State.SoundMode);
        State.AutoRunActive = 0;
        return PassOutcome::NothingToRun;
    }
    copy_->engines.SetControls(Controls());
    if (!copy_->link.PrepareProgrammer("")) {
        // The set-up has said why, once; a programmer that cannot be prepared gives no next chip a chance.
        EndedBeforeWork(nullptr);
        if (UsbOpenDevice(ProgrammerProductId)) {
            copy_->view.OperationFailed();
            State.AutoRunFailed = 1;
        }
        State.AutoRunActive = 0;
        return PassOutcome::SetUpFailed;
    }
    State.AutoRunContinue = 1;  // the engines keep their pass sounds for the pass's end

    for (const auto& [runs, step] : steps) {
        if (!runs) continue;
        if (State.StopRequested) return PassStopped();  // the step and those after it are skipped
        if (step() != 1) {
            copy_->view.OperationFailed();
            State.AutoRunContinue = 0;
            State.AutoRunFailed = 1;
            return PassOutcome::Failed;
        }
    }
    // A Stop pressed during the last step still stops the pass: it is not counted.
    if (State.StopRequested) return PassStopped();

    // The full-pass ending.
    State.AutoRunContinue = 0;
    State.StopRequested = 1;
    copy_->link.WaitStep();  // with the flag set it only hides Pass
    CountLabel->setText(QString::number(CountLabel->text().toLongLong() + 1));
    State.StopRequested = 0;
    Pass->Show();
    Wait->Show();
    State.AutoRunFailed = 0;
    // The sound comes before the waiting window: a sound failure's message box runs its own event loop, and
    // a watcher already started would begin the next pass inside this one.
    if (State.SoundOn == 1 && Pass->Visible()) ::PlayPassSound();
    if (insertTest) {
        insertTest->ShowReplaceIc();
        insertTest->ShowWaiting();
    }
    State.AutoRunArmed = 1;
    return PassOutcome::Passed;
}

void TMainForm::AutoRun_HintClick() {
    if (State.Busy || AutoRunWaiting() || !copy_) return;
    const OperationScope scope(operationRunning_);
    if (!scope.Entered()) return;  // a pass or a step runs
    if (RefusedWithoutFolder(FolderUse::Step)) return;
    TPin_Scan_Message* insertTest = InsertTest();
    if (insertTest) insertTest->EmptySeenFlag = 0;
    State.ChipWasPresent = 0;
    State.ThreadStartedRun = 0;
    const auto steps = AutoRunSteps();
    const bool nothingToRun = std::none_of(steps.begin(), steps.end(), [](const auto& step) { return step.first; });
    if (SelectedType->item(0)->text() == kNoChipYet || nothingToRun) {
        PlayFailSound(State.SoundMode);  // whatever the sound option says
        return;
    }
    State.StopRequested = 0;
    if (RunSelectedSteps() != PassOutcome::Failed) return;
    // A chip that failed: the operator swaps it and the next seated chip starts a new pass.
    if (UsbOpenDevice(ProgrammerProductId)) {
        if (insertTest) {
            insertTest->ShowCheckIc();
            insertTest->ShowWaiting();
        }
        return;
    }
    ShowMessage(State.DemoMessage);
    State.AutoRunActive = 0;
}

// The watcher saw a chip seated after the socket was empty, and the Insert Test window has closed.
void TMainForm::SeatedChipStartsPass() {
    const TPin_Scan_Message* insertTest = InsertTest();
    const auto period = insertTest ? insertTest->WatchPeriod : std::chrono::milliseconds(100);
    if (operationRunning_) {
        // Seen from inside a running operation's event loop (a message box): the pass waits for it to end,
        // and the operation keeps its own guard.
        QTimer::singleShot(period, this, [this] { SeatedChipStartsPass(); });
        return;
    }
    State.StopRequested = 0;  // the pass starts now: a Stop pressed from here on stops it
    operationRunning_ = true;  // the wait belongs to the pass: other clicks are refused meanwhile
    QTimer::singleShot(period, this, [this] {
        operationRunning_ = false;
        PassFromWatcher();
    });
}

void TMainForm::PassFromWatcher() {
    const OperationScope scope(operationRunning_);
    if (!scope.Entered() || RefusedWithoutFolder(FolderUse::Step)) return;
    State.ThreadStartedRun = 1;
    State.ChipWasPresent = 1;
    Pass->Hide();
    if (RunSelectedSteps() != PassOutcome::Failed) return;
    if (TPin_Scan_Message* insertTest = InsertTest()) {
        insertTest->ShowCheckIc();
        insertTest->ShowWaiting();
    }
}

int TMainForm::Run_HintClick() {
    if (AutoRunWaiting()) return 0;
    return RunStep(kEveryChip, [this] {
        if (!ReadyForChip(true, nullptr)) return 0;
        DeviceEngines& engines = copy_->engines;
        const std::pair<bool, std::function<int()>> steps[] = {
            {CheckBox1->isChecked() && StepOffered(param::erase_mode), [&engines] { return int(engines.erase_1Click(0)); }},
            {CheckBox3->isChecked() && StepOffered(param::prog_mode),
             [this] { return ProgramByEngine(1) == ProgramResult::Passed ? 1 : 0; }},
            {CheckBox4->isChecked() && StepOffered(param::verify_mode), [&engines] { return int(engines.verify_1Click(0)); }},
        };
        for (const auto& [runs, step] : steps) {
            if (State.StopRequested) break;
            if (runs && step() != 1) return 0;
        }
        if (!State.StopRequested) return 1;
        ShowFailStatus();
        return 0;
    });
}

void TMainForm::Stop_HintClick() {
    State.StopRequested = 1;
    ShowFailStatus();
    ShowMessage(kUserStop);
}

void TMainForm::ZeroBtnClick() { CountLabel->setText("0"); }
