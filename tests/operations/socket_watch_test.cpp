// The socket watcher's decisions as a table: the hand-over it starts from, the pin-contact results of its
// polls, and what it decides after each; then the mailbox that carries them to the window thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/socket_watch.h"

namespace {

using Code = PinContactCode;

// One letter per poll: '.' nothing, 'e' first empty, 'S' start the pass, 'x' stop.
std::string Decide(const SocketWatch::Start& start, const std::vector<Code>& polls) {
    SocketWatch watch(start);
    std::string out;
    for (Code r : polls) {
        const SocketWatch::Decision d = watch.Poll(r);
        out += d.startPass ? 'S' : d.stop ? 'x' : d.firstEmpty ? 'e' : '.';
        if (d.Ends()) break;  // a watcher runs one pass at most
    }
    return out;
}

TEST(SocketWatch, DecisionTable) {
    constexpr Code in = Code::Contact, out = Code::NoChip, bad = Code::BadContact, dead = Code::LinkFailure;
    struct Case {
        const char* name;
        SocketWatch::Start start;
        std::vector<Code> polls;
        std::string decisions;
    } cases[] = {
        // After the AutoRun button: nothing seen yet, no empty socket seen.
        {"empty at the start arms through the first empty", {false, false, false}, {out, out, in}, "e.S"},
        {"a chip already in at the start waits for it to go", {false, false, false}, {in, in, out, in}, "..eS"},
        {"badly seated neither arms nor starts", {false, false, false}, {in, out, bad, bad, in}, ".e..S"},
        {"a bad chip before the first empty", {false, false, false}, {bad, bad, in}, "..."},
        // After a pass: the chip the pass ran on is still in the socket.
        {"the chip left in starts nothing", {true, true, true}, {in, in, in, in}, "...."},
        {"taken out and put back starts one pass", {true, true, true}, {in, out, in}, "..S"},
        {"taken out, put back badly, then well", {true, true, true}, {in, out, bad, bad, in}, "....S"},
        {"turned round reads as bad contact", {true, true, true}, {out, bad, bad, in}, "...S"},
        // A hand-over without a pass behind it (a failed pass shows the window again).
        {"no pass started: the chip is not taken as seen", {false, true, true}, {in, in}, ".."},
        {"no pass started, then out and in", {false, true, true}, {out, in}, ".."},
        {"empty seen before, chip out then in", {false, false, true}, {in, out, in}, "..S"},
        // A scan that fails ends the watcher at once.
        {"a dead link stops", {true, true, true}, {in, dead, in}, ".x"},
        {"a dead link before anything", {false, false, false}, {dead}, "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decide(c.start, c.polls), c.decisions) << c.name;
}

TEST(SocketWatch, TheFirstEmptyIsRememberedOnlyOnce) {
    SocketWatch watch({false, false, false});
    EXPECT_TRUE(watch.Poll(Code::NoChip).firstEmpty);
    EXPECT_TRUE(watch.FirstEmpty());
    EXPECT_FALSE(watch.Poll(Code::NoChip).firstEmpty);
    EXPECT_FALSE(watch.Armed());  // no chip was seen: only the first empty arms it
    EXPECT_TRUE(watch.Poll(Code::Contact).startPass);
    EXPECT_FALSE(watch.FirstEmpty());
    EXPECT_TRUE(watch.ChipSeen());
}

TEST(SocketWatch, JudgingAReadingUsesTheChipsPins) {
    PinChipSnapshot chip;
    chip.Data_DoNotCare = "000000000000";
    chip.AllPinFlags[0] = chip.AllPinFlags[47] = 1;
    SocketReading reading;
    EXPECT_EQ(JudgeReading(reading, chip), Code::NoChip);
    reading.status.bytes[2] = 0x01;
    EXPECT_EQ(JudgeReading(reading, chip), Code::BadContact);  // pin 48 is open
    reading.status.bytes[7] = 0x80;
    EXPECT_EQ(JudgeReading(reading, chip), Code::Contact);
    reading.failure = SocketReading::Failure::ScanRun;
    EXPECT_EQ(JudgeReading(reading, chip), Code::LinkFailure);
}

TEST(SocketMailbox, WakesOnceAndKeepsTheLatestReadingAndEveryDecision) {
    SocketMailbox box;
    SocketReading first, second;
    second.status.bytes[2] = 1;
    SocketWatch::Decision nothing, firstEmpty, start;
    firstEmpty.firstEmpty = true;
    start.startPass = true;
    EXPECT_TRUE(box.Put(first, firstEmpty));   // empty box: wake the window
    EXPECT_FALSE(box.Put(second, nothing));    // not taken yet: one wake is enough
    EXPECT_FALSE(box.Put(std::nullopt, start));
    SocketMailbox::Letter letter = box.Take();
    ASSERT_TRUE(letter.reading);
    EXPECT_EQ(*letter.reading, second);
    EXPECT_TRUE(letter.firstEmpty);
    EXPECT_TRUE(letter.startPass);
    EXPECT_FALSE(letter.stop);
    letter = box.Take();
    EXPECT_FALSE(letter.reading);
    EXPECT_FALSE(letter.startPass);
    EXPECT_TRUE(box.Put(std::nullopt, nothing));  // taken: the next put wakes again
}

}  // namespace
