#include "buffer/block_tool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tool_fixture.h"

namespace {

// Seven-byte blocks, three per file, six files: every range crosses blocks and files.
constexpr ChunkLayout kSmall{7, 3, 6};

const char* Name(BlockAction action) {
    switch (action) {
    case BlockAction::Copy: return "Copy";
    case BlockAction::Move: return "Move";
    case BlockAction::Swap: return "Swap";
    }
    return "";
}

// What the tool must leave: memmove for Copy, then the fill of the source outside the destination for
// Move, the two ranges traded for Swap. False when the request must be refused.
bool Expected(std::vector<uint8_t>& bytes, const BlockRequest& r) {
    const uint64_t limit = bytes.size();
    const ToolRange dest = r.Destination();
    const uint64_t length = r.source.Length();
    if (r.source.end >= limit || dest.end >= limit) return false;
    if (r.chipBytes != 0 && (r.source.end >= r.chipBytes || dest.end >= r.chipBytes)) return false;
    if (r.action == BlockAction::Swap) {
        if (RangesOverlap(r.source, dest)) return false;
        std::swap_ranges(bytes.begin() + long(r.source.start), bytes.begin() + long(r.source.end + 1),
                         bytes.begin() + long(dest.start));
        return true;
    }
    const std::vector<uint8_t> old = bytes;
    std::memmove(bytes.data() + dest.start, old.data() + r.source.start, length);
    if (r.action == BlockAction::Move) {
        for (uint64_t a = r.source.start; a <= r.source.end; ++a)
            if (a < dest.start || a > dest.end) bytes[a] = r.moveFill;
    }
    return true;
}

TEST(BlockTool, CopyMoveAndSwapMatchMemmoveOverRandomRanges) {
    TempDir dir;
    std::mt19937 rng(20240614);
    ModelImage image(dir / "temp", kSmall, rng);
    const uint64_t limit = kSmall.ImageLimit();
    int refused = 0, done = 0;
    for (int step = 0; step < 600; ++step) {
        BlockRequest r;
        r.action = BlockAction(rng() % 3);
        r.source.start = rng() % limit;
        // Short ranges overlap their destination often; some pass the last file.
        r.source.end = r.source.start + rng() % (rng() % 2 ? 12 : 60);
        r.dest = r.source.start + rng() % 40 - std::min<uint64_t>(r.source.start, 20);
        r.moveFill = static_cast<uint8_t>(rng());
        r.chipBytes = rng() % 5 == 0 ? rng() % limit + 1 : 0;
        SCOPED_TRACE(std::string(Name(r.action)) + " " + std::to_string(r.source.start) + ".." +
                     std::to_string(r.source.end) + " to " + std::to_string(r.dest) + " chip " +
                     std::to_string(r.chipBytes));
        const auto before = Snapshot(dir / "temp");
        const bool accepted = Expected(image.bytes, r);
        const IoResult result = BlockProcess(image.series, r);
        ASSERT_EQ(bool(result), accepted) << result.message;
        if (accepted) {
            ++done;
            ASSERT_EQ(image.Read(), image.bytes);
        } else {
            ++refused;
            ASSERT_EQ(Snapshot(dir / "temp"), before) << "a refused request wrote: " << result.message;
        }
    }
    EXPECT_GT(done, 300);
    EXPECT_GT(refused, 30);
}

// Ranges of several copy pieces, overlapping up and down, through files of 4 MiB.
TEST(BlockTool, LongOverlappingMovesGoInTheSafeDirection) {
    TempDir dir;
    std::mt19937 rng(7);
    constexpr ChunkLayout kLarge{0x10000, 64, 6};
    ModelImage image(dir / "temp", kLarge, rng);
    const uint64_t length = (9u << 20) + 12345;
    const struct {
        BlockAction action;
        uint64_t start, dest;
    } cases[] = {
        {BlockAction::Copy, 0x100003, 0x100003 + (1u << 20) + 3},  // up by a little over a piece
        {BlockAction::Copy, 0x10, 0x10 + (5u << 20)},              // up by more than half the length
        {BlockAction::Copy, 0x700001, 0x700001 - 5},               // down by a few bytes
        {BlockAction::Move, 0x200000, 0x200000 + 100},
        {BlockAction::Swap, 0x10, 0x10 + length + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.action));
        BlockRequest r{c.action, {c.start, c.start + length - 1}, c.dest, 0x00, 0};
        ASSERT_TRUE(Expected(image.bytes, r));
        ASSERT_TRUE(BlockProcess(image.series, r));
        ASSERT_TRUE(image.Read() == image.bytes);
    }
}

