// The saved AutoRun step text: built at exit, applied at the next start.
#include "ui/process_mode.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessMode, BuildsPiecesInFixedOrder) {
    struct Case {
        StepBoxes boxes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{true, false, true, true, false, false}, "+E+P+V"},
        {{true, true, true, true, true, true}, "+E+C+P+V+S+T"},
        {{false, false, false, false, true, false}, "+S"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildProcessMode(c.boxes), c.text);
}

TEST(ProcessMode, AppliesSavedTextOverTheCurrentBoxes) {
    const StepBoxes all{true, true, true, true, true, true};
    struct Case {
        const char* text;
        StepBoxes expected;
    } cases[] = {
        {"0", all},                                                 // the default leaves every box
        {"E", all},                                                 // one character alters nothing
        {"", all},
        {"+E", {true, false, false, false, false, true}},           // the extra box is never touched
        {"+E+S", {true, false, false, false, true, true}},
        {"EC", {false, true, false, false, false, true}},           // the first character never counts
        {"+e+X+T", {false, false, false, false, false, true}},      // letters are case-sensitive
        {"+T+T+T+T+T+T+T+V", {false, false, false, false, false, true}},  // past 15 characters nothing counts
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyProcessMode(c.text, all), c.expected) << c.text;
}

TEST(ProcessMode, RoundTripsEveryCombinationOfTheFiveSteps) {
    for (int bits = 0; bits < 32; ++bits) {
        const StepBoxes boxes{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0, false};
        const std::string text = BuildProcessMode(boxes);
        // A text of one character cannot occur, so every saved selection comes back; none saved unticks nothing.
        const StepBoxes ticked{true, true, true, true, true, false};
        const StepBoxes back = ApplyProcessMode(text, ticked);
        EXPECT_EQ(back, bits == 0 ? ticked : boxes) << text;
    }
}

}  // namespace
