/*
 * Checks the data buffer store: its default of 8192 erased 0xFF bytes, resizing it to one block of
 * a chip geometry, filling it, writing bytes and words through the scrolled view, and reading a
 * chip's size from its record. Each case builds its own store, so no state carries between tests.
 */
#include "buffer/data_buffer.h"

#include <gtest/gtest.h>

#include "chiplib/chip_record.h"

namespace {

TEST(DataBufferStore, StartsAsOneEightKilobyteBlockOfErasedBytes) {
    DataBufferStore store;
    EXPECT_EQ(store.GetBufferSize(), 8192u);
    EXPECT_TRUE(std::all_of(store.Bytes().begin(), store.Bytes().end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(store.GetSumValue(), 0u);
}

// A block is page bytes times pages times bytes per word, and spare data adds 64 bytes per
// 2048-byte page or 16 per 512-byte page: 64 x (2048 + 64) = 135168, twice that for 2-byte words.
// A zero geometry falls back to 0x10000 bytes.
TEST(DataBufferStore, SizedForTheChipHoldsOneErasedBlock) {
    struct Case {
        uint64_t page, pages, bytesPerWord;
        bool spare;
        uint32_t size;
    };
    const Case cases[] = {
        {2048, 64, 1, false, 131072}, {2048, 64, 1, true, 135168}, {512, 32, 1, false, 16384},
        {512, 32, 1, true, 16896},    {2048, 64, 2, true, 270336}, {0, 0, 1, false, 0x10000},
    };
    for (const auto& c : cases) {
        DataBufferStore store;
        // Dirtying a byte and the top row first shows that sizing erases the whole buffer and
        // returns the view to row 0.
        store.Bytes()[0] = 0;
        store.ViewTopRow = 5;
        ASSERT_TRUE(store.SizeBufferForChip(MakeGeometry(c.page, c.pages, c.bytesPerWord, c.spare)));
        EXPECT_EQ(store.GetBufferSize(), c.size);
        EXPECT_TRUE(std::all_of(store.Bytes().begin(), store.Bytes().end(), [](uint8_t b) { return b == 0xFF; }));
        EXPECT_EQ(store.ViewTopRow, 0u);
    }
}

TEST(DataBufferStore, FillNeverPassesTheBufferEnd) {
    DataBufferStore store;
    ASSERT_TRUE(store.ResizeBuffer(100));
    // The geometry's 131072-byte block is larger than the 100-byte buffer, so the fill stops at
    // the buffer's end and leaves its size alone.
    store.FillBlockBuffer(0x12, MakeGeometry(2048, 64, 1, false));
    EXPECT_EQ(store.GetBufferSize(), 100u);
    EXPECT_TRUE(std::all_of(store.Bytes().begin(), store.Bytes().end(), [](uint8_t b) { return b == 0x12; }));
    ASSERT_TRUE(store.ResizeBuffer(104));
    EXPECT_EQ(store.Bytes()[103], 0) << "the grown part is zero";
}

TEST(DataBufferStore, TypedValuesGoToTheirCell) {
    struct Case {
        bool word;
        uint32_t column, row, topRow, segment;
        uint64_t offset;  // of the low byte
    };
    // Row 0 is the header, so 8-bit row r, column c sits at (topRow + r - 1) x 16 + c, and word
    // column c starts at byte 2c of its row: column 15 of row 2 is byte 31, and row 1 under top
    // row 10 is byte 160.
    const Case cases[] = {
        {true, 3, 1, 0, 0, 6},
        {false, 15, 2, 0, 0, 31},
        {false, 0, 1, 10, 0, 160},
        {false, 1, 1, 0, 1, 0x7FFF0 + 1},
    };
    for (const auto& c : cases) {
        DataBufferStore store;
        ASSERT_TRUE(store.ResizeBuffer(0x100000));
        std::fill(store.Bytes().begin(), store.Bytes().end(), 0);
        store.ViewTopRow = c.topRow;
        store.ViewSegment = c.segment;
        if (c.word) {
            ASSERT_TRUE(store.WriteViewWord(c.column, c.row, 0x34, 0x12));
            EXPECT_EQ(store.Bytes()[c.offset + 1], 0x12);
        } else {
            ASSERT_TRUE(store.WriteViewByte(c.column, c.row, 0x34));
        }
        EXPECT_EQ(store.Bytes()[c.offset], 0x34);
        // Counting zeros shows that only the one or two bytes of the value changed.
        EXPECT_EQ(std::count(store.Bytes().begin(), store.Bytes().end(), 0), 0x100000 - (c.word ? 2 : 1));
    }
    DataBufferStore store;
    EXPECT_TRUE(store.WriteViewByte(0, 0, 0x00)) << "the header row writes nothing";
    EXPECT_EQ(std::count(store.Bytes().begin(), store.Bytes().end(), 0), 0);
    // Row 513 starts at byte 8192, the end of the default buffer, so word column 7 at byte 8206 is
    // out of range.
    EXPECT_FALSE(store.WriteViewWord(7, 513, 1, 2)) << "a cell past the end is refused";
}

TEST(DataBufferStore, ChipSizeIsTheRecordsSize) {
    ChipRecord chip;
    chip.IcSizeBytes = 0x8000000;
    uint32_t size = 1;
    EXPECT_EQ(GetIcSize(chip, size), 1);
    EXPECT_EQ(size, 0x8000000u);
}

}  // namespace
