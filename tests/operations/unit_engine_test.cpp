// The 64K-unit engine against the simulated programmer: units and halves, the chip's contents, the
// read-back compare and protect, and every failure with its message, tail and pictures.
#include "tests/operations/engine_fixture.h"

#include <cstdio>

#include "operations/engine_texts.h"

namespace {

class UnitEngine : public EngineFixture {
protected:
    int Count(const std::string& line) {
        const auto all = sim.TranscriptText();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
};

TEST_F(UnitEngine, ProgramSendsUnitsAndHalvesAndLeavesTheImageInTheChip) {
    struct Case {
        const char* name;
        bool wide;
        uint32_t A;
        int routines;  // one per 64 KB transfer
        uint32_t lastCount;
    } cases[] = {
        {"8-bit, below 64K", false, 0x3FFF, 1, 0x3FFF},
        {"16-bit, below 64K words", true, 0x3FFF, 1, 0x8000},
        {"8-bit, 512 KB", false, 0x7FFFF, 8, 0},
        {"16-bit, 512K words", true, 0x7FFFF, 16, 0},
        // 0x8000 words fill the first half exactly: the count reaches 64 KB but does not exceed it.
        {"16-bit, exactly 64 KB", true, 0x7FFF, 1, 0},
        {"16-bit, one word past 64 KB", true, 0x8000, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseLinear(c.wide, c.A);
        const uint64_t bytes = (c.wide ? 2ull : 1ull) * (c.A + 1);
        const auto image = FillImage(bytes, c.A);
        sim.ClearTranscript();
        view.passSounds = 0;
        view.repaints = 0;
        ASSERT_EQ(Engines().program_1Click(2), 1);
        EXPECT_GE(view.repaints, c.wide ? c.routines / 2 : c.routines);  // painted once per unit at least
        EXPECT_EQ(Count("49 (1000, 0500)"), c.routines);
        EXPECT_EQ(Count("+32768"), 2 * c.routines + 1);  // the set-up's FPGA image is one more
        EXPECT_EQ(Count("47 (0D00, 0100)"), c.routines + 1);  // one parameter block per transfer, one in the set-up
        EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::UnitCount), c.lastCount);
        EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::UnitOffset), c.routines > 1 && c.wide ? 0x8000 : 0);
        EXPECT_EQ(sim.ReadChip(0, static_cast<uint32_t>(bytes)), image);
        EXPECT_EQ(view.Top("prog"), "p");
        EXPECT_EQ(view.passSounds, 1);
        EXPECT_EQ(Engines().ConfirmMainArray(0), 1);
        EXPECT_EQ(state.SkipExtraCompare, 0);
    }
}

TEST_F(UnitEngine, OneUnitTransfersFollowTheGoldenSequences) {
    UseLinear(false, 0x3FFF, 0x0FFF, true);
    FillImage(0x5000);
    ASSERT_EQ(Engines().program_1Click(2), 1);
    const std::string param = "47 (0D00, 0100)", status = "42 (0000, 0000) [16]";
    struct Case {
        const char* name;
        std::function<uint8_t(DeviceEngines&)> run;
        std::vector<std::string> want;
    } cases[] = {
        {"program unit", [](DeviceEngines& e) { return e.program_1Click(1); },
         {param, "+256", "43 (0000, 0000)", "4C (8000, 8000)", "+32768", "4C (8000, 8000)", "+32768",
          "49 (1000, 0500)", status}},
        {"extra-area unit", [](DeviceEngines& e) { return e.ProgramExtraArea(); },
         {param, "+256", "43 (0000, 0000)", "4C (8000, 8000)", "+32768", "4C (8000, 8000)", "+32768",
          "49 (1000, 0E00)", status}},
        // Only the piece that holds data is read back.
        {"compare unit", [](DeviceEngines& e) { return e.ConfirmMainArray(2); },
         {param, "+256", "49 (1000, 0100)", status, "4B (8000, 8000)", "-32768"}},
        {"extra compare unit", [](DeviceEngines& e) { return e.ConfirmExtraArea(); },
         {param, "+256", "49 (1000, 0D00)", status, "4B (8000, 8000)", "-32768"}},
        {"download unit", [](DeviceEngines& e) { return e.DownloadBuffer(); },
         {param, "+256", "43 (0000, 0000)", "4C (8000, 8000)", "+32768", "4C (8000, 8000)", "+32768"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearTranscript();
        ASSERT_EQ(c.run(Engines()), 1);
        EXPECT_EQ(sim.TranscriptText(), c.want);
    }
}

TEST_F(UnitEngine, ExtraAreaFollowsTheMainArrayInTheImage) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "16-bit" : "8-bit");
        UseLinear(wide, 0xFFFF, 0x3FFF, true);
        const uint64_t word = wide ? 2 : 1;
        const uint64_t main = word * 0x10000, extra = word * 0x4000;
        const auto image = FillImage(main + extra, 11);
        ASSERT_EQ(Engines().program_1Click(2), 1);
        ASSERT_EQ(Engines().ProgramExtraArea(), 1);
        EXPECT_EQ(sim.ReadChip(0, static_cast<uint32_t>(main)), std::vector<uint8_t>(image.begin(), image.begin() + main));
        EXPECT_EQ(sim.ReadExtra(0, static_cast<uint32_t>(extra)), std::vector<uint8_t>(image.begin() + main, image.end()));
        EXPECT_EQ(Engines().ConfirmMainArray(0), 1);
        EXPECT_EQ(Engines().ConfirmExtraArea(), 1);
        EXPECT_EQ(Engines().VerifyExtraArea(), 1);
    }
}

