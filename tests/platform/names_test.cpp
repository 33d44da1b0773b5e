#include "platform/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// 記 is B0 4F and 邕 is B0 6F in Big5: one letter's case apart if the second byte were read as a letter.
const std::string kJi = "\xB0O", kYong = "\xB0o";

TEST(Names, LettersStandingAloneFoldAndBig5CharactersCompareAsTheyAre) {
    const struct Case {
        const char* what;
        std::string a, b;
        int order;  // the sign of a against b
    } cases[] = {
        {"ASCII in another case", "HYNIX", "hynix", 0},
        {"letters compare in lower case", "ST_MICRO", "STX", -1},
        {"case does not decide the order", "atmel", "HYNIX", -1},
        {"a name before a longer one it starts", "HY27", "hy27UA", -1},
        {"a second byte in A-Z is no letter", kJi + "-C", kYong + "-C", -1},
        {"the character decides before the letter after it", kYong + "-C", kJi + "-D", 1},
        {"a letter after a Big5 character stands alone", kJi + "-c", kJi + "-C", 0},
        {"a letter after a whole character stands alone", "\xB0\xB0O", "\xB0\xB0o", 0},
        {"a letter after a byte that starts no character", "\xFFK", "\xFFk", 0},
        {"a lead byte before a byte that is no second byte", "\xB0-K", "\xB0-k", 0},
        {"a Big5 name after every ASCII one", "ZZZ", "\xA4\xA4", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int order = CompareNames(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        EXPECT_EQ(SameName(c.a, c.b), c.order == 0);
        EXPECT_EQ(NameLess(c.a, c.b), c.order < 0);
        EXPECT_EQ(NameLess(c.b, c.a), c.order > 0);
    }
}
}  // namespace
