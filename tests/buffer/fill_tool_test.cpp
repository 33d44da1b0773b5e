/*
 * Tests for FillData, which writes a pattern over an inclusive byte range of a chunked image and
 * rebuilds the spare area of each page it touches. The random test drives many fill requests
 * against a ModelImage and checks every byte with ExpectFilled. ExpectFilled recomputes the spare
 * with the same GenerateSpareEcc call that SpareOf hands to FillData. Further tests check that
 * random data depends only on the seed, check exact pattern bytes, and check that out-of-range
 * requests are refused with the files unchanged.
 */
#include "buffer/fill_tool.h"

#include <gtest/gtest.h>

#include "operations/spare_ecc.h"
#include "tool_fixture.h"

namespace {

constexpr SparePolicy kPolicy512{5, 6, 0xFF};
constexpr SparePolicy kPolicy2048{0, 8, 0xFF};

// Builds the spare of one page from that page's data. ExpectFilled makes the same call, so the
// check matches whatever ECC this produces.
PageSpareBuilder SpareOf(const SparePolicy& policy) {
    return [policy](std::span<const uint8_t> data, std::span<uint8_t> spare) {
        GenerateSpareEcc(data.data(), int32_t(data.size()), 1, spare.data(), policy);
    };
}

// The geometry's blocks, three per file, four files.
ChunkLayout SmallLayout(const ChipGeometry& g) { return {g.BlockBytes(), 3, 4}; }

// Data and spare sizes of one page. Stride is the number of image bytes each page takes. With
// spare 0 every byte is data, so the spare checks never run.
struct Shape {
    uint64_t data, spare;
    uint64_t Stride() const { return data + spare; }
};

// Checks the filled image against the one before: data bytes in the range carry the pattern (any byte
// for random data), the spare of every touched page is 0xFF with the ECC and mark of the page's data,
// and every other byte is as it was.
void ExpectFilled(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, const ChunkLayout& layout,
                  const Shape& shape, const FillRequest& r, const SparePolicy& policy) {
    // The pattern index counts data bytes only, from the start of each block. For example, with
    // 512 + 16 byte pages, block offset 530 is page 1, byte 2, so data index 514.
    const uint64_t block = layout.blockBytes, stride = shape.Stride();
    for (uint64_t a = 0; a < after.size(); ++a) {
        const uint64_t offset = a % block, page = offset / stride, inPage = offset % stride;
        const bool inRange = a >= r.range.start && a <= r.range.end;
        if (inPage < shape.data) {
            if (!inRange) {
                ASSERT_EQ(after[a], before[a]) << "data outside the range changed at " << a;
            } else if (r.pattern != FillPattern::Random) {
                ASSERT_EQ(after[a], PatternByte(r.pattern, r.userValue, page * shape.data + inPage)) << a;
            }
            continue;
        }
        const uint64_t pageStart = a - inPage;
        // A page is touched when its last byte is at or after the range start and its first byte
        // is at or before the range end. That includes a range that covers only part of the spare.
        const bool touched = pageStart + stride - 1 >= r.range.start && pageStart <= r.range.end;
        if (!touched) {
            ASSERT_EQ(after[a], before[a]) << "spare of an untouched page changed at " << a;
        } else if (inPage == shape.data) {  // the page's whole spare, once
            std::vector<uint8_t> expected(shape.spare, 0xFF);
            GenerateSpareEcc(after.data() + pageStart, int32_t(shape.data), 1, expected.data(), policy);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), after.begin() + long(a)))
                << "spare of the page at " << pageStart << " is not the ECC of its data";
        }
    }
}

// A fixed seed makes any failing step repeat on the next run. Each step starts from the image the
// previous step left.
TEST(FillTool, RewritesOnlyItsRangeAndTheSpareOfTheTouchedPages) {
    struct Chip {
        const char* what;
        ChipGeometry geometry;
        SparePolicy policy;
        Shape shape;
    };
    const Chip chips[] = {
        {"512-byte pages with spare", MakeGeometry(512, 4, 1, true), kPolicy512, {512, 16}},
        {"2048-byte pages with spare", MakeGeometry(2048, 2, 1, true), kPolicy2048, {2048, 64}},
        {"no spare", MakeGeometry(512, 4, 1, false), kPolicy512, {2048, 0}},
    };
    for (const Chip& chip : chips) {
        SCOPED_TRACE(chip.what);
        TempDir dir;
        std::mt19937 rng(31337);
        const ChunkLayout layout = SmallLayout(chip.geometry);
        ModelImage image(dir / "temp", layout, rng);
        for (int step = 0; step < 40; ++step) {
            FillRequest r;
            r.pattern = FillPattern(rng() % 7);
            r.userValue = static_cast<uint16_t>(rng());
            r.seed = rng();
            r.range.start = rng() % layout.ImageLimit();
            // Short ranges inside a page, long ones over several blocks and files.
            const uint64_t span = rng() % 2 ? rng() % 40 : rng() % (4 * layout.blockBytes);
            r.range.end = std::min(layout.ImageLimit() - 1, r.range.start + span);
            SCOPED_TRACE("pattern " + std::to_string(int(r.pattern)) + " range " + std::to_string(r.range.start) +
                         ".." + std::to_string(r.range.end));
            const std::vector<uint8_t> before = image.Read();
            ASSERT_TRUE(FillData(image.series, chip.geometry, r, SpareOf(chip.policy)));
            const std::vector<uint8_t> after = image.Read();
            ASSERT_EQ(after.size(), before.size());
            ExpectFilled(before, after, layout, chip.shape, r, chip.policy);
            // An ASSERT inside ExpectFilled returns only from that helper, so the test checks
            // HasFatalFailure to stop here.
            if (HasFatalFailure()) return;
        }
    }
}