TEST_F(UnitEngine, CompareFindsOneDifferingByteAndAProtectedChip) {
    UseLinear(false, 0x7FFFF);
    auto image = FillImage(0x80000, 5);
    ASSERT_EQ(Engines().program_1Click(2), 1);
    image[0x7FFFF] ^= 0x01;  // the last byte of the last piece
    ChunkSeries(kImagePrefix, ChunkLayout{0x10000, 0x4000, 1024}).Write(0, image);
    view.failTails = 0;
    EXPECT_EQ(Engines().ConfirmMainArray(0), 0);
    EXPECT_EQ(state.SkipExtraCompare, 1);
    EXPECT_EQ(view.Top("confirm"), "f");
    EXPECT_EQ(view.failTails, 1);
    EXPECT_TRUE(messages.shown.empty());

    SimLinearChip model;
    model.mainBytes = 0x80000;
    model.isProtected = true;
    sim.SetLinearChip(model);
    state.AutoRunArmed = 0;
    EXPECT_EQ(Engines().ConfirmMainArray(0), 0);
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{"IC has already Protected !!"}));
    EXPECT_EQ(state.AutoRunArmed, 1);
    EXPECT_TRUE(view.enabled["CopyReadBtn"] && view.enabled["CopyEraseBtn"] && view.enabled["Panel7"]);
}