TEST(BlockTool, RefusalsLeaveEveryFileAsItWas) {
    TempDir dir;
    std::mt19937 rng(99);
    ModelImage image(dir / "temp", kSmall, rng);
    image.series.RemoveFiles();
    WriteAll(image.series.FilePath(0), std::vector<uint8_t>(kSmall.FileBytes(), 0x11));  // file 1 missing
    const auto noRoom = [](const std::filesystem::path&) { return std::optional<uint64_t>(100); };
    const uint64_t limit = kSmall.ImageLimit();
    const struct {
        const char* what;
        BlockRequest request;
        const char* message;  // its beginning
    } cases[] = {
        {"destination passes the last file", {BlockAction::Copy, {0, 9}, limit - 5, 0xFF, 0}, "The image would need"},
        {"source passes the last file", {BlockAction::Move, {limit - 3, limit + 2}, 0, 0xFF, 0}, "The image would need"},
        {"swap inside the other range", {BlockAction::Swap, {10, 20}, 5, 0xFF, 0}, "Range Error!!"},
        {"swap overlapping from below", {BlockAction::Swap, {10, 12}, 8, 0xFF, 0}, "Range Error!!"},
        {"destination past the chip", {BlockAction::Swap, {0, 9}, 30, 0xFF, 35}, "The range ends at 0000000027"},
        {"no room for the new file", {BlockAction::Copy, {0, 9}, kSmall.FileBytes() + 3, 0xFF, 0}, "Not enough disk space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Snapshot(dir / "temp");
        const IoResult r = BlockProcess(image.series, c.request, NoProgress(), noRoom);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << r.message;
        EXPECT_EQ(Snapshot(dir / "temp"), before);
    }
    // Inside files that are already whole, the disk needs no room at all.
    EXPECT_TRUE(BlockProcess(image.series, {BlockAction::Swap, {0, 4}, 10, 0xFF, 0}, NoProgress(), noRoom));
}

TEST(BlockTool, ThePartsCopyAndSwapExamples) {
    TempDir dir;
    constexpr ChunkLayout layout{16384, 65536, 1024};
    ChunkSeries image(dir / "temp", kImagePrefix, layout);
    std::vector<uint8_t> old(0x200);
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_TRUE(image.Write(0, old));
    // Copy 0..FF to 80: 80..17F hold the old 0..FF, whatever the overlap.
    ASSERT_TRUE(BlockProcess(image, {BlockAction::Copy, {0, 0xFF}, 0x80, 0xFF, 0}));
    std::vector<uint8_t> got(0x100);
    ASSERT_TRUE(image.Read(0x80, got));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), old.begin()));
    // Swap 0..FF with 100..1FF.
    ASSERT_TRUE(image.Write(0, old));
    ASSERT_TRUE(BlockProcess(image, {BlockAction::Swap, {0, 0xFF}, 0x100, 0xFF, 0}));
    std::vector<uint8_t> all(0x200);
    ASSERT_TRUE(image.Read(0, all));
    EXPECT_TRUE(std::equal(all.begin(), all.begin() + 0x100, old.begin() + 0x100));
    EXPECT_TRUE(std::equal(all.begin() + 0x100, all.end(), old.begin()));
    // Move with fill 00: the destination takes the source, the source outside it reads 00.
    ASSERT_TRUE(image.Write(0, old));
    ASSERT_TRUE(BlockProcess(image, {BlockAction::Move, {0, 0xFF}, 0x80, 0x00, 0}));
    ASSERT_TRUE(image.Read(0, all));
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + 0x80), std::vector<uint8_t>(0x80, 0x00));
    EXPECT_TRUE(std::equal(all.begin() + 0x80, all.begin() + 0x180, old.begin()));
}

}  // namespace
