// The chip ID check and the pin-contact check against the simulated programmer.
#include "tests/operations/engine_fixture.h"

namespace {

// Records what the pin check drives on the insert-test window: the pin marks, each status code
// shown, and how often the window was raised. The pin test expects that count to equal the number
// of statuses.
class RecordingInsertTest : public InsertTestView {
public:
    std::vector<int> marks;
    std::vector<int> statuses;
    int modals = 0;
    void HidePinMarks() override { marks.clear(); }
    void ShowPinMark(int pin) override { marks.push_back(pin); }
    void ShowInsertStatus(int code) override { statuses.push_back(code); }
    void ShowModal() override { ++modals; }
};

class ChipChecks : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // An 8-bit linear chip with last address 0x3FFF. insertTest is set here because Engines()
        // hands it to each new DeviceEngines it builds.
        UseLinear(false, 0x3FFF);
        insertTest = &insert;
    }
    RecordingInsertTest insert;
};

TEST_F(ChipChecks, IdCheckComparesCodesAndRestoresTheVoltagesOnlyOnSuccess) {
    struct Case {
        const char* name;
        uint8_t manCode, devCode;   // main window: 0 = not compared
        uint8_t chipMaker, chipDevice;
        uint8_t result;
        std::vector<std::string> texts;
    } cases[] = {
        {"both match", 0x01, 0xA4, 0x01, 0xA4, 1, {}},
        {"maker differs", 0x01, 0xA4, 0x02, 0xA4, 0, {"ID Code Error !"}},
        {"device differs", 0x01, 0xA4, 0x01, 0xA5, 0, {"Device_Code  Error !  "}},
        {"device not compared", 0x01, 0x00, 0x01, 0x77, 1, {}},
    };
    // The ID voltage differs from the active 50 set in every case, so the final assert can tell
    // which value the block holds: 50 after a match, 33 after a mismatch.
    chip.id_vcc = 33;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The check runs on a programmer that a program operation has prepared, so a failure there
        // stops the test.
        ASSERT_EQ(Engines().program_1Click(2), 1);  // a prepared programmer
        SetParam16(chip.DeviceParamBlock, param::ActiveVcc, 50);
        state.ManCode = c.manCode;
        state.DevCode = c.devCode;
        // The simulated chip answers with these codes. A main-window device code of zero skips the
        // device comparison, so 0x77 still passes.
        sim.OverrideIdCodes(c.chipMaker, c.chipDevice);
        messages.shown.clear();
        EXPECT_EQ(Engines().CheckChipId(1), c.result);
        EXPECT_EQ(Texts(messages), c.texts);
        EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::ActiveVcc), c.result ? 50 : 33);
    }
    sim.ClearTranscript();
    // With the argument 0 the check returns 1 and sends nothing to the programmer.
    EXPECT_EQ(Engines().CheckChipId(0), 1);
    EXPECT_TRUE(sim.TranscriptText().empty());
}

TEST_F(ChipChecks, PinContactDrivesTheInsertTestWindow) {
    std::array<uint8_t, 48> pins{};
    // Ten pins belong to the chip, and twelve zero digits in the do-not-care text leave every pin
    // checked.
    for (int p : {1, 2, 3, 12, 13, 24, 25, 36, 37, 48}) pins[p - 1] = 1;
    chip.AllPinFlags = pins;
    chip.Data_DoNotCare = "000000000000";
    struct Case {
        const char* name;
        std::function<void(SimProgrammer&)> socket;
        int code;
        std::vector<int> statuses;
    } cases[] = {
        {"seated", [&](SimProgrammer& s) { s.SetSocketContacts(pins); }, 1, {}},
        {"empty socket", [](SimProgrammer& s) { s.SetSocketEmpty(true); }, 3, {1}},
        {"open pin 13", [&](SimProgrammer& s) { s.SetSocketContacts(pins); s.SetOpenPins({13}); }, 2, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetSocketEmpty(false);  // the program below needs the chip the case before may have taken
        sim.SetOpenPins({});
        ASSERT_EQ(Engines().program_1Click(2), 1);
        c.socket(sim);
        insert.statuses.clear();
        insert.modals = 0;
        sim.ClearTranscript();
        // Code 1 means seated, 2 a bad contact, 3 an empty socket. Only the failures show a
        // status, each with one modal window.
        EXPECT_EQ(Engines().CheckPinContact(1), c.code);
        EXPECT_EQ(insert.statuses, c.statuses);
        EXPECT_EQ(insert.modals, static_cast<int>(c.statuses.size()));
        // The same traffic goes out whatever the socket holds: the 4A and 49 requests, each
        // followed by a 16-byte 42 status read.
        EXPECT_EQ(sim.TranscriptText(), (std::vector<std::string>{"4A (A000, 000F)", "42 (0000, 0000) [16]",
                                                                  "49 (8000, 000F)", "42 (0000, 0000) [16]"}));
    }
    // With the pin scan suppressed, the check reports contact at once and nothing reaches the
    // programmer.
    state.PinScanSuppressed = 1;
    sim.ClearTranscript();
    EXPECT_EQ(Engines().CheckPinContact(1), 1);
    EXPECT_TRUE(sim.TranscriptText().empty());
}

// Each injected link fault makes the check return 0, show its own text as the last message box and
// run the fail tail exactly once.
TEST_F(ChipChecks, PinContactLinkFailuresGiveCodeZeroWithTheirText) {
    struct Case {
        const char* name;
        std::function<void(SimProgrammer&)> inject;
        std::string text;
    } cases[] = {
        {"FPGA start refused", [](SimProgrammer& s) { s.FailRequest(0x4A); }, "Error 4A! FPGA Initial Fail"},
        {"scan routine refused", [](SimProgrammer& s) { s.FailRequest(0x49); }, "Error 49! FPGA Run Fail"},
        {"scan status refused", [](SimProgrammer& s) { s.UnplugAtStep(4); }, "Error 42! Check Fail"},
        {"scan status failed", [](SimProgrammer& s) { s.OverrideStatus(15, {0x01}); }, "Error ! Check 42 State Fail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replug undoes an earlier case's unplug. Faults are cleared after the prepare, so only
        // the injected one hits the check.
        sim.Replug();
        ASSERT_EQ(Engines().program_1Click(2), 1);
        sim.ClearFaults();
        c.inject(sim);
        messages.shown.clear();
        view.failTails = 0;
        EXPECT_EQ(Engines().CheckPinContact(1), 0);
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown.back().text, c.text);
        EXPECT_EQ(view.failTails, 1);
    }
}

}  // namespace