// The same seed must give the same bytes and a different seed different bytes. Reading 9001 bytes
// covers the inclusive range end at 9000.
TEST(FillTool, RandomDataFollowsTheSeed) {
    const ChipGeometry geometry = MakeGeometry(512, 4, 1, true);
    const auto fill = [&](uint64_t seed) {
        TempDir dir;
        ChunkSeries image(dir / "temp", kImagePrefix, SmallLayout(geometry));
        FillRequest r{FillPattern::Random, 0, {100, 9000}, seed, 0};
        EXPECT_TRUE(FillData(image, geometry, r, SpareOf(kPolicy512)));
        std::vector<uint8_t> bytes(9001);
        EXPECT_TRUE(image.Read(0, bytes));
        return bytes;
    };
    EXPECT_EQ(fill(5), fill(5));
    EXPECT_NE(fill(5), fill(6));
}

TEST(FillTool, ThePartsPatternsAndRanges) {
    TempDir dir;
    const ChipGeometry geometry = MakeGeometry(512, 32, 1, false);  // 16384-byte blocks
    // With three 16384-byte blocks per file, file 1 starts at 0xC000. The 0x77 bytes written there
    // show whether a fill reaches past its range into the next file.
    ChunkSeries image(dir / "temp", kImagePrefix, {16384, 3, 4});
    const std::vector<uint8_t> second(100, 0x77);
    WriteAll(image.FilePath(1), second);
    const auto read = [&](uint64_t at, std::size_t n) {
        std::vector<uint8_t> bytes(n);
        EXPECT_TRUE(image.Read(at, bytes));
        return bytes;
    };
    const auto fill = [&](FillPattern pattern, uint16_t value, uint64_t start, uint64_t end) {
        ASSERT_TRUE(FillData(image, geometry, {pattern, value, {start, end}, 0, 0}, SpareOf(kPolicy512)));
    };
    // "All Bit 0" over 0..FF: only those bytes change; the next chunk file is not touched.
    fill(FillPattern::AllBit0, 0, 0, 0xFF);
    // Byte 0x100 lies outside the range and reads 0xFF because it was never written.
    EXPECT_EQ(read(0, 0x101), [] { std::vector<uint8_t> v(0x101, 0); v[0x100] = 0xFF; return v; }());
    EXPECT_EQ(ReadAll(image.FilePath(1)), second);
    // 4100..80FF: block 1 from 4100 and block 2 up to 80FF, each counting its data from 0.
    fill(FillPattern::SequentialByte, 0, 0x4100, 0x80FF);
    // 0x4100 is offset 0x100 in block 1, so it gets 0x00, while 0x40FF before the range stays
    // 0xFF. 0x8000 starts block 2, where the count restarts at 0x00. 0x8100 is past the range and
    // stays 0xFF.
    EXPECT_EQ(read(0x40FF, 3), (std::vector<uint8_t>{0xFF, 0x00, 0x01}));
    EXPECT_EQ(read(0x7FFF, 3), (std::vector<uint8_t>{0xFF, 0x00, 0x01}));
    EXPECT_EQ(read(0x80FF, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    fill(FillPattern::UserWord, 0x0012, 0, 5);
    EXPECT_EQ(read(0, 6), (std::vector<uint8_t>{0x12, 0x00, 0x12, 0x00, 0x12, 0x00}));
    fill(FillPattern::SequentialWord, 0, 0x4000, 0x4205);
    EXPECT_EQ(read(0x4000, 6), (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00, 0x02, 0x00}));
    // 0x4200 is block offset 0x200, which makes it word 0x100, stored as 00 01.
    EXPECT_EQ(read(0x4200, 2), (std::vector<uint8_t>{0x00, 0x01}));  // word 0x100, low byte first
}

TEST(FillTool, ARangeBeyondTheChipOrTheFilesIsRefusedUntouched) {
    TempDir dir;
    const ChipGeometry geometry = MakeGeometry(512, 4, 1, true);
    std::mt19937 rng(3);
    ModelImage image(dir / "temp", SmallLayout(geometry), rng);
    const auto before = Snapshot(dir / "temp");
    const uint64_t limit = image.series.Layout().ImageLimit();
    // A range whose end equals ImageLimit asks for one byte past the image. Both calls are
    // refused, and the snapshot shows no file changed.
    EXPECT_FALSE(FillData(image.series, geometry, {FillPattern::AllBit0, 0, {0, 5000}, 0, 4000}, SpareOf(kPolicy512)));
    EXPECT_FALSE(FillData(image.series, geometry, {FillPattern::AllBit0, 0, {limit - 2, limit}, 0, 0}, SpareOf(kPolicy512)));
    EXPECT_EQ(Snapshot(dir / "temp"), before);
}

}  // namespace
