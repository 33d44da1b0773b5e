/*
 * Covers the helpers behind hex input fields: key and text filters, byte/word address conversion,
 * value checks that show messages, and range fillers driven by chip geometry or a load history
 * ini. ScopedMessages collects the messages the helpers show, so each test checks the exact text
 * and caption along with the return value. File helpers are checked with real files in a TempDir,
 * including missing ones.
 */
#include "buffer/input_filters.h"

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "temp_dir.h"

namespace {

TEST(InputFilters, KeysAndTextsKeepOnlyHexDigits) {
    // A result of 0 rejects the key, lower-case 'c' comes back as 'C', and backspace (8) passes
    // through.
    const std::pair<char, char> keys[] = {{'g', 0}, {'-', 0}, {' ', 0}, {'x', 0}, {'c', 'C'}, {'F', 'F'}, {'7', '7'}, {8, 8}};
    for (const auto& [key, result] : keys) EXPECT_EQ(FilterHexKey(key), result) << key;
    // The text is cut at the first non-hex character, so "12G4" keeps "12". A text of only hex
    // digits gives nullopt, even in lower case.
    EXPECT_EQ(FilterHexEdit("12G4"), "12");
    EXPECT_EQ(FilterHexEdit("x"), "");
    EXPECT_EQ(FilterHexEdit("12ab"), std::nullopt);
    // Twelve characters are cut to ten, the kAddressDigits width.
    EXPECT_EQ(LimitEditText("123456789ABC", kAddressDigits), "123456789A");
    EXPECT_EQ(LimitEditText("12", kAddressDigits), "12");
}

TEST(InputFilters, AddressTextsConvert) {
    // Halving rounds down (3 → 1), and doubling may grow past ten digits (FFFFFFFFFF →
    // 1FFFFFFFFFE).
    EXPECT_EQ(ByteToWordAddress("0000000003"), "0000000001");
    EXPECT_EQ(WordToByteAddress("0000000003"), "0000000006");
    EXPECT_EQ(WordToByteAddress("FFFFFFFFFF"), "1FFFFFFFFFE");
    EXPECT_EQ(ByteToWordAddress(""), std::nullopt);
    // 0x100 + (0x1F − 0x10) = 0x10F, padded to ten digits; equal second and third values give no
    // result.
    EXPECT_EQ(CalcDestEndAddress("100", "10", "1F"), "000000010F");
    EXPECT_EQ(CalcDestEndAddress("100", "10", "10"), std::nullopt);
    EXPECT_EQ(CalcDestEndAddress("", "10", "1F"), std::nullopt);
}

TEST(InputFilters, ValueChecksReportInputErrors) {
    struct Case {
        const char* what;
        int result;
        // The lambdas let each row pass the shared value through or ignore it.
        int (*check)(uint64_t&);
        std::string caption;  // empty: no message
    };
    // 0x100000000 exceeds 0xFFFFFFFF, and 17 digits overflow 64 bits, so both fail. A last
    // argument of 0 fails without a message. An order holds only when the first value is greater,
    // compared as unsigned. The two error captions differ only in case.
    const Case cases[] = {
        {"ten digits count in full", 0, [](uint64_t& v) { return CheckHexBelow("100000000", 0xFFFFFFFF, 1, v); }, "ERROR"},
        {"saturated below any limit", 0, [](uint64_t& v) { return CheckHexBelow("1FFFFFFFFFFFFFFFF", UINT64_MAX, 1, v); }, "ERROR"},
        {"below", 1, [](uint64_t& v) { return CheckHexBelow("FF", 0x100, 1, v); }, ""},
        {"silent", 0, [](uint64_t& v) { return CheckHexBelow("100", 0x100, 0, v); }, ""},
        {"order compared unsigned", 1, [](uint64_t&) { return CheckHexOrder("80000000", "1", 1); }, ""},
        {"order past 4 GiB", 1, [](uint64_t&) { return CheckHexOrder("100000000", "FFFFFFFF", 1); }, ""},
        {"equal is no order", 0, [](uint64_t&) { return CheckHexOrder("5", "5", 1); }, "Error"},
    };
    for (const auto& c : cases) {
        ScopedMessages messages;
        // A value of 7 shows whether a failing check wrote to it.
        uint64_t value = 7;
        EXPECT_EQ(c.check(value), c.result) << c.what;
        if (c.caption.empty()) {
            EXPECT_TRUE(messages.shown.empty()) << c.what;
        } else {
            ASSERT_EQ(messages.shown.size(), 1u) << c.what;
            EXPECT_EQ(messages.shown[0].text, "Input Value Error !");
            EXPECT_EQ(messages.shown[0].caption, c.caption);
            EXPECT_EQ(value, 7u) << "unchanged on failure";
        }
    }
    uint64_t value = 0;
    // Returns 0 here and sets a value past 32 bits.
    EXPECT_EQ(HexTextToValue("123456789", value), 0);
    EXPECT_EQ(value, 0x123456789u);
}

TEST(InputFilters, RangeFillersCoverBlocksOrTheChosenFile) {
    const ChipGeometry chip = MakeGeometry(2048, 32, 1, true);  // 67584-byte blocks
    // The end 0x20FFF is 2 × 67584 − 1. The word end 0x107FF is half of 0x21000, less 1.
    const auto max = FillAddressRange(chip, "Max", "7", "2");
    ASSERT_TRUE(max);
    EXPECT_EQ(max->byteStart, "0000000000");
    EXPECT_EQ(max->byteEnd, "0000020FFF");
    EXPECT_EQ(max->wordEnd, "00000107FF");
    // IC with "1" ends at 0x107FF, one 67584-byte block less one.
    EXPECT_EQ(FillAddressRange(chip, "IC", "1", "2")->byteEnd, "00000107FF");
    EXPECT_EQ(FillAddressRange(chip, "Max", "7", "0"), std::nullopt) << "no valid blocks, no range";
    {
        ScopedMessages messages;
        // An empty count shows the invalid integer message and gives no range.
        EXPECT_EQ(FillAddressRange(chip, "IC", "", "2"), std::nullopt);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "'' is not a valid integer value");
    }

