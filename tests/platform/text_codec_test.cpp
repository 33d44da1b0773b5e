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
}  // namespace
