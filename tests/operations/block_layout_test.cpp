/*
 * Checks MakeBlockLayout against a table of page geometries, then the effect of the spare-carrying
 * flag on Stride, then EndsPastAddressLimit for ranges near the 4 GiB mark. Each geometry row
 * either expects a LayoutError and stops there, or expects the block, spare and piece sizes.
 * Accepted rows also check that the pieces tile the block exactly and that SpareHoldsEcc gives the
 * expected answer. Every call gets a fresh BlockLayout, so no field carries over from an earlier
 * row.
 */
#include "operations/block_layout.h"

#include <gtest/gtest.h>

namespace {

// One row: page size, pages per block and bytes per word go in. The error comes out, plus, for
// LayoutError::None only, the sizes and the ECC answer. Error rows leave the rest zero, and those
// fields are never read.
struct LayoutCase {
    const char* name;
    // Signed so a row can feed a negative page count.
    int64_t pageSize, pages;
    uint32_t bytesPerWord;
    LayoutError error;
    uint32_t blockBytes, spareBytes, pieces;
    bool eccFits;
};

TEST(MakeBlockLayout, CutsBlocksIntoWholeWindowPiecesOrRefuses) {
    // In the accepted rows the block is page size × pages × bytes per word, for example 1024 × 64
    // × 2 = 131072, and the spare is one thirty-second of that, 4096. A 4096 × 64 = 262144 block
    // is expected as two pieces, while 2048 × 120 = 245760 is expected to be refused.
    const LayoutCase cases[] = {
        {"2 KB pages, 64 per block", 2048, 64, 1, LayoutError::None, 131072, 4096, 1, true},
        {"4 KB pages: two pieces", 4096, 64, 1, LayoutError::None, 262144, 8192, 2, true},
        {"small pages", 512, 32, 1, LayoutError::None, 16384, 512, 1, true},
        {"16-bit pages", 1024, 64, 2, LayoutError::None, 131072, 4096, 1, true},
        {"block under one window page", 256, 32, 1, LayoutError::Geometry, 0, 0, 0, false},
        {"no page size", 0, 64, 1, LayoutError::Geometry, 0, 0, 0, false},
        {"negative pages", 2048, -1, 1, LayoutError::Geometry, 0, 0, 0, false},
        {"piece over the data pages", 2048, 120, 1, LayoutError::Geometry, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        BlockLayout layout;
        const BlockKeys keys{c.pages, c.pageSize, 1024, 0};
        // ASSERT ends the test on a wrong error, so no size is read from a layout that was not
        // made.
        ASSERT_EQ(MakeBlockLayout(keys, c.bytesPerWord, true, false, layout), c.error) << c.name;
        if (c.error != LayoutError::None) continue;
        EXPECT_EQ(layout.blockBytes, c.blockBytes) << c.name;
        EXPECT_EQ(layout.spareBytes, c.spareBytes) << c.name;
        EXPECT_EQ(layout.pieces, c.pieces) << c.name;
        EXPECT_EQ(layout.pieceBytes * layout.pieces, layout.blockBytes) << c.name;
        EXPECT_EQ(SpareHoldsEcc(layout), c.eccFits) << c.name;
    }
}

TEST(MakeBlockLayout, TheImageCarriesSpareOnlyWhenSpareMoves) {
    BlockLayout layout;
    const BlockKeys keys{64, 2048, 1024, 0};
    ASSERT_EQ(MakeBlockLayout(keys, 1, true, true, layout), LayoutError::None);
    // With spare carried, each block's step in the image is 131072 + 4096 bytes. Without it the
    // spare is zero, and 8192 blocks of 131072 bytes make 1 GiB per file.
    EXPECT_EQ(layout.Stride(), 131072u + 4096u);
    ASSERT_EQ(MakeBlockLayout(keys, 1, false, true, layout), LayoutError::None);
    EXPECT_EQ(layout.Stride(), 131072u);
    EXPECT_EQ(layout.spareBytes, 0u);
    EXPECT_EQ(layout.blocksPerFile, 8192u);
}

// 512 KiB blocks: 8192 of them end exactly at 4 GiB, where the programmer's 32-bit addresses end.
TEST(EndsPastAddressLimit, CountsTheRangeAsGivenUpToTheChipsEnd) {
    struct Case {
        const char* name;
        uint64_t chipBlocks, first, blocks;
        bool past;
    } cases[] = {
        {"the last two blocks below 4 GiB", 8193, 8190, 2, false},
        {"one block further", 8193, 8190, 3, true},
        {"the first block past", 8193, 8192, 1, true},
        {"the whole chip of 4 GiB", 8192, 0, 8192, false},
        {"the whole chip one block longer", 8193, 0, 8193, true},
        {"no block", 8193, 8192, 0, false},
        {"past the end of a 4 GiB chip: the chip's end stops it", 8192, 8191, 2, false},
        {"starting past the chip's end", 8192, 8192, 1, false},
        {"no block count: the range as given", 0, 8191, 2, true},
        {"a block whose byte address wraps 64 bits", 0, 1ull << 45, 1, true},
    };
    // 128 pages of 4096 bytes give the 512 KiB block. Each case only swaps its chip block count
    // into the new layout.
    const BlockKeys keys{128, 4096, 0, 0};
    for (const auto& c : cases) {
        BlockLayout layout;
        ASSERT_EQ(MakeBlockLayout(keys, 1, true, false, layout), LayoutError::None);
        ASSERT_EQ(layout.blockBytes, 512u * 1024);
        layout.chipBlocks = c.chipBlocks;
        // A chip block count of zero means the range is judged as given. For example, first block
        // 8190 with three blocks ends at 8193 × 512 KiB, past 4 GiB. Block 2^45 starts at 2^45 ×
        // 2^19 = 2^64 bytes, which wraps, yet still counts as past.
        EXPECT_EQ(EndsPastAddressLimit(layout, c.first, c.blocks), c.past) << c.name;
    }
}

}  // namespace
