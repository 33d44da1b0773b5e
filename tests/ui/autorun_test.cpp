// AutoRun, Run and Stop on the whole program: what one pass runs and shows for each choice of steps and
// fault, Stop before and during the steps, clicks during a pass, and the ways the options dialog, the
// about box and exit end AutoRun's waiting.
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <thread>

#include "link/usb_transport.h"
#include "tests/ui/autorun_fixture.h"
#include "tests/ui/drawn_picture.h"

namespace {

using Outcome = TMainForm::PassOutcome;

// The operator's swap by the clock, started so that the chip is out from just after `request` on.
std::function<void(SimProgrammer&)> SwapOutAfter(std::string request) {
    return [request](SimProgrammer& s) {
        s.SetTransferObserver([&s, request](const SimTransfer& t) {
            if (t.Text() != request) return;
            s.SetTransferObserver({});
            s.CycleSocket(std::chrono::milliseconds(1), std::chrono::hours(1));
            // The clock turns the phase: out for an hour from a millisecond on.
            std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
        });
    };
}

TEST_F(AutoRunTest, OnePassForEachChoiceOfStepsFaultAndProgrammer) {
    struct Case {
        const char* name;
        StepBoxes ticks;
        std::function<void(SimProgrammer&)> fault;
        std::vector<std::string> routines;
        int passes;
        const char* window;  // the Insert Test window's text while it waits, or nullptr: not shown
        bool passShown;
        std::vector<Beep> sounds;
        std::vector<std::string> texts;
        bool asked = true;  // any request reached the programmer
    } cases[] = {
        {"erase, program, verify", {true, false, true, true, false, false}, {},
         {"0900", "0200", "0500", "0A00", "0100"}, 1, "Please Replace IC !", true, {Beep::Pass}, {}},
        {"only Check", {false, true, false, false, false, false}, {}, {"0900", "0400"}, 1, "Please Replace IC !", true,
         {Beep::Pass}, {}},
        // Security is not offered by this chip: its tick changes nothing.
        {"erase and an unoffered security", {true, false, false, false, true, false}, {}, {"0900", "0200"}, 1,
         "Please Replace IC !", true, {Beep::Pass}, {}},
        {"erase refused by the programmer", {true, false, true, true, false, false},
         [](SimProgrammer& s) { s.OverrideStatus(0x200, {0x04}); }, {"0900", "0200"}, 0, "Please Check IC!", false,
         {Beep::Error}, {}},
        {"verify finds a flipped bit", {true, false, true, true, false, false},
         [](SimProgrammer& s) { s.FlipBit(1, 100, 0x01, true); }, {"0900", "0200", "0500", "0A00", "0100"}, 0,
         "Please Check IC!", false, {Beep::Error}, {}},
        // The operator's swap by the clock takes the chip out after Erase: Program's ID check finds no chip.
        {"the chip swapped out after Erase", {true, false, true, true, false, false}, SwapOutAfter("49 (1000, 0200)"),
         {"0900", "0200", "0A00"}, 0, "Please Check IC!", false, {Beep::Error, Beep::Error}, {"ID Code Error !"}},
        // ...or while Program writes its first piece: every block after it fails, as a bad one is skipped,
        // until the chip has none left.
        {"the chip swapped out during Program", {true, false, true, true, false, false},
         SwapOutAfter("49 (1000, 0500)"), {"0900", "0200", "0500", "0A00"}, 0, "Please Check IC!", false,
         {Beep::Error}, {"The block range runs past the chip's last block"}},
        // The set-up's own message is the only one: AutoRun disarms, on FAIL.
        {"no programmer", {true, false, true, true, false, false}, [](SimProgrammer& s) { s.Unplug(); }, {}, 0,
         nullptr, false, {}, {" Hardware not connected! \n\n Please Check USB cable connect,Power,Power Switch..\n\n"
                             " The System is in DEMO mode Now !!"},
         false},
        {"set-up refused with the programmer there", {true, false, true, true, false, false},
         [](SimProgrammer& s) { s.FailRequest(0x4A); }, {}, 0, nullptr, false, {Beep::Error, Beep::Error}, {}},
        // Nothing to run is refused like a chip never chosen: no set-up, no pass.
        {"nothing ticked", {false, false, false, false, false, false}, {}, {}, 0, nullptr, true, {Beep::Error}, {},
         false},
        // No chip restored or chosen since start: no step could go on past the set-up, so none is prepared.
        {"not armed", {true, false, true, true, false, false}, [this](SimProgrammer&) { form->State.AutoRunArmed = 0; },
         {}, 0, nullptr, true, {Beep::Error}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->DisarmAutoRun();
        sim->Replug();
        sim->ClearFaults();
        sim->SetTransferObserver({});
        sim->CycleSocket({}, {});
        form->State.AutoRunArmed = 1;
        if (c.fault) c.fault(*sim);
        form->SetStepBoxStates(c.ticks);
        form->CountLabel->setText("0");
        form->Pass->Show();
        sim->ClearTranscript();
        sounds.played.clear();
        messages.shown.clear();

        Press(form->AutoRunPanel);

        EXPECT_EQ(Routines(), c.routines);
        EXPECT_EQ(!sim->TranscriptText().empty(), c.asked);  // a watcher may be scanning: read under the lock
        EXPECT_EQ(Passes(), c.passes);
        EXPECT_EQ(form->Pass->Visible(), c.passShown);
        EXPECT_EQ(sounds.played, c.sounds);
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(form->AutoRunWaiting(), c.window != nullptr);
        EXPECT_EQ(insert->Watching(), c.window != nullptr);
        EXPECT_EQ(form->State.AutoRunActive, c.window != nullptr ? 1u : 0u);
        if (c.window) {
            EXPECT_EQ(insert->MessageText().toStdString(), c.window);
            EXPECT_FALSE(insert->P_Retry->isVisible());
        }
    }
}

TEST_F(AutoRunTest, APassAfterAFailedOneIsJudgedOnItsOwnSteps) {
    sim->OverrideStatus(0x200, {0x04});
    Press(form->AutoRunPanel);
    ASSERT_EQ(form->State.AutoRunFailed, 1);
    form->DisarmAutoRun();
    sim->ClearFaults();
    sounds.played.clear();
    EXPECT_EQ(form->RunSelectedSteps(), Outcome::Passed);
    EXPECT_EQ(form->State.AutoRunFailed, 0);
    EXPECT_EQ(sounds.played, std::vector<Beep>{Beep::Pass});  // no fail tail left over from before
    EXPECT_EQ(Passes(), 1);
}

// Stop sets its flag, shows Fail and "User Stop"; a pass started afterwards is not stopped by it, one
// stopped at any point is not counted, and AutoRun does not wait for another chip after it.
TEST_F(AutoRunTest, StopTable) {
    struct Case {
        const char* name;
        bool staleStop;          // Stop pressed while nothing ran
        const char* stopAt;      // the request during which the operator presses Stop, or nullptr
        bool run;                // the Run button instead of AutoRun
        std::vector<std::string> routines;
        int passes;
        bool waiting;
    } cases[] = {
        {"a stale Stop", true, nullptr, false, {"0900", "0200", "0500", "0A00", "0100"}, 1, true},
        {"Stop during Program", false, "49 (1000, 0500)", false, {"0900", "0200", "0500", "0A00"}, 0, false},
        {"Stop during the last step", false, "49 (1000, 0100)", false, {"0900", "0200", "0500", "0A00", "0100"}, 0,
         false},
        {"Stop during Run's Program", false, "49 (1000, 0500)", true, {"0900", "0200", "0500", "0A00"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->DisarmAutoRun();
        form->CountLabel->setText("0");
        messages.shown.clear();
        if (c.staleStop) Press(form->StopPanel);
        bool stopped = false;
        sim->SetTransferObserver([&](const SimTransfer& t) {
            if (c.stopAt && !stopped && t.Text() == c.stopAt) {
                stopped = true;
                Press(form->StopPanel);
            }
        });
        sim->ClearTranscript();
        if (c.run) EXPECT_EQ(form->Run_HintClick(), 0);
        else Press(form->AutoRunPanel);
        sim->SetTransferObserver({});

        EXPECT_EQ(Routines(), c.routines);
        EXPECT_EQ(Passes(), c.passes);
        EXPECT_EQ(form->AutoRunWaiting(), c.waiting);
        EXPECT_EQ(Texts(), std::vector<std::string>(c.staleStop || c.stopAt ? 1 : 0, "User Stop"));
        if (!c.waiting) {
            EXPECT_TRUE(form->Fail->Visible());
            EXPECT_FALSE(form->Pass->Visible());
            EXPECT_EQ(form->State.AutoRunActive, 0u);
        }
    }
}

// While a pass runs (here inside its Check step's window), AutoRun, Run and the steps are refused.
TEST_F(AutoRunTest, ClicksDuringAPassAreRefused) {
    Tick(false, true, false, false, false);
    int runDuring = -1, eraseDuring = -1;
    std::size_t transfersBefore = 0, transfersAfter = 0;
    SetModalRunner([&](QDialog& dialog) {
        dialog.show();
        if (&dialog == form->ScanDeviceForm()) {
            transfersBefore = sim->Transcript().size();
            Press(form->AutoRunPanel);
            runDuring = form->Run_HintClick();
            eraseDuring = form->erace_nClick();
            transfersAfter = sim->Transcript().size();
            form->ScanDeviceForm()->StartButton->click();
            form->ScanDeviceForm()->ExitButton->click();
        }
        dialog.hide();
        return dialog.result();
    });
    Press(form->AutoRunPanel);
    EXPECT_EQ(runDuring, 0);
    EXPECT_EQ(eraseDuring, 0);
    EXPECT_EQ(transfersAfter, transfersBefore);  // nothing reached the programmer
    EXPECT_EQ(Passes(), 1);
}

// The Scan Device window left without a scan, from AutoRun (whose failed pass then waits in the Insert Test
// window, cancelled) or from the Check step: the Check has ended on its fail picture and FAIL, never on
// the working picture it showed while the window was up.
TEST_F(AutoRunTest, AScanDeviceWindowLeftWithoutAScanEndsTheCheckOnItsFailPicture) {
    const std::function<void(TScanDeviceForm&)> exit = [](TScanDeviceForm& w) { w.ExitButton->click(); };
    const std::function<void(TScanDeviceForm&)> escape = [](TScanDeviceForm&) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(focus, &key);
    };
    const std::function<void(TScanDeviceForm&)> closeBox = [](TScanDeviceForm& w) { w.close(); };
    const struct {
        const char* name;
        bool autoRun;
        const std::function<void(TScanDeviceForm&)>& leave;
    } cases[] = {
        {"AutoRun, EXIT", true, exit},
        {"AutoRun, Escape", true, escape},
        {"the Check step, EXIT", false, exit},
        {"the Check step, close box", false, closeBox},
    };
    Tick(false, true, false, false, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->RefreshOperationButtons(1);
        form->Pass->Show();
        bool workingWhileUp = false;
        SetModalRunner([&](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            if (&dialog == form->ScanDeviceForm()) {
                workingWhileUp = form->CopyCheckBtn->Top() == form->check_w;
                c.leave(*form->ScanDeviceForm());
            }
            dialog.hide();
            return dialog.result();
        });
        Press(c.autoRun ? form->AutoRunPanel : form->CopyCheckBtn);
        EXPECT_TRUE(workingWhileUp);
        if (c.autoRun) {
            ASSERT_TRUE(form->AutoRunWaiting());
            EXPECT_EQ(insert->MessageText().toStdString(), "Please Check IC!");
            insert->P_Close->click();
            EXPECT_FALSE(form->AutoRunWaiting());
        }
        EXPECT_EQ(Passes(), 0);
        EXPECT_EQ(form->CopyCheckBtn->Top(), form->check_f) << form->CopyCheckBtn->Top()->Name();
        EXPECT_TRUE(DrawnAs(form->CopyCheckBtn, form->check_f)) << "the Check button is not drawn failed";
        EXPECT_EQ(form->StatusPanel->Top(), form->Fail) << form->StatusPanel->Top()->Name();
        EXPECT_TRUE(DrawnAs(form->StatusPanel, form->Fail)) << "FAIL is not drawn";
    }
}

TEST_F(AutoRunTest, RunErasesProgramsAndVerifiesBlockByBlockAndFinishes) {
    EXPECT_EQ(form->Run_HintClick(), 1);
    // The pin-contact gate first, then the steps; the NAND program ends with the finishing routine.
    EXPECT_EQ(Routines(), (std::vector<std::string>{"0900", "0200", "0500", "0A00", "0100"}));
    const std::vector<std::string> transcript = sim->TranscriptText();
    const auto scan = std::find(transcript.begin(), transcript.end(), "49 (8000, 000F)");
    const auto firstRoutine = std::find(transcript.begin(), transcript.end(), "49 (1000, 0900)");
    EXPECT_LT(scan, firstRoutine);
    EXPECT_EQ(Passes(), 0);  // Run counts nothing
    EXPECT_FALSE(form->AutoRunWaiting());
    EXPECT_EQ(sim->ReadChip(0, 3 * kBlockBytes), RandomBytes(3 * kBlockBytes, 7));
}

TEST_F(AutoRunTest, OptionsAboutAndExitEndTheWaitingFirst) {
    struct Way {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"options", [this] { form->Setup_HintClick(); }},
        {"about", [this] { form->Help_HintClick(); }},
        {"exit answered No", [this] { form->ExitClick(); }},
    };
    bool watching = true, waiting = true;
    form->ShowOptionsDialog = [&] { watching = insert->Watching(), waiting = form->AutoRunWaiting(); };
    form->ShowAboutBox = form->ShowOptionsDialog;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Press(form->AutoRunPanel);
        ASSERT_TRUE(insert->Watching());
        watching = waiting = true;
        messages.answers = {MsgAnswer::No};
        way.open();
        if (std::string(way.name) != "exit answered No") {
            EXPECT_FALSE(watching);
            EXPECT_FALSE(waiting);
        }
        EXPECT_FALSE(insert->Watching());
        EXPECT_EQ(form->State.AutoRunActive, 0u);
        EXPECT_FALSE(insert->isVisible());
    }
}

}  // namespace
