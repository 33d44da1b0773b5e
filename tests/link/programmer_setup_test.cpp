// The set-up before every operation: what reaches the programmer, the refusals, a programmer lost at any
// step, the wait step and the device reload.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "link/programmer_setup.h"
#include "link/usb_transport.h"
#include "platform/paths.h"
#include "tests/sim/sim_fixture.h"

namespace {

// The box shown when no programmer can be found.
constexpr const char* kDemo =
    " Hardware not connected! \n\n Please Check USB cable connect,Power,Power Switch..\n\n The System is in DEMO mode Now !!";

class SetupTest : public SimLinkTest {};

// For each NFLASH value the set-up must send the golden request sequence. Afterwards the
// programmer must hold the 256-byte parameter block, 16384 bytes of 0xFF in the spare window and
// the first 12288 bytes of the driver image. The FPGA must be in its main state and the link left
// open.
TEST_F(SetupTest, SendsTheGoldenSequenceForEachNandFlag) {
    for (uint32_t nflash : {0u, 1u, 2u}) {
        SCOPED_TRACE(nflash);
        chip.NFLASH = nflash;
        // Flags 1 and 2 both take the N-tagged images, and only 0 takes the L ones.
        MakeTaggedImages(state, nflash ? "SIMDRV:N" : "SIMDRV:L");
        sim.ClearTranscript();
        ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
        EXPECT_EQ(sim.TranscriptText(), GoldenSetup(nflash));
        const std::vector<uint8_t> block(chip.DeviceParamBlock.begin(), chip.DeviceParamBlock.end());
        EXPECT_EQ(sim.Memory(ParamAddress, 256), block);
        EXPECT_EQ(sim.Memory(SpareWindow, 16384), std::vector<uint8_t>(16384, 0xFF));
        const std::vector<uint8_t> driver(state.DriverImage.begin(), state.DriverImage.begin() + 12288);
        EXPECT_EQ(sim.Memory(DriverAddress, 12288), driver);
        EXPECT_EQ(sim.Fpga(), SimProgrammer::FpgaState::Main);
        EXPECT_NE(ProgrammerHandle(), 0u);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(FailTails(), 0);
    }
}

// Every refusal returns 0, sends nothing and runs no fail tail. Only the boxes and beeps differ.
// linkOpen shows which refusals come after the link is opened: only "no chip chosen" finds it
// open.
TEST_F(SetupTest, RefusalsSayWhatTheySayAndSendNothing) {
    struct Case {
        const char* name;
        std::function<void(SetupTest&)> arrange;
        std::vector<std::string> boxes;
        std::vector<Beep> beeps;
        bool linkOpen;
    };
    const std::vector<Beep> easy = {Beep::Default, Beep::Default, Beep::Default};
    const Case cases[] = {
        // The chip load has named the missing file already: no box, no sound, the link untouched.
        {"image file missing", [](SetupTest& t) { t.chip.MissingFileCount = 1; }, {}, {}, false},
        {"no programmer", [](SetupTest& t) { t.sim.SetSlot(0, SlotKind::Empty); }, {kDemo}, {}, false},
        // The fail sound plays even with sound off.
        {"no chip chosen", [](SetupTest& t) { t.view.selectedTypeLine = "First Setup"; }, {}, {Beep::Error}, true},
        {"no chip chosen, easy mode",
         [](SetupTest& t) {
             t.view.selectedTypeLine = "First Setup";
             t.state.SoundMode = 1;
         },
         {}, easy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the link closed and undoes whatever an earlier case's arrange
        // changed.
        UsbCloseDevice();
        chip.MissingFileCount = 0;
        sim.SetSlot(0, SlotKind::Programmer);
        view.selectedTypeLine = "HYNIX";
        state.SoundOn = 0;
        state.SoundMode = 0;
        messages.shown.clear();
        sounds.played.clear();
        view.events.clear();
        sim.ClearTranscript();
        c.arrange(*this);
        EXPECT_EQ(PrepareProgrammer(chip, state), 0u);
        EXPECT_EQ(Texts(), c.boxes);
        EXPECT_EQ(sounds.played, c.beeps);
        EXPECT_EQ(FailTails(), 0);
        EXPECT_TRUE(sim.Transcript().empty());
        EXPECT_EQ(ProgrammerHandle() != 0, c.linkOpen);
    }
}

// An empty driver image fails the set-up with one fail tail, and its write request never goes out.
TEST_F(SetupTest, ImagesNeverBuiltAreNotSent) {
    state.DriverImage.clear();
    EXPECT_EQ(PrepareProgrammer(chip, state), 0u);
    EXPECT_EQ(FailTails(), 1);
    for (const std::string& line : sim.TranscriptText()) EXPECT_NE(line, "47 (1000, 3000)");
}

// Every step of the set-up fails in turn, by a vanished programmer and by a short transfer. The set-up
// fails once with the step's own text, shown over FAIL and the asking step's fail picture, and the next
// set-up succeeds.
TEST_F(SetupTest, AFaultAtAnyStepFailsTheSetUpAndTheNextOneWorks) {
    // At each box this records whether FAIL stands alone, with Pass and Wait hidden, and whether
    // the Program step shows its fail picture.
    std::vector<std::string> seenAtMessage;
    messages.whileShown = [&](const RecordedMessage&) {
        const bool failUp = !view.pictureVisible[StatusPicture::Pass] && !view.pictureVisible[StatusPicture::Wait] &&
                            view.pictureVisible[StatusPicture::Fail];
        const bool stepFailed = view.stepPicture.count(StepButton::Program) &&
                                view.stepPicture[StepButton::Program] == StepPicture::Fail;
        seenAtMessage.push_back(std::string(failUp ? "FAIL" : "no FAIL") + (stepFailed ? ", prog_f" : ""));
    };
    const std::vector<std::string> golden = GoldenSetup(1);
    // Only the write to 0E00/0100 and the step right after it have their own texts. A fault
    // anywhere else fails with only the fail tail.
    auto textFor = [&](size_t step) -> std::vector<std::string> {
        if (golden[step] == "47 (0E00, 0100)") return {"Error 47! Write Command Fail"};
        if (step > 0 && golden[step - 1] == "47 (0E00, 0100)") return {"Error! Data -> QX-37 0x300 Buffer Fail"};
        return {};
    };
    int bulkIndex = 0;
    for (size_t step = 0; step < golden.size(); ++step) {
        // Golden lines starting with '+' are bulk transfers. bulkIndex numbers them from 1 for
        // ShortBulk.
        const bool bulk = golden[step][0] == '+';
        bulkIndex += bulk;
        for (bool unplug : {true, false}) {
            // A short transfer applies only to bulk steps, so control steps are faulted by
            // unplugging alone.
            if (!unplug && !bulk) continue;
            SCOPED_TRACE(testing::Message() << (unplug ? "unplug at " : "short ") << golden[step]);
            messages.shown.clear();
            view.events.clear();
            view.pictureVisible = {
                {StatusPicture::Pass, true}, {StatusPicture::Wait, true}, {StatusPicture::Fail, false}};
            view.stepPicture.clear();
            seenAtMessage.clear();
            if (unplug) sim.UnplugAtStep(static_cast<int>(step) + 1);
            else sim.ShortBulk(bulkIndex);
            sim.ClearTranscript();
            EXPECT_EQ(PrepareProgrammer(chip, state, StepButton::Program), 0u);
            EXPECT_EQ(Texts(), textFor(step));
            EXPECT_EQ(seenAtMessage, std::vector<std::string>(textFor(step).size(), "FAIL, prog_f"));
            EXPECT_EQ(FailTails(), 1);
            // The transcript keeps the failing step too, hence step + 1 entries.
            EXPECT_EQ(sim.Transcript().size(), step + 1) << "nothing is sent after the failing step";

            // After replugging, a full set-up must send the whole golden sequence, so the failed
            // one left nothing behind.
            sim.Replug();
            sim.ClearTranscript();
            EXPECT_EQ(PrepareProgrammer(chip, state), 1u);
            EXPECT_EQ(sim.TranscriptText(), golden);
        }
    }
}

// The program folder this copy holds was deleted under it (or moved to another disk): the images and
// the image the step would use are gone with it. Nothing is sent; FAIL and the step's fail picture are up
// before the message that says why.
TEST_F(SetupTest, AProgramFolderDeletedUnderTheCopyRefusesBeforeAnythingIsSent) {
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The process id in the name keeps parallel test runs from sharing one folder.
    const std::filesystem::path gone = std::filesystem::temp_directory_path() / ("tolvaren-gone-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gone);
    std::filesystem::current_path(gone);
    HoldAppDir();
    // The folder is removed while it is still the current directory and held as the program
    // folder.
    std::filesystem::remove(gone);
    std::vector<std::string> seenAtMessage;
    messages.whileShown = [&](const RecordedMessage&) {
        const bool failUp = !view.pictureVisible[StatusPicture::Pass] && view.pictureVisible[StatusPicture::Fail];
        seenAtMessage.push_back(failUp && view.stepPicture[StepButton::Program] == StepPicture::Fail ? "FAIL, prog_f" : "no FAIL");
    };
    view.pictureVisible = {{StatusPicture::Pass, true}, {StatusPicture::Wait, true}, {StatusPicture::Fail, false}};
    const uint32_t result = PrepareProgrammer(chip, state, StepButton::Program);
    // The hold is released and the working directory restored before the checks, so the last
    // set-up runs from the original folder.
    HoldAppDir(false);
    std::filesystem::current_path(cwd);

    EXPECT_EQ(result, 0u);
    EXPECT_EQ(Texts(), std::vector<std::string>{kOwnFolderGoneText});
    EXPECT_EQ(seenAtMessage, std::vector<std::string>{"FAIL, prog_f"});
    EXPECT_TRUE(sim.Transcript().empty());
    EXPECT_EQ(PrepareProgrammer(chip, state), 1u) << "a folder in place works as ever";
}

// A programmer unplugged after a working set-up is not noticed until the next set-up. That set-up
// shows the demo box and runs no fail tail.
TEST_F(SetupTest, AnUnpluggedProgrammerShowsTheDemoTextAtTheNextSetUp) {
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    sim.Unplug();
    EXPECT_EQ(PrepareProgrammer(chip, state), 0u);
    EXPECT_EQ(Texts(), std::vector<std::string>{kDemo});
    EXPECT_EQ(FailTails(), 0);
}

// With no stop the step pumps 100 times and shows Pass. A stop set beforehand means no pumps, and
// a stop set on the tenth pump ends it there. Either way Pass stays hidden, and every run first
// hides Pass.
TEST_F(SetupTest, WaitStepPumpsUntilDoneOrStopped) {
    struct Case {
        uint8_t stopAtStart;
        int stopAtPump;  // 0: never
        int pumps;
        bool passShown;
    };
    const Case cases[] = {{0, 0, 100, true}, {1, 0, 0, false}, {0, 10, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.stopAtStart} << "/" << c.stopAtPump);
        state.StopRequested = c.stopAtStart;
        int pumps = 0;
        SetEventPump([&] {
            if (++pumps == c.stopAtPump) state.StopRequested = 1;  // the Stop button's handler
        });
        view.events.clear();
        WaitStep(state);
        EXPECT_EQ(pumps, c.pumps);
        EXPECT_EQ(view.pictureVisible[StatusPicture::Pass], c.passShown);
        EXPECT_EQ(view.events.front(), "Pass hide");
    }
    // The socket watcher's thread never runs the window's pump.
    int pumps = 0;
    SetEventPump([&] { ++pumps; });
    state.StopRequested = 0;
    // Run from another thread, WaitStep still returns without calling the pump.
    std::thread([&] { WaitStep(state); }).join();
    EXPECT_EQ(pumps, 0);
    // Clearing the pump keeps later code from calling a lambda that refers to this test's local
    // counter.
    SetEventPump({});
}

// With no earlier chip file there is nothing to reload: no request is sent and no fail tail runs.
TEST_F(SetupTest, ReloadWithoutAnEarlierChipDoesNothing) {
    state.LastIcFileName.clear();
    ReloadDevice(chip, state);
    EXPECT_TRUE(sim.Transcript().empty());
    EXPECT_EQ(FailTails(), 0);
}

// The reload reads the last chip's INI from the data folder into SelectedIcFile. It resends the
// flag-0 images over the link already open, without searching again.
TEST_F(SetupTest, ReloadResendsTheImagesWithoutReopening) {
    state.AppDir = TOLVAREN_DATA_DIR;
    state.LastIcFileName = state.AppDir + "\\INI\\SAMSUNG\\K9F1G08U0E.INI";
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    ReloadDevice(chip, state);
    EXPECT_EQ(chip.SelectedIcFile, state.LastIcFileName);
    std::vector<std::string> golden = GoldenSetup(0);
    golden.pop_back();  // no FPGA start
    EXPECT_EQ(sim.TranscriptText(), golden);
    EXPECT_EQ(FailTails(), 0);

    // No programmer: the first request's lazy open finds nothing, the fail tail runs once.
    UsbCloseDevice();
    // Once the link is closed and the slot empty, the reload's first request fails its lazy open.
    // One fail tail runs and no box is shown.
    sim.SetSlot(0, SlotKind::Empty);
    ReloadDevice(chip, state);
    EXPECT_EQ(FailTails(), 1);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
