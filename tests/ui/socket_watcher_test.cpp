// The socket watcher with its thread, on the whole program: which showings of the Insert Test window start
// one, the chip swapped in the simulated socket, a programmer pulled out while AutoRun waits, and many
// quick arm and disarm cycles under a deadlock watchdog.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <random>
#include <thread>

#include "link/usb_transport.h"
#include "platform/paths.h"
#include "tests/ui/autorun_fixture.h"

namespace {

using SocketWatcherTest = AutoRunTest;

TEST_F(SocketWatcherTest, OnlyTheWaitingShowingWatchesAndOnlyItsClosingDisarms) {
    form->State.AutoRunActive = 1;
    // A modal showing inside a pass (the pin-contact gate) starts no watcher; its closing leaves AutoRun on.
    bool watchedWhileModal = true;
    SetModalRunner([&](QDialog& dialog) {
        dialog.show();
        watchedWhileModal = insert->Watching();
        insert->P_Close->click();
        dialog.hide();
        return dialog.result();
    });
    insert->ShowModal();
    EXPECT_FALSE(watchedWhileModal);
    EXPECT_EQ(form->State.AutoRunActive, 1u);

    // The waiting showing watches; its closing joins the watcher and ends AutoRun's waiting.
    form->State.PinScanSuppressed = 0;
    insert->ShowWaiting();
    EXPECT_TRUE(insert->Watching());
    EXPECT_TRUE(form->AutoRunWaiting());
    insert->hide();
    EXPECT_FALSE(insert->Watching());
    EXPECT_EQ(form->State.AutoRunActive, 0u);
    EXPECT_EQ(form->State.PinScanSuppressed, 2u);

    // Without AutoRun the window only shows; closing it touches nothing.
    form->State.PinScanSuppressed = 0;
    insert->ShowWaiting();
    EXPECT_FALSE(insert->Watching());
    insert->hide();
    EXPECT_EQ(form->State.PinScanSuppressed, 0u);

    // Cancel, Escape and the close box are the operator's ways out of the waiting.
    for (const char* way : {"Cancel", "Escape", "close box"}) {
        SCOPED_TRACE(way);
        form->State.AutoRunActive = 1;
        insert->ShowWaiting();
        ASSERT_TRUE(insert->Watching());
        if (std::string(way) == "Cancel") insert->P_Close->click();
        else if (std::string(way) == "Escape") {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(insert, &escape);
        } else {
            insert->close();
        }
        EXPECT_FALSE(insert->isVisible());
        EXPECT_FALSE(insert->Watching());
        EXPECT_EQ(form->State.AutoRunActive, 0u);
        EXPECT_EQ(insert->CancelChosen, 1);
    }
}

TEST_F(SocketWatcherTest, WithoutAProgrammerTheWaitingShowsItsMessageOnceAndEnds) {
    form->State.AutoRunActive = 1;
    UsbCloseDevice();
    sim->Unplug();
    insert->ShowWaiting();
    EXPECT_FALSE(insert->isVisible());
    EXPECT_FALSE(insert->Watching());
    EXPECT_EQ(form->State.AutoRunActive, 0u);
    EXPECT_EQ(Texts(), std::vector<std::string>{form->State.DemoMessage});
}

// After a pass the chip is left in, taken out, put back badly and then well: that is one new pass, and
// the chip left in after it starts nothing more.
TEST_F(SocketWatcherTest, OneNewPassForAChipTakenOutAndSeatedAgain) {
    sim->ScriptSocket({SocketState::Seated, SocketState::Seated, SocketState::Seated, SocketState::Empty,
                       SocketState::Empty, SocketState::BadPins});  // the bad seat stays until it is mended
    Press(form->AutoRunPanel);
    ASSERT_EQ(Passes(), 1);
    ASSERT_TRUE(insert->Watching());
    // The bad seat shows on the waiting window, red, and starts nothing however long it stays.
    ASSERT_TRUE(PumpUntil([&] { return insert->MessageText() == "Please Check IC !"; }));
    uint64_t scans = sim->PinScans();
    ASSERT_TRUE(PumpUntil([&] { return sim->PinScans() > scans + 10; }));
    EXPECT_EQ(Passes(), 1);
    EXPECT_EQ(insert->LampShown(), TPin_Scan_Message::Lamp::Red);
    sim->ScriptSocket({SocketState::Seated});
    ASSERT_TRUE(PumpUntil([&] { return Passes() == 2 && form->AutoRunWaiting(); }));
    // Left in after its pass, the chip starts nothing more.
    scans = sim->PinScans();
    ASSERT_TRUE(PumpUntil([&] { return sim->PinScans() > scans + 20; }));
    EXPECT_EQ(Passes(), 2);
    EXPECT_EQ(insert->MessageText().toStdString(), "Please Replace IC !");
    EXPECT_TRUE(insert->Watching());
    EXPECT_EQ(sim->ReadChip(0, 3 * kBlockBytes), RandomBytes(3 * kBlockBytes, 7));
}

// A first empty socket after the AutoRun button arms the watcher even though it never saw a chip; a
// failed pass brings the window back red, and the next swapped chip passes. At the real period.
TEST_F(SocketWatcherTest, AtTheRealPeriodAFailedChipIsSwappedForOneThatPasses) {
    insert->WatchPeriod = std::chrono::milliseconds(100);
    sim->ScriptSocket({SocketState::Empty});
    sim->OverrideStatus(0x200, {0x04});  // the first chip cannot be erased
    Press(form->AutoRunPanel);
    ASSERT_EQ(insert->MessageText().toStdString(), "Please Check IC!");
    ASSERT_TRUE(insert->Watching());
    sim->ClearFaults();
    ASSERT_TRUE(PumpUntil([&] { return insert->EmptySeenFlag == 1; }));
    sim->ScriptSocket({SocketState::Seated});
    ASSERT_TRUE(PumpUntil([&] { return Passes() == 1 && form->AutoRunWaiting(); }));
    EXPECT_EQ(insert->MessageText().toStdString(), "Please Replace IC !");
    EXPECT_EQ(form->State.ThreadStartedRun, 0u);  // taken over by the watcher that runs now
    EXPECT_EQ(form->State.ChipWasPresent, 1u);
}

TEST_F(SocketWatcherTest, AProgrammerPulledOutWhileWaitingIsToldOnceAndNothingMoreIsAsked) {
    // Whichever request of the socket scan finds the programmer gone, the operator is told the programmer
    // is not there (not an FPGA or scan fault), once.
    const std::pair<const char*, std::function<void()>> pulls[] = {
        {"between two scans", [this] { sim->Unplug(); }},
        {"at the scan's FPGA start", [this] { sim->UnplugAtRequest(ReqStartFpga); }},
        {"at a status read", [this] { sim->UnplugAtRequest(ReqStatus); }},
        {"at the scan routine", [this] { sim->UnplugAtRequest(ReqRunRoutine, DataWindow, PinScanRoutine); }},
    };
    for (const auto& [when, pull] : pulls) {
        SCOPED_TRACE(when);
        sim->Replug();
        sim->ClearFaults();
        Press(form->AutoRunPanel);
        ASSERT_TRUE(insert->Watching());
        messages.shown.clear();
        pull();
        ASSERT_TRUE(PumpUntil([&] { return !form->AutoRunWaiting(); }));
        EXPECT_EQ(Texts(), std::vector<std::string>{form->State.DemoMessage});
        EXPECT_FALSE(insert->Watching());
        EXPECT_EQ(form->State.AutoRunActive, 0u);
        const std::size_t transfers = sim->Transcript().size();
        PumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(sim->Transcript().size(), transfers);
        EXPECT_EQ(Texts().size(), 1u);
    }
}

// On a machine without sound output the first pass's pass sound is reported in a message box, whose event
// loop runs while the pass is still ending: a chip swapped meanwhile must wait for that pass to end.
TEST_F(SocketWatcherTest, ASoundFailureBoxAtAPassesEndStartsNoPassInsideIt) {
    struct BoxWithItsOwnLoop : RecordingMessages {
        std::function<void()> whileShown;
        MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon,
                       MsgButtons buttons) override {
            const MsgAnswer answer = RecordingMessages::Show(text, caption, icon, buttons);
            if (whileShown) whileShown();
            return answer;
        }
    } box;
    SetMessageService(&box);
    sounds.playable = false;
    form->State.SoundOn = 1;
    int passesInsideTheBox = -1;
    uint64_t scansInsideTheBox = 0;
    box.whileShown = [&] {
        sim->ScriptSocket({SocketState::Empty, SocketState::Empty, SocketState::Seated});
        const uint64_t scans = sim->PinScans();
        PumpFor(std::chrono::milliseconds(300));
        passesInsideTheBox = Passes();
        scansInsideTheBox = sim->PinScans() - scans;
    };
    Press(form->AutoRunPanel);
    box.whileShown = nullptr;
    SetMessageService(&messages);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Sound Command Fail !!");
    EXPECT_EQ(passesInsideTheBox, 1);
    EXPECT_EQ(scansInsideTheBox, 0u);  // the waiting window, and its watcher, come after the box
    // Once the box is gone the window waits, and the chip swapped in starts the next pass.
    sim->ScriptSocket({SocketState::Empty, SocketState::Empty, SocketState::Seated});
    EXPECT_TRUE(PumpUntil([&] { return Passes() == 2 && form->AutoRunWaiting(); }));
}

