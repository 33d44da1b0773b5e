// The developer panel's raw requests: typed values, the read length from the version record, the status
// text, and data stages that are really sent.
#include "link/developer_requests.h"

#include <gtest/gtest.h>

#include "link/usb_transport.h"
#include "tests/sim/sim_fixture.h"

namespace {

// Each case runs the text through ParseTypedValue. The whole text must be one hexadecimal number,
// with an optional 0x or 0X prefix and spaces only around it. Signs, inner spaces, letters past F
// and label texts are rejected. A fifth digit does not fail: "12345" keeps its low sixteen bits,
// 0x2345.
TEST(TypedValue, TheWholeTextIsOneHexadecimalNumberKeptToSixteenBits) {
    struct Case {
        const char* text;
        int value;  // -1: not a number
    } cases[] = {{"0", 0},        {"E", 0xE},          {"e", 0xE},     {"A000", 0xA000}, {"0x1000", 0x1000},
                 {"0X1f", 0x1F},  {" 12 ", 0x12},      {"FFFF", 0xFFFF}, {"12345", 0x2345}, {"12G", -1},
                 {"0x", -1},      {"", -1},            {"   ", -1},     {"G1", -1},       {"-1", -1},
                 {"1 2", -1},     {"程式記憶體選擇", -1}, {"Buffer起始位址", -1}, {"FPGA起始位址", -1}};
    for (const Case& c : cases) {
        const auto value = ParseTypedValue(c.text);
        // A missing value is mapped to -1, so one column of the table holds both the numbers and
        // the refusals.
        EXPECT_EQ(value ? int{*value} : -1, c.value) << "'" << c.text << "'";
    }
}

// The cases are consistent with bytes 16 and 17 being read as signed counts. The component count
// is byte 16 plus sixteen times byte 17, at 20 bytes each, clamped to 0..1076. For example, 0xFF
// and 0x01 give -1 + 16 = 15 components, so 300 bytes. 0x10 and 0xFF give 16 - 16 = 0. {54, 0}
// would be 1080 and is cut to 1076.
TEST(PanelReadLength, TwentyBytesPerComponentWithinTheReceiveBuffer) {
    struct Case {
        uint8_t count16, count17;
        int length;
    } cases[] = {{0, 0, 0},       {2, 0, 40},       {0, 1, 320},     {53, 0, 1060},  {54, 0, 1076},
                 {0x7F, 0x7F, 1076}, {0x80, 0, 0},  {0xFF, 0, 0},    {0x10, 0xFF, 0}, {0xFF, 0x01, 300}};
    for (const Case& c : cases) {
        VersionRecord version;
        version.bytes.fill(0xFF);  // hostile text fields never reach the length
        version.bytes[16] = c.count16;
        version.bytes[17] = c.count17;
        EXPECT_EQ(PanelReadLength(version), c.length) << int{c.count16} << " " << int{c.count17};
    }
}

// A label starts each pair of bytes, so a zero at the start of a pair still leaves that pair's
// label with nothing after it. The ninth byte is never shown.
TEST(StatusText, FourLinesOfRawBytesEndingAtTheFirstZero) {
    auto status = [](std::initializer_list<uint8_t> head) {
        ProgrammerStatus s;
        std::copy(head.begin(), head.end(), s.bytes.begin());
        return s;
    };
    struct Case {
        ProgrammerStatus status;
        const char* text;
    } cases[] = {
        {status({}), "系統狀態="},
        {status({'A'}), "系統狀態=A"},
        {status({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'}),
         "系統狀態=AB\n錯誤地址(H)=CD\n錯誤地址(L)=EF\n錯誤資料=GH"},
        {status({'A', 'B', 'C', 0, 'E', 'F'}), "系統狀態=AB\n錯誤地址(H)=C"},
        {status({0xA4, 0x40, 0xFF, 0x01}), "系統狀態=一\n錯誤地址(H)=?\x01\n錯誤地址(L)="},  // a Big5 pair, a byte that is none
    };
    for (const Case& c : cases) EXPECT_EQ(StatusBytesText(c.status), c.text);
}

class TypedRequestTest : public SimLinkTest {};

// A request announcing 16 bytes is logged with its data stage as "[16]", after the request code
// and its value and index.
TEST_F(TypedRequestTest, ADataStageTravelsWithItsRequest) {
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    EXPECT_EQ(SendTypedRequest(ReqSelectPage, 0, 0xE, 0), 1u);
    EXPECT_EQ(SendTypedRequest(ReqCopyToSram, 0x0800, 0x0000, 0x10), 1u);
    EXPECT_EQ(sim.TranscriptText(), (std::vector<std::string>{"43 (0000, 000E)", "48 (0800, 0000) [16]"}));
    EXPECT_TRUE(sim.Violations().empty());
}

// In strict mode every violation goes to the callback. The request must return 0 and be counted
// exactly once.
TEST_F(TypedRequestTest, TheProgrammerRefusesAnAnnouncedDataStageWithoutData) {
    // What the panel would have sent without a data buffer: the simulator, like the driver, refuses it.
    std::vector<std::string> refused;
    sim.SetStrict(true, [&](const std::string& v) { refused.push_back(v); });
    ASSERT_EQ(UsbOpenDevice(ProgrammerProductId), 1u);
    EXPECT_EQ(UsbVendorRequestOut(ReqCopyToSram, 0x0800, 0, 0x10, nullptr), 0u);
    EXPECT_EQ(refused.size(), 1u);
}

}  // namespace