TEST_F(UnitEngine, ProgramFailuresShowTheirMessageTailAndFailPicture) {
    const std::string status = "42 (0000, 0000) [16]";
    struct Case {
        const char* name;
        bool extra;
        std::function<void(SimProgrammer&)> inject;
        std::vector<std::string> texts;
        int tails;
        bool wide = false;
        uint32_t A = 0xFFFF;
        int routines = -1;  // routine runs up to the failure, counted where the case says
    } cases[] = {
        {"page select", false, [](SimProgrammer& s) { s.FailRequest(0x43); }, {"Error 43! Change 0x0000 Page Fail !!"}, 1},
        {"window write", false, [](SimProgrammer& s) { s.FailRequest(0x4C); }, {"Error 4c! Read Command Fail"}, 1},
        {"routine start", false, [](SimProgrammer& s) { s.FailRequest(0x49); }, {"Error 49! USB Program Command Fail !"}, 1},
        {"status code", false, [](SimProgrammer& s) { s.OverrideStatus(0x500, {0x10}); }, {}, 1},
        {"extra: page select", true, [](SimProgrammer& s) { s.FailRequest(0x43); }, {"Error 43! Change 0x0000 Page Fail !!"}, 2},
        {"extra: routine start", true, [](SimProgrammer& s) { s.FailRequest(0x49); }, {"Error 49! USB Program Command Fail !"}, 2},
        {"extra: window write", true, [](SimProgrammer& s) { s.FailRequest(0x4C); }, {"Error 4c! Read Command Fail"}, 1},
        {"extra: status code", true, [](SimProgrammer& s) { s.OverrideStatus(0xE00, {0x10}); }, {}, 2},
        {"extra: status request", true, [](SimProgrammer& s) { s.FailRequest(0x42); }, {}, 2},
        // Unit 0 passes and shows its pass picture; unit 1's status ends the run there.
        {"8-bit, unit 1's status", false, [](SimProgrammer& s) { s.OverrideStatus(0x500, {0x10}, true, 1); }, {}, 1,
         false, 0x2FFFF, 2},
        {"16-bit, half 1's status", false, [](SimProgrammer& s) { s.OverrideStatus(0x500, {0x10}, true, 1); }, {}, 1,
         true, 0xFFFF, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseLinear(c.wide, c.A, 0x3FFF, true);
        sim.ClearFaults();
        ASSERT_EQ(Engines().program_1Click(2), 1);  // leaves the programmer prepared
        c.inject(sim);
        messages.shown.clear();
        view.failTails = 0;
        view.passSounds = 0;
        sim.ClearTranscript();
        EXPECT_EQ(c.extra ? Engines().ProgramExtraArea() : Engines().program_1Click(1), 0);
        EXPECT_EQ(Texts(messages), c.texts);
        EXPECT_EQ(view.failTails, c.tails);
        EXPECT_EQ(view.Top("prog"), "f");
        EXPECT_FALSE(view.IsVisible("Pass"));
        EXPECT_EQ(view.passSounds, 0);
        if (c.routines >= 0) {
            EXPECT_EQ(Count("49 (1000, 0500)"), c.routines);
            ASSERT_FALSE(sim.TranscriptText().empty());
            EXPECT_EQ(sim.TranscriptText().back(), status);  // nothing is sent after the failing status
        }
    }
}

TEST_F(UnitEngine, CompareFailuresShowTheirTextsInTheirOrder) {
    struct Case {
        const char* name;
        bool wide, byReadBack;
        std::function<void(SimProgrammer&)> inject;
        std::vector<std::string> events;  // messages and fail tails in order
        const char* top;                  // the Confirm picture left on top
    } cases[] = {
        {"routine start", false, false, [](SimProgrammer& s) { s.FailRequest(0x49); },
         {"tail", "Command 0x49 Fail!", "tail"}, "f"},
        {"window read", false, false, [](SimProgrammer& s) { s.FailRequest(0x4B); },
         {"tail", "Error 4b! Read Command Fail"}, "f"},
        {"short bulk read", false, false, [](SimProgrammer& s) { s.ShortBulk(2); }, {"tail", " Read Data Fail"}, "f"},
        {"status read", false, false, [](SimProgrammer& s) { s.FailRequest(0x42); }, {"tail"}, "f"},
        {"status read, by read-back", false, true, [](SimProgrammer& s) { s.FailRequest(0x42); }, {"tail"}, "f"},
        // An unreadable chip hands the other steps back: Confirm shows its normal picture again.
        {"unreadable, 8-bit", false, false, [](SimProgrammer& s) { s.OverrideStatus(0x100, {0x00, 0x05}); },
         {"tail", "IC Error!!, Can't read!", "tail"}, "n"},
        {"protected, first 16-bit transfer", true, false, [](SimProgrammer& s) { s.OverrideStatus(0x100, {0x00, 0x04}); },
         {"tail", "IC has already protected, Can't read!", "tail"}, "n"},
        {"unreadable, by read-back", false, true, [](SimProgrammer& s) { s.OverrideStatus(0x100, {0x02, 0x00}); },
         {"IC has already protected, Can't read!", "tail"}, "n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseLinear(c.wide, 0x7FFF);
        sim.ClearFaults();
        ASSERT_EQ(Engines().program_1Click(2), 1);  // leaves the programmer prepared
        c.inject(sim);
        messages.shown.clear();
        view.events.clear();
        // Messages join the tails in one list through the recorder's order of calls.
        struct Joined : MessageService {
            RecordingEngineView* view;
            MsgAnswer Show(const std::string& text, const std::string&, MsgIcon, MsgButtons) override {
                view->events.push_back(text);
                return MsgAnswer::Ok;
            }
        } joined;
        joined.view = &view;
        SetMessageService(&joined);
        const uint8_t result = c.byReadBack ? Engines().ConfirmByReadBack(0) : Engines().ConfirmMainArray(2);
        SetMessageService(&messages);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(view.events, c.events);
        EXPECT_EQ(view.Top("confirm"), c.top);
    }
}

// start_address_Hi names the first unit by the chip file's number rule, in every spelling it allows.
TEST_F(UnitEngine, ProgramAndConfirmStartAtTheStartUnit) {
    for (const char* text : {"3", "0x3", "$3"}) {
        SCOPED_TRACE(text);
        UseLinear(false, 0x7FFFF);  // 8 units
        const auto image = FillImage(0x80000, 4);
        chip.StartAddressHiText = text;
        chip.StartAddress = 0x30000;
        sim.ClearTranscript();
        ASSERT_EQ(Engines().program_1Click(2), 1);
        EXPECT_EQ(Count("49 (1000, 0500)"), 5);
        EXPECT_EQ(sim.ReadChip(0, 0x30000), std::vector<uint8_t>(0x30000, 0xFF));
        EXPECT_EQ(sim.ReadChip(0x30000, 0x50000), std::vector<uint8_t>(image.begin() + 0x30000, image.end()));
        sim.ClearTranscript();
        EXPECT_EQ(Engines().ConfirmMainArray(0), 1);
        EXPECT_EQ(Count("49 (1000, 0100)"), 5);
    }
}

// A start unit at or past the last unit would touch nothing and still pass: it is refused instead.
TEST_F(UnitEngine, AStartUnitPastTheEndIsRefused) {
    struct Case {
        const char* name;
        const char* startHi;
        std::function<uint8_t(DeviceEngines&)> run;
        const char* step;
    } cases[] = {
        {"program", "8", [](DeviceEngines& e) { return e.program_1Click(2); }, "prog"},
        {"confirm", "9", [](DeviceEngines& e) { return e.ConfirmMainArray(0); }, "confirm"},
        {"confirm by read-back, one unit", "1", [](DeviceEngines& e) { return e.ConfirmByReadBack(0); }, "confirm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseLinear(false, 0x7FFFF);
        chip.StartAddressHiText = c.startHi;
        chip.StartAddress = 0x10000;
        sim.ClearTranscript();
        messages.shown.clear();
        view.passSounds = 0;
        EXPECT_EQ(c.run(Engines()), 0);
        EXPECT_EQ(Texts(messages),
                  (std::vector<std::string>{"start_address_Hi of this chip lies past its last 64 KB unit: operation refused"}));
        EXPECT_EQ(view.Top(c.step), "f");
        EXPECT_EQ(view.passSounds, 0);
        EXPECT_EQ(Count("49 (1000, 0500)") + Count("49 (1000, 0100)"), 0);
    }
}

// Confirm of an NAND chip compares exactly the first 0x4000 addresses: bytes 0x4000 (8-bit) or 0x8000
// (16-bit) and beyond do not count.
TEST_F(UnitEngine, ConfirmByReadBackComparesTheFirst0x4000Addresses) {
    struct Case {
        bool wide;
        uint32_t changed;
        uint8_t result;
    } cases[] = {{false, 0x3FFF, 0}, {false, 0x4000, 1}, {true, 0x7FFF, 0}, {true, 0x8000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.wide ? "16-bit, byte " : "8-bit, byte ") + std::to_string(c.changed));
        UseLinear(c.wide, 0x7FFF);
        auto image = FillImage(c.wide ? 0x10000 : 0x8000, 6);
        ASSERT_EQ(Engines().program_1Click(2), 1);
        image[c.changed] ^= 0x01;
        ChunkSeries(kImagePrefix, ChunkLayout{0x10000, 0x4000, 1024}).Write(0, image);
        EXPECT_EQ(Engines().ConfirmByReadBack(0), c.result);
    }
}

// A 16-bit unit is read in two transfers even when the first holds all there is to compare: the second
// runs its routine and status, and reads no piece.
TEST_F(UnitEngine, ASixteenBitUnitTakesItsSecondTransferWithNothingLeftToCompare) {
    UseLinear(true, 0x3FFF);
    FillImage(0x8000, 8);
    ASSERT_EQ(Engines().program_1Click(2), 1);
    sim.ClearTranscript();
    ASSERT_EQ(Engines().ConfirmMainArray(2), 1);
    const std::string param = "47 (0D00, 0100)", status = "42 (0000, 0000) [16]";
    EXPECT_EQ(sim.TranscriptText(), (std::vector<std::string>{param, "+256", "49 (1000, 0100)", status, "4B (8000, 8000)",
                                                              "-32768", param, "+256", "49 (1000, 0100)", status}));
    EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::UnitOffset), 0x8000);
}