// The program folder deleted while AutoRun waits: the chip seated next starts no pass. It is refused as
// every step is, FAIL and the folder's message alone, and the programmer runs no routine for it.
TEST_F(SocketWatcherTest, AChipSeatedAfterTheProgramFolderWentIsRefusedAsEveryStepIs) {
    sim->ScriptSocket({SocketState::Empty});
    Press(form->AutoRunPanel);
    ASSERT_TRUE(insert->Watching());
    ASSERT_TRUE(PumpUntil([&] { return insert->EmptySeenFlag == 1; }));
    struct Held {
        Held() { HoldAppDir(); }  // as start-up does: the folder's files are opened through it
        ~Held() { HoldAppDir(false); }
    } held;
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(OwnFolderGone());
    const int passes = Passes();
    sim->ClearTranscript();
    messages.shown.clear();
    sounds.played.clear();
    form->State.SoundOn = 1;
    form->State.SoundMode = 0;  // Effect mode: one fail sound a failure
    form->Fail->Hide();
    form->Pass->Show();

    sim->ScriptSocket({SocketState::Seated});
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(Texts(), std::vector<std::string>{kOwnFolderGoneText});
    EXPECT_EQ(sounds.played, std::vector<Beep>{Beep::Error});  // one refusal, not a failed pass after it
    EXPECT_EQ(form->StatusPanel->Top(), form->Fail);
    EXPECT_EQ(Passes(), passes);
    EXPECT_TRUE(Routines().empty());
}

