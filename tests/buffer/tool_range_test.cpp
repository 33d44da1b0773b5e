/*
 * Tests CheckToolRange and GrowthOfWrites against small chunk layouts, then the range sum tool.
 * Each test works on a fresh TempDir holding hand-written chunk files, some missing and one
 * unreadable.
 */
#include "buffer/tool_range.h"

#include <gtest/gtest.h>

#include "buffer/sum_tool.h"
#include "tool_fixture.h"

namespace {

TEST(ToolRange, ARangeMayEndAtTheChipsLastByteButNotPastIt) {
    TempDir dir;
    // The image holds 16 x 4 x 2 = 128 bytes, so addresses 0..127 lie inside its files.
    const ChunkSeries image(dir / "temp", kImagePrefix, {16, 4, 2});
    // The third argument is the chip size. With 100 bytes the last address is 99 (0x63), so an end
    // of 99 passes, and an end of 100 (0x64) is refused with that message.
    EXPECT_TRUE(CheckToolRange(image, {0, 99}, 100));
    EXPECT_EQ(CheckToolRange(image, {0, 100}, 100).message,
              "The range ends at 0000000064, past the chip's last address 0000000063 !");
    // With a chip size of 0 the image's 128 bytes are the bound that remains.
    EXPECT_TRUE(CheckToolRange(image, {0, 127}, 0));
    EXPECT_FALSE(CheckToolRange(image, {0, 128}, 0));  // past the last file
}

TEST(ToolRange, GrowthCountsOnlyWhatTheFilesDoNotHoldYet) {
    TempDir dir;
    const ChunkSeries image(dir / "temp", kImagePrefix, {16, 4, 8});  // 64-byte files
    WriteAll(image.FilePath(0), std::vector<uint8_t>(64, 1));
    WriteAll(image.FilePath(1), std::vector<uint8_t>(10, 1));
    const ToolRange inside[] = {{0, 63}};
    EXPECT_EQ(GrowthOfWrites(image, inside), 0u);
    // Files hold 64 bytes. {60,80} touches files 0 and 1. {70,133} ends in file 2 at offset 5, so
    // 6 bytes. {200,200} is file 3 at offset 8, so 9 bytes.
    const ToolRange writes[] = {{60, 80}, {70, 69 + 64}, {200, 200}};
    // Each file that grows adds this fixed 64 KiB, three times here for files 1, 2 and 3.
    const uint64_t slack = 64u << 10;
    // File 1 grows from 10 to 64 bytes (both writes counted once), files 2 and 3 from nothing to 6 and 9.
    EXPECT_EQ(GrowthOfWrites(image, writes), (64 - 10) + 6 + 9 + 3 * slack);
}

TEST(SumTool, ReadsOnlyItsRange) {
    TempDir dir;
    const ChunkSeries image(dir / "temp", kImagePrefix, {16, 4, 8});
    WriteAll(image.FilePath(0), {1, 2, 3, 4});
    std::filesystem::create_directory(image.FilePath(1));  // a chunk file that cannot be read
    uint64_t sum = 0;
    ASSERT_TRUE(GetRangeSum(image, {0, 3}, sum));
    // 1 + 2 + 3 + 4 = 10, shown in eight hex digits.
    EXPECT_EQ(SumText(sum), "0000000A");
    // 130..385 is 256 bytes in files that do not exist. They read as 0xFF, so the sum is 256 x 255
    // = 0xFF00.
    ASSERT_TRUE(GetRangeSum(image, {130, 130 + 255}, sum));  // in missing files
    EXPECT_EQ(SumText(sum), "0000FF00");
    // 60..70 crosses from file 0 into file 1, the folder, so the sum fails and its message names
    // that file.
    const IoResult r = GetRangeSum(image, {60, 70}, sum);
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find("temp1.bin"), std::string::npos) << r.message;
    const ChunkSeries big(dir / "temp", kImagePrefix, {0x10000, 0x4000, 1024});
    // 32 MiB of erased bytes sum to (32 << 20) x 255 = 0x1FE000000, more than 32 bits. SumText
    // shows only the low eight hex digits.
    ASSERT_TRUE(GetRangeSum(big, {0x80000000, 0x80000000 + (32u << 20) - 1}, sum));
    EXPECT_EQ(sum, 0x1FE000000u);
    EXPECT_EQ(SumText(sum), "FE000000");
}

}  // namespace