// The extra-area compares show their own step working from the start, so their pass picture is what the
// operator sees afterwards. Refused while the step refreshes, Confirm's leaves the step's pictures to the
// start that runs: no working picture outlives a start that never ran.
TEST_F(UnitEngine, ExtraAreaComparesShowTheirStepFromTheStart) {
    UseLinear(false, 0xFFFF, 0x3FFF, true);
    FillImage(0x14000, 12);
    ASSERT_EQ(Engines().program_1Click(2), 1);
    ASSERT_EQ(Engines().ProgramExtraArea(), 1);
    view.visible.clear();  // every step on its normal picture
    EXPECT_EQ(Engines().ConfirmExtraArea(), 1);
    EXPECT_EQ(view.Top("confirm"), "p");
    EXPECT_EQ(Engines().VerifyExtraArea(), 1);
    EXPECT_EQ(view.Top("verify"), "p");

    view.visible.clear();
    ConfirmStepBusy = 1;
    sim.ClearTranscript();
    EXPECT_EQ(Engines().ConfirmExtraArea(), 0);
    ConfirmStepBusy = 0;
    EXPECT_EQ(view.Top("confirm"), "n");
    EXPECT_TRUE(sim.TranscriptText().empty());
}

TEST_F(UnitEngine, RefusalsNeverPass) {
    UseLinear(false, 0x3FFF);
    chip.Data_Width = "0x00Ff";  // neither spelling
    EXPECT_EQ(Engines().program_1Click(2), 0);
    EXPECT_EQ(Engines().ConfirmMainArray(0), 0);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(view.passSounds, 0);

    chip.Data_Width = "0x00FF";
    ProgramStepBusy = 1;
    ConfirmStepBusy = 1;
    sim.ClearTranscript();
    view.visible.clear();
    EXPECT_EQ(Engines().program_1Click(2), 0);  // another start is running
    EXPECT_EQ(Engines().ProtectDevice(0), 0);
    EXPECT_EQ(Engines().ConfirmMainArray(0), 0);
    ProgramStepBusy = 0;
    ConfirmStepBusy = 0;
    EXPECT_TRUE(sim.TranscriptText().empty());
    // The pictures belong to the start that runs: none of them is left working.
    for (const char* step : {"prog", "secur", "confirm"}) EXPECT_EQ(view.Top(step), "n") << step;
}