// A seated chip reported while an operation runs its own event loop (here the Check step's Scan Device
// window) starts its pass only when that operation has ended, and leaves the operation's guard alone.
TEST_F(SocketWatcherTest, ASeatedChipSeenDuringAnOperationWaitsForItsEnd) {
    const InsertTestHost host = form->InsertTestHostForMainWindow();
    int passesInside = -1;
    bool guardedInside = false;
    SetModalRunner([&](QDialog& dialog) {
        dialog.show();
        if (&dialog == form->ScanDeviceForm()) {
            host.SeatedChipStartsPass();
            PumpFor(std::chrono::milliseconds(300));
            passesInside = Passes();
            guardedInside = form->OperationRunning();
            form->ScanDeviceForm()->StartButton->click();
            form->ScanDeviceForm()->ExitButton->click();
        }
        dialog.hide();
        return dialog.result();
    });
    EXPECT_EQ(form->check_nClick(), 1);
    EXPECT_EQ(passesInside, 0);
    EXPECT_TRUE(guardedInside);
    EXPECT_TRUE(PumpUntil([&] { return Passes() == 1 && !form->OperationRunning(); }));
}

// Between a seated chip and the pass it starts lies a short wait; it belongs to the pass already. Clicks
// on the steps, Type, Load, Run and AutoRun in it start nothing: no window opens and the programmer is
// asked for nothing until the pass itself runs.
TEST_F(SocketWatcherTest, ClicksInTheWaitBeforeASeatedChipsPassStartNothing) {
    Press(form->AutoRunPanel);
    ASSERT_EQ(Passes(), 1);
    ASSERT_TRUE(insert->Watching());
    // The chip swapped; the watcher's wake-ups are taken as they come (posted events only: the wait's
    // timer does not run), and the one for the seated chip closes the window and starts the wait.
    sim->ScriptSocket({SocketState::Empty, SocketState::Seated});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (insert->isVisible() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::sendPostedEvents();
        std::this_thread::yield();
    }
    ASSERT_FALSE(insert->isVisible());
    ASSERT_FALSE(insert->Watching());
    ASSERT_EQ(Passes(), 1);

    std::vector<std::string> opened;
    SetModalRunner([&](QDialog& dialog) {
        opened.push_back(dialog.objectName().toStdString());
        dialog.show();
        dialog.hide();
        return int(QDialog::Rejected);
    });
    const std::size_t transfers = sim->Transcript().size();
    for (TPictureStack* button : {form->CopyEraseBtn, form->CopyCheckBtn, form->CopyProgramBtn, form->CopyVerifyBtn,
                                  form->CopyReadBtn, form->CopyConfirmBtn, form->CopyTypeBtn, form->Panel7,
                                  form->RunPanel, form->AutoRunPanel})
        Press(button);
    EXPECT_EQ(opened, std::vector<std::string>{});
    EXPECT_EQ(sim->Transcript().size(), transfers);
    EXPECT_EQ(Texts(), std::vector<std::string>{});

    // The pass then runs as ever.
    EXPECT_TRUE(PumpUntil([&] { return Passes() == 2 && form->AutoRunWaiting(); }));
}

