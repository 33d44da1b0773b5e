// The status and identity records and how they are explained to the operator.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "link/programmer_requests.h"
#include "link/programmer_setup.h"
#include "link/usb_transport.h"
#include "tests/sim/sim_fixture.h"

namespace {

// Each single bit has one text in each table, and both 2 and 4 read "Reverse" in the system table.
// Zero and values with several bits, such as 3 or 0x90, have no text at all.
TEST(StatusTexts, EveryFailureValueHasItsTextAndOtherValuesNone) {
    struct Case {
        uint8_t value;
        const char* status;
        const char* system;
    };
    const Case cases[] = {
        {1, "Reverse", "Run Fail"},   {2, "Read Fail", "Reverse"},          {4, "Erase Fail", "Reverse"},
        {8, "Blank Fail", "Over Current Fail"}, {16, "Prog Fail", "I2C_FAIL"}, {32, "Verify Fail", "CPLD_FAIL"},
        {64, "Prot Fail", "SRAM Fail"}, {128, "Test Fail", "FPGA Fail"},     {0, "", ""},
        {3, "", ""},                  {0x90, "", ""},                       {255, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.value});
        EXPECT_EQ(StatusCodeText(c.value), c.status);
        EXPECT_EQ(SystemCodeText(c.value), c.system);
    }
}

// Builds a 22-byte identity record: the given head from byte 0, the two state bytes at 20 and 21,
// and zero everywhere else.
std::array<uint8_t, 22> Identity(std::initializer_list<uint8_t> head, uint8_t status20 = 0, uint8_t status21 = 0) {
    std::array<uint8_t, 22> bytes{};
    std::copy(head.begin(), head.end(), bytes.begin());
    bytes[20] = status20;
    bytes[21] = status21;
    return bytes;
}

// From the cases: the type is bytes 0 and 1 in hex. The serial is "2K", then byte 2 in hex without
// padding, then bytes 3 to 5 as two hex digits each, so 0x05 0x0A 0x1B 0x2C gives "2K50A1B2C". The
// firmware is bytes 6 to 9 up to the first zero. The name is at most ten bytes from byte 10. The
// state is "OK" only when bytes 20 and 21 are both zero.
TEST(IdentityTexts, FieldsAreShownAsTheDialogShowsThem) {
    struct Case {
        std::array<uint8_t, 22> bytes;
        const char *type, *serial, *firmware, *name, *state;
    };
    const Case cases[] = {
        {Identity({0x00, 0x37, 0x05, 0x0A, 0x1B, 0x2C, 'V', '1', '.', '2', 'Q', 'X', '-', '3', '7'}),
         "0037", "2K50A1B2C", "V1.2", "QX-37", "OK"},
        {Identity({0xAB, 0xCD, 0x35, 0x0A, 0x1B, 0x2C, 'A', 'B', 'C', 'D', 'M', 'A', 'C', 'H', 'I', 'N', 'E', 'N',
                   'A', 'M'}),
         "ABCD", "2K350A1B2C", "ABCD", "MACHINENAM", "OK"},
        {Identity({0, 0, 0, 0, 0, 0, 'V', 0, 'X', 'X'}), "0000", "2K0000000", "V", "", "OK"},
        {Identity({0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0x00, 0x01), "0000", "2KFFFFFFFF", "", "", "Fail"},
        {Identity({}, 0x01, 0x00), "0000", "2K0000000", "", "", "Fail"},
    };
    for (const Case& c : cases) {
        IdentityRecord id{c.bytes};
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(id.MachineType(), c.type);
        EXPECT_EQ(id.SerialNumber(), c.serial);
        EXPECT_EQ(id.FirmwareVersion(), c.firmware);
        EXPECT_EQ(id.MachineName(), c.name);
        EXPECT_EQ(id.IdentityStatus(), c.state);
    }
}

class StatusCheckTest : public SimLinkTest {};

// The answer to the status request after OpProgramEnd is replaced by each case's two codes. The
// check returns 1 only when both are zero. Each code that matches a table entry adds its box and a
// fail tail, and any non-zero pair ends with a "Run Fail" box. For example, 0x10/0x08 gives Prog
// Fail, Over Current Fail and Run Fail with two tails. 0x03 and system 0x30 match no entry, so
// only Run Fail appears and no tail runs.
TEST_F(StatusCheckTest, EachListedCodeGetsItsBoxAndFailTailThenRunFail) {
    struct Case {
        uint8_t statusCode, systemCode;
        std::vector<std::string> boxes;
        uint32_t result;
        int failTails;
    };
    const Case cases[] = {
        {0x00, 0x00, {}, 1, 0},
        {0x10, 0x08, {"Prog Fail", "Over Current Fail", "Run Fail"}, 0, 2},
        {0x03, 0x00, {"Run Fail"}, 0, 0},  // two bits match no entry
        {0x00, 0x02, {"Reverse", "Run Fail"}, 0, 1},
        {0x00, 0x04, {"Reverse", "Run Fail"}, 0, 1},
        {0x80, 0x80, {"Test Fail", "FPGA Fail", "Run Fail"}, 0, 2},
        {0x00, 0x30, {"Run Fail"}, 0, 0},
    };
    // Sound is on, so each fail tail's beep can be counted against the tail count.
    state.SoundOn = 1;
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.statusCode} << "/" << int{c.systemCode});
        messages.shown.clear();
        view.events.clear();
        sounds.played.clear();
        sim.OverrideStatus(OpProgramEnd, {c.statusCode, c.systemCode}, false);
        ASSERT_EQ(RunRoutine(OpProgramEnd), 1u);
        EXPECT_EQ(CheckProgrammerStatus(state), c.result);
        EXPECT_EQ(Texts(), c.boxes);
        EXPECT_EQ(FailTails(), c.failTails);
        EXPECT_EQ(sounds.played.size(), static_cast<size_t>(c.failTails));  // Effect mode: one beep per tail
    }
}