// A chip of 4 GiB or more has its size wrapped to 32 bits. Each 64K-unit step refuses it before it touches
// the programmer, with FAIL and its fail picture up when the message shows: worked from the wrapped size, a
// download would send one unit of 0 bytes and the programmer's compare could pass. 4 GiB less one byte is
// still a chip these steps take.
TEST_F(UnitEngine, EveryUnitStepRefusesAChipWhoseSizeWraps) {
    struct Case {
        const char* name;
        std::function<uint8_t(DeviceEngines&)> run;
        const char* step;  // the fail picture on top; nullptr: FAIL alone
    } cases[] = {
        {"program", [](DeviceEngines& e) { return e.program_1Click(2); }, "prog"},
        {"AutoRun's program", [](DeviceEngines& e) { return e.program_1Click(1); }, "prog"},
        {"extra area", [](DeviceEngines& e) { return e.ProgramExtraArea(); }, "prog"},
        {"confirm", [](DeviceEngines& e) { return e.ConfirmMainArray(0); }, "confirm"},
        {"confirm by read-back", [](DeviceEngines& e) { return e.ConfirmByReadBack(0); }, "confirm"},
        {"confirm extra area", [](DeviceEngines& e) { return e.ConfirmExtraArea(); }, "confirm"},
        {"AutoRun's extra-area verify", [](DeviceEngines& e) { return e.VerifyExtraArea(); }, "verify"},
        {"download for the programmer's compare", [](DeviceEngines& e) { return e.DownloadBuffer("confirm"); },
         "confirm"},
        {"download for the programmer's sum", [](DeviceEngines& e) { return e.DownloadBuffer(); }, nullptr},
    };
    struct Shape {
        const char* name;
        bool wide;
        uint32_t A;
        uint32_t ext;
        bool hasExtra;
    } shapes[] = {
        {"8-bit, 4 GiB", false, 0xFFFFFFFF, 0, false},
        {"16-bit, 2G words", true, 0x7FFFFFFF, 0, false},
        {"8-bit, 4 GiB less 16 KB and 32 KB of extra area", false, 0xFFFFBFFF, 0x7FFF, true},
    };
    for (const Shape& shape : shapes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(shape.name) + ", " + c.name);
            UseLinear(shape.wide, shape.A, shape.ext, shape.hasExtra);
            ASSERT_TRUE(IcSizeWraps(chip));
            sim.ClearTranscript();
            view.visible.clear();
            view.visible["Pass"] = true;  // an earlier step's PASS
            view.failTails = 0;
            view.passSounds = 0;
            // What the operator sees while the message is up.
            struct Seen : MessageService {
                RecordingEngineView* view;
                const char* step;
                std::vector<std::string> shown;
                MsgAnswer Show(const std::string& text, const std::string&, MsgIcon, MsgButtons) override {
                    shown.push_back(text + (view->IsVisible("Fail") && !view->IsVisible("Pass") ? " over FAIL" : "") +
                                    (step ? " on " + view->Top(step) : ""));
                    return MsgAnswer::Ok;
                }
            } seen;
            seen.view = &view;
            seen.step = c.step;
            SetMessageService(&seen);
            const uint8_t result = c.run(Engines());
            SetMessageService(&messages);
            EXPECT_EQ(result, 0);
            const std::string text = std::string(text::kSizeWraps) + " over FAIL" + (c.step ? " on f" : "");
            EXPECT_EQ(seen.shown, std::vector<std::string>{text});
            EXPECT_TRUE(sim.TranscriptText().empty());
            EXPECT_EQ(view.failTails, 1);
            EXPECT_EQ(view.passSounds, 0);
            if (c.step) {
                EXPECT_EQ(view.Top(c.step), "f");
            }
        }
    }

    // The last size that fits: the read-back compare of the first 0x4000 addresses runs and passes (blank
    // chip, no image).
    UseLinear(false, 0xFFFFFFFE);
    ASSERT_FALSE(IcSizeWraps(chip));
    EXPECT_EQ(chip.IcSizeBytes, 0xFFFFFFFFu);
    sim.ClearTranscript();
    messages.shown.clear();
    EXPECT_EQ(Engines().ConfirmByReadBack(0), 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Count("49 (1000, 0100)"), 1);
    EXPECT_EQ(view.Top("confirm"), "p");
}