// A wake-up the watcher posted while the window thread was busy, still queued when AutoRun is disarmed,
// belongs to that waiting: after AutoRun is armed again over an empty socket it starts no pass, and the
// programmer is asked for nothing but pin scans.
TEST_F(SocketWatcherTest, AWakeUpQueuedBeforeADisarmStartsNoPassAfterTheNextArming) {
    Press(form->AutoRunPanel);
    ASSERT_EQ(Passes(), 1);
    ASSERT_TRUE(insert->Watching());
    // The chip is taken out and seated again while nothing runs the window thread's events.
    sim->ScriptSocket({SocketState::Empty, SocketState::Seated});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!insert->UnreadMail().startPass && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    ASSERT_TRUE(insert->UnreadMail().startPass);
    form->DisarmAutoRun();  // joins the watcher: its wake-up is queued by now
    ASSERT_FALSE(insert->Watching());

    sim->ScriptSocket({SocketState::Empty});
    sim->ClearTranscript();
    form->State.AutoRunActive = 1;
    insert->ShowWaiting();
    ASSERT_TRUE(insert->Watching());
    const uint64_t scans = sim->PinScans();
    ASSERT_TRUE(PumpUntil([&] { return sim->PinScans() > scans + 5; }));
    EXPECT_EQ(Passes(), 1);
    EXPECT_TRUE(form->AutoRunWaiting());
    EXPECT_FALSE(form->OperationRunning());
    const std::vector<std::string> pinScan = {"4A (A000, 000F)", "42 (0000, 0000) [16]", "49 (8000, 000F)"};
    std::vector<std::string> others;
    for (const std::string& request : sim->TranscriptText())
        if (std::find(pinScan.begin(), pinScan.end(), request) == pinScan.end()) others.push_back(request);
    EXPECT_EQ(others, std::vector<std::string>{});
}

// Arming and disarming in quick succession, with chips coming and going, never hangs: a watchdog thread
// ends the program if the window thread stops making progress.
TEST_F(SocketWatcherTest, TwoHundredArmAndDisarmCyclesWithRandomGaps) {
    std::atomic<int> progress{0};
    std::mutex m;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        int seen = -1;
        while (!finished.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
            if (progress.load() == seen) {
                std::fprintf(stderr, "deadlock: no arm/disarm cycle ended in 30 s\n");
                std::abort();
            }
            seen = progress.load();
        }
    });
    Press(form->AutoRunPanel);  // a pass has set the programmer up, as before every waiting
    ASSERT_EQ(Passes(), 1);
    insert->WatchPeriod = std::chrono::milliseconds(1);
    sim->ScriptSocket({SocketState::Seated, SocketState::Empty, SocketState::BadPins, SocketState::Seated}, true);
    std::mt19937 random(11);
    for (int cycle = 0; cycle < 200; ++cycle) {
        if (form->AutoRunWaiting()) {
            form->DisarmAutoRun();
        } else if (!form->OperationRunning()) {
            form->State.AutoRunActive = 1;
            insert->ShowWaiting();
        }
        PumpFor(std::chrono::milliseconds(random() % 6));
        ++progress;
    }
    form->DisarmAutoRun();
    ASSERT_TRUE(PumpUntil([&] { return !form->OperationRunning(); }));
    form->DisarmAutoRun();
    {
        std::lock_guard lock(m);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    EXPECT_FALSE(insert->Watching());
    EXPECT_EQ(Texts(), std::vector<std::string>{});
}

}  // namespace

namespace {

// Draws the Insert Test window in each state AutoRun leaves it, and the covered main window, for
// tools/screenshots_autorun.sh; not part of the test run.
TEST_F(SocketWatcherTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    auto save = [&](QWidget* window, const char* name) {
        PumpFor(std::chrono::milliseconds(50));
        EXPECT_TRUE(window->grab().save(QString(out) + "/" + name));
    };
    sim->ScriptSocket({SocketState::Seated});
    Press(form->AutoRunPanel);
    ASSERT_TRUE(insert->Watching());
    save(insert, "insert_test_replace_ic.png");
    EXPECT_TRUE(form->Protect_back->isVisible());
    save(form, "main_window_waiting.png");
    sim->ScriptSocket({SocketState::BadPins});
    ASSERT_TRUE(PumpUntil([&] { return insert->MessageText() == "Please Check IC !"; }));
    save(insert, "insert_test_bad_seat.png");
    sim->ScriptSocket({SocketState::Empty});
    ASSERT_TRUE(PumpUntil([&] { return insert->MessageText() == "Please Insert IC!"; }));
    save(insert, "insert_test_empty_socket.png");
    form->DisarmAutoRun();
    sim->ScriptSocket({SocketState::Seated});
    sim->OverrideStatus(0x200, {0x04});
    Press(form->AutoRunPanel);
    ASSERT_EQ(insert->MessageText().toStdString(), "Please Check IC!");
    save(insert, "insert_test_failed_chip.png");
}

}  // namespace
