/*
 * Runs one table through three parsers: ParseIntText returns an optional, LenientInt returns a
 * default instead (0 unless one is given), and StrictInt throws IntConversionError quoting the
 * text. A second test shows callers narrowing StrictInt's 32-bit result by a cast that keeps the
 * low bits.
 */
#include "platform/int_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {
struct IntCase {
    const char* text;
    std::optional<int32_t> value;  // nothing: the text does not convert
};

// Decimal must fit a signed 32-bit int, while hexadecimal may fill all 32 bits and wraps:
// 0xFFFFFFFF reads as -1.
const IntCase kCases[] = {
    {"0", 0},
    {"123", 123},
    {"   42", 42},              // leading blanks
    {"-17", -17},
    {"+17", 17},
    {"$1F", 0x1F},
    {"x1f", 0x1F},
    {"X10", 0x10},
    {"0x00AD", 0xAD},
    {"0XFFFF", 0xFFFF},
    {"-0x10", -16},
    {"0xFFFFFFFF", -1},          // hexadecimal may use all 32 bits
    {"2147483647", INT_MAX},
    {"-2147483648", INT_MIN},
    {"2147483648", std::nullopt},  // decimal beyond the signed range
    {"0x100000000", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {"0x", std::nullopt},
    {"$", std::nullopt},
    {"12 ", std::nullopt},        // trailing blanks are not accepted
    {"3.3", std::nullopt},
    {"00AD", std::nullopt},       // hexadecimal digits need their prefix
    {"0x1G", std::nullopt},
    {"h10", std::nullopt},
    {"None", std::nullopt},
};

TEST(IntText, StrictAndLenientFollowOneSyntax) {
    for (const IntCase& c : kCases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        EXPECT_EQ(ParseIntText(c.text), c.value);
        // Both "0" and refused text such as "None" give 0 here; only ParseIntText tells them
        // apart.
        EXPECT_EQ(LenientInt(c.text), c.value.value_or(0));
        EXPECT_EQ(LenientInt(c.text, 77), c.value.value_or(77));
        if (c.value) {
            EXPECT_EQ(StrictInt(c.text), *c.value);
        } else {
            try {
                StrictInt(c.text);
                // Reached only if StrictInt returned instead of throwing.
                ADD_FAILURE() << "no error";
            } catch (const IntConversionError& e) {
                EXPECT_EQ(std::string(e.what()), std::string("'") + c.text + "' is not a valid integer value");
            }
        }
    }
}

TEST(IntText, CallersCutToTheirFieldWidthKeepingLowBits) {
    // 0x12345 cast to uint16_t keeps 0x2345, and 70000 becomes 4464.
    EXPECT_EQ(static_cast<uint16_t>(StrictInt("0x12345")), 0x2345);
    EXPECT_EQ(static_cast<uint8_t>(StrictInt("-1")), 0xFF);
    EXPECT_EQ(static_cast<uint16_t>(StrictInt("70000")), 70000 - 65536);
}
}  // namespace
