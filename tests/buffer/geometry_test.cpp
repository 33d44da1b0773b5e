/*
 * Checks how MakeGeometry and GeometryForChip turn a chip's page size, pages per block, bus width
 * and spare flag into a block size, a chunk layout and an image size. A chunk file holds as many
 * whole blocks as fit in 1 GiB, and the image limit is 1024 such files. Where the page geometry is
 * absent, negative or overflows, blocks fall back to 64 KB.
 */
#include "buffer/geometry.h"

#include <gtest/gtest.h>

#include "chiplib/chip_record.h"
#include "chiplib/main_window_state.h"
#include "chiplib/param_block.h"
#include "temp_dir.h"

namespace {

// Traced rows: 2048 x 64 gives 131072-byte blocks, and 8192 of them fill 0x40000000. Spare adds 16
// bytes per 512, so 64 x 2112 = 135168, while the file still takes 8192 blocks. 3000 x 7 = 21000,
// and 2^30 / 21000 rounds down to 51130.
TEST(ChipGeometry, BlockAndChunkSizesFollowTheChip) {
    struct Case {
        uint64_t page, pages, bytesPerWord;
        bool spare;
        uint64_t blockBytes, blocksPerFile, fileBytes;
    };
    const Case cases[] = {
        {2048, 64, 1, false, 131072, 8192, 0x40000000},
        {2048, 64, 1, true, 135168, 8192, 0x42000000},
        {512, 32, 1, false, 16384, 65536, 0x40000000},
        {512, 32, 1, true, 16896, 65536, 0x42000000},
        {2048, 64, 2, true, 262144 + 8192, 4096, 4096ull * (262144 + 8192)},  // 16 spare bytes per 512 data bytes
        {2048, 32, 1, true, 67584, 16384, 16384ull * 67584},
        {256, 32, 1, true, 8192, 131072, 0x40000000},  // pages below 512 bytes carry no spare
        {0, 64, 1, true, 0x10000, 16384, 0x40000000},  // no page geometry: 64 KB blocks
        {2048, 0, 2, false, 0x10000, 16384, 0x40000000},
        {3000, 7, 1, false, 21000, 51130, 51130ull * 21000},  // a block size that does not divide 1 GiB
        {0x40000000, 0x40000000, 16, false, 0x10000, 16384, 0x40000000},  // a product that wraps 64 bits to 0
    };
    for (const auto& c : cases) {
        const ChipGeometry g = MakeGeometry(c.page, c.pages, c.bytesPerWord, c.spare);
        EXPECT_EQ(g.BlockBytes(), c.blockBytes) << c.page << "x" << c.pages;
        EXPECT_EQ(g.BlocksPerChunkFile(), c.blocksPerFile) << c.page << "x" << c.pages;
        EXPECT_EQ(g.Layout().FileBytes(), c.fileBytes) << c.page << "x" << c.pages;
        EXPECT_EQ(g.Layout().ImageLimit(), c.fileBytes * 1024);
    }
    // BlocksFor rounds up: one byte past a 131072-byte block needs a second block, and zero bytes
    // need none.
    EXPECT_EQ(MakeGeometry(2048, 64, 1, false).BlocksFor(131073), 2u);
    EXPECT_EQ(MakeGeometry(2048, 64, 1, false).BlocksFor(0), 0u);
}

TEST(ChipGeometry, ComesFromTheChipFileAndTheBusWidth) {
    TempDir dir;
    const auto chipFile = dir / "CHIP.INI";
    WriteText(chipFile, "[QX_37ExternValue]\r\npage_size=2048\r\nPageOfBlock=64\r\n");
    ChipRecord chip;
    chip.IcFileName = chipFile.string();
    MainWindowState state;
    state.BytesPerWord = 2;
    // The 16-bit bus doubles the 2048 x 64 block to 262144 bytes, and its spare of 16 per 512
    // bytes to 8192.
    EXPECT_EQ(GeometryForChip(chip, state, true).BlockBytes(), 262144u + 8192u);
    // A negative page size is not taken, so the block falls back to 64 KB.
    WriteText(chipFile, "[QX_37ExternValue]\r\npage_size=-5\r\n");
    EXPECT_EQ(GeometryForChip(chip, state, true).BlockBytes(), 0x10000u);
}

TEST(ChipGeometry, TheChipsImageIsItsBlocksOrItsAddressesPlusTheExtraArea) {
    TempDir dir;
    struct Case {
        const char* what;
        const char* keys;  // of the chip file
        uint32_t maxWord, extWord, bytesPerWord;
        bool spare;
        uint64_t bytes;
    };
    // With BlockCount in the chip file, the image is that many blocks, spare included, and the
    // address parameters are not used. Otherwise it is the last word address plus one, plus the
    // extra area's last word plus one, times the bytes per word: 0x200000 x 2 + 0x100 x 2 =
    // 0x400000 + 0x200.
    const Case cases[] = {
        {"NAND, 8192 blocks of 512 x 32", "page_size=512\r\nPageOfBlock=32\r\nBlockCount=8192\r\n", 0x7FFFFF, 0, 1,
         false, 8192ull * 16384},
        {"the same with spare", "page_size=512\r\nPageOfBlock=32\r\nBlockCount=8192\r\n", 0x7FFFFF, 0, 1, true,
         8192ull * 16896},
        {"16-bit NAND", "page_size=2048\r\nPageOfBlock=64\r\nBlockCount=2048\r\n", 0, 0, 2, false, 2048ull * 262144},
        {"linear 16-bit chip with an extra area", "", 0x1FFFFF, 0xFF, 2, false, 0x400000 + 0x200},
        {"no size at all", "", 0, 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "chip.ini";
        WriteText(file, std::string("[QX_37ExternValue]\r\n") + c.keys);
        ChipRecord chip;
        chip.IcFileName = file.string();
        // The last word address is split over two 16-bit parameters, the high part first.
        SetParam16(chip.DeviceParamBlock, param::max_address_Mid, c.maxWord >> 16);
        SetParam16(chip.DeviceParamBlock, param::max_address_Low, c.maxWord & 0xFFFF);
        SetParam16(chip.DeviceParamBlock, param::ext_address_Low, c.extWord);
        MainWindowState state;
        state.BytesPerWord = c.bytesPerWord;
        EXPECT_EQ(GeometryForChip(chip, state, c.spare).imageBytes.value_or(0), c.bytes);
    }
}

}  // namespace
