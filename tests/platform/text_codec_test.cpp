#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace {
struct CodecCase {
    const char* name;
    std::string bytes;
    std::string shown;  // UTF-8
};

TEST(TextCodec, AsciiStaysAndOtherBytesReadAsBig5) {
    const CodecCase cases[] = {
        {"plain ASCII", "IC Information : 3.3V", "IC Information : 3.3V"},
        {"empty", "", ""},
        {"Big5 only", "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},  // two CJK characters
        {"Big5 between ASCII", "A\xA4\xA4 B", "A\xE4\xB8\xAD B"},
        {"lead byte at the end", "AB\xA4", "AB?"},
        {"byte no Big5 pair starts with", "\x80" "A", "?A"},
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayText(c.bytes), c.shown);
    }
}

// 功 (A5 5C), 許 (B3 5C), 也 (A4 5D), 于 (A4 5F) and 弋 (A4 7C): a mark found byte by byte would be
// the second byte of the character; walked character by character it is the mark after it.
TEST(TextCodec, MarksAreFoundAsCharactersOfTheirOwnNeverAsASecondByte) {
    const struct Case {
        const char* what;
        std::string text;
        std::string marks;
        std::size_t from, at;
    } cases[] = {
        {"ASCII separators", "INI\\HYNIX/X.INI", "\\/", 0, 3},
        {"the next one, from past the last", "INI\\HYNIX/X.INI", "\\/", 4, 9},
        {"功 before a separator", "BIGFIVE\\\xA5\x5C-C.INI", "\\/", 8, std::string::npos},
        {"許 then a real separator", "\xB3\x5C\\X.INI", "\\/", 0, 2},
        {"也 in a section header", "\xA4\x5D]", "]", 0, 2},
        {"弋 before a bar", "\xA4\x7C|", "|", 0, 2},
        {"a lead byte before a byte that is no second byte", "\xA4/x", "\\/", 0, 1},
        {"a byte that starts no character", "\x80\\x", "\\/", 0, 1},
        {"a lead byte at the end", "ab\xA4", "\\/]", 0, std::string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindFirstOfInBig5(c.text, c.marks, c.from), c.at);
    }
    EXPECT_EQ(FindInBig5("\xA4\x5FIC_X_IC_Y", "_IC_"), 6u) << "the first \"_\" is the second byte of 于";
    EXPECT_EQ(FindInBig5("HYNIX_IC_HY27", "_IC_"), 5u);
    EXPECT_EQ(FindInBig5("\xA4\x5FIC_", "_IC_"), std::string::npos);
}
}  // namespace