// When the status request itself fails, the check returns 0 and shows no box.
TEST_F(StatusCheckTest, AFailedStatusRequestFailsWithoutABox) {
    ASSERT_EQ(PrepareProgrammer(chip, state), 1u);
    sim.FailRequest(ReqStatus);
    EXPECT_EQ(CheckProgrammerStatus(state), 0u);
    EXPECT_TRUE(messages.shown.empty());
}

// Keeps every label and text pair in the order ShowHardwareInfo sets them.
class LabelRecorder : public HardwareInfoView {
public:
    std::vector<std::pair<HardwareLabel, std::string>> set;
    void SetLabel(HardwareLabel label, const std::string& text) override { set.emplace_back(label, text); }
};

// A working identity request fills five labels in a fixed order: name, type, serial, version,
// state.
TEST_F(StatusCheckTest, HardwareInfoFillsTheLabelsInOrderOrSaysNotAvailable) {
    using L = HardwareLabel;
    LabelRecorder labels;
    ShowHardwareInfo(labels);
    EXPECT_EQ(labels.set, (std::vector<std::pair<L, std::string>>{
                              {L::hard_name, "QX-37"}, {L::hard_type, "0037"}, {L::hard_sn, "2K50A1B2C"},
                              {L::hard_version, "V1.0"}, {L::hard_state, "OK"}}));

    labels.set.clear();
    sim.FailRequest(ReqIdentity);
    ShowHardwareInfo(labels);
    EXPECT_TRUE(labels.set.empty()) << "a failed identity request leaves the labels as they were";

    // With the slot empty no programmer answers, so all five labels read "Not Available" and the
    // link stays closed.
    sim.SetSlot(0, SlotKind::Empty);
    ShowHardwareInfo(labels);
    ASSERT_EQ(labels.set.size(), 5u);
    for (const auto& [label, text] : labels.set) EXPECT_EQ(text, "Not Available");
    EXPECT_EQ(ProgrammerHandle(), 0u);
}

}  // namespace