TEST_F(UnitEngine, ProtectSendsTheSecurityBlockAndJudgesTheStatus) {
    UseLinear(false, 0x3FFF);
    sim.ClearTranscript();
    ASSERT_EQ(Engines().ProtectDevice(0), 1);
    EXPECT_TRUE(sim.Protected());
    EXPECT_EQ(sim.Memory(0x0E00, 256), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(view.Top("secur"), "p");
    EXPECT_EQ(view.passSounds, 1);

    struct Case {
        const char* name;
        int fuseType;
        std::function<void(SimProgrammer&)> inject;
        std::vector<std::string> texts;
    } cases[] = {
        {"routine start", 0, [](SimProgrammer& s) { s.FailRequest(0x49); }, {"USB Protect Command Fail !"}},
        {"status code", 0, [](SimProgrammer& s) { s.OverrideStatus(0x700, {0x01}); }, {}},
        {"memory write", 0, [](SimProgrammer& s) { s.UnplugAtRequest(0x47, 0x0E00); }, {}},
        {"block write, fuse chip", 1, [](SimProgrammer& s) { s.ShortBulk(5); }, {"Error! Data -> QX-37 256 Buffer Fail"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Replug();
        sim.ClearFaults();
        chip.Option_Fuse_Type = static_cast<uint16_t>(c.fuseType);
        // An earlier chip protected: its PASS lies under the working picture and must not show again.
        ASSERT_EQ(Engines().ProtectDevice(0), 1);
        ASSERT_EQ(view.Top("secur"), "p");
        c.inject(sim);
        messages.shown.clear();
        view.passSounds = 0;
        EXPECT_EQ(Engines().ProtectDevice(0), 0);
        EXPECT_EQ(Texts(messages), c.texts);
        EXPECT_EQ(view.Top("secur"), "f");
        EXPECT_EQ(view.passSounds, 0);
    }
}

}  // namespace