    TempDir dir;
    const auto ini = dir / "History_1.ini";
    WriteText(dir / "five.bin", "12345");
    WriteText(ini, "[LoadDlg]\r\nName=" + (dir / "five.bin").string() + "\r\n");
    const auto file = CheckSourceFileChosen(ini);
    ASSERT_TRUE(file);
    // A 5-byte file gives byte end 4, and word end 5 / 2 − 1 = 1.
    EXPECT_EQ(file->byteEnd, "0000000004");
    EXPECT_EQ(file->wordEnd, "0000000001");
    ScopedMessages messages;
    EXPECT_EQ(CheckSourceFileChosen(dir / "none.ini"), std::nullopt);
    ASSERT_EQ(messages.shown.size(), 1u);
    // A missing ini shows the no-file message.
    EXPECT_EQ(messages.shown[0].text, "No File Selected!!");
}

TEST(InputFilters, FileRoutines) {
    TempDir dir;
    WriteText(dir / "five.bin", "12345");
    const std::string five = (dir / "five.bin").string();
    EXPECT_EQ(GetFileLength(five), 5);
    EXPECT_EQ(GetFileLength((dir / "none").string()), -1);
    EXPECT_EQ(ShowFileEndAddress(five).end, "0000000004");
    EXPECT_EQ(ShowFileEndAddress(five).start, "0000000000");
    EXPECT_EQ(ShowFileEndAddress((dir / "none").string()).end, "");
    ScopedMessages messages;
    // An empty name returns 0 silently; a missing file returns 0 and shows a message with a
    // trailing space.
    EXPECT_EQ(CheckFileExists("", 1), 0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(CheckFileExists(five, 1), 1);
    EXPECT_EQ(CheckFileExists((dir / "none").string(), 1), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Not Found File ! ");
    WriteText(dir / "h.ini", "[LoadDlg]\r\nOK=1\r\n");
    // OK=1 is read from the named section; another section gives 0.
    EXPECT_EQ(ReadIniOkFlag(dir / "h.ini", "LoadDlg"), 1);
    EXPECT_EQ(ReadIniOkFlag(dir / "h.ini", "Other"), 0);
}

}  // namespace
