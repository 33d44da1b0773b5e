// The block engine against the simulated programmer: request sequences, the chip's contents afterwards,
// invalid blocks stepped over, and reading back into a fresh image.
#include "tests/operations/engine_fixture.h"

#include <cstdio>

#include "operations/engine_texts.h"
#include "tests/buffer/undeletable_file.h"

namespace {

std::string Out(uint8_t r, uint16_t v, uint16_t i) {
    char t[32];
    std::snprintf(t, sizeof t, "%02X (%04X, %04X)", r, v, i);
    return t;
}
std::string Bulk(char dir, uint32_t n) { return std::string(1, dir) + std::to_string(n); }
const std::string kStatus = "42 (0000, 0000) [16]";

// The traffic after the last 0x4A (FPGA start) of the set-up: driver image, ID check and the blocks.
std::vector<std::string> AfterSetUp(const std::vector<std::string>& all) {
    auto it = std::find_if(all.rbegin(), all.rend(), [](const std::string& t) { return t.rfind("4A (A000, 000E)", 0) == 0; });
    return {it.base(), all.end()};
}

std::vector<std::string> DriverAndId() {
    return {Out(0x47, 0x1000, 0x3000), Bulk('+', 12288), Out(0x47, 0x4000, 0x4000), Bulk('+', 16384),
            Out(0x47, 0x0D00, 0x100),  Bulk('+', 256),   Out(0x49, 0x1000, 0x900),  kStatus};
}

class BlockEngine : public EngineFixture {
protected:
    // Whether chip block `chipBlock` holds data block `d` of the image.
    bool Holds(uint32_t chipBlock, const std::vector<uint8_t>& image, uint32_t d, uint32_t blockBytes) const {
        const auto block = sim.NandBlock(chipBlock);
        return std::equal(image.begin() + d * blockBytes, image.begin() + (d + 1) * blockBytes, block.begin());
    }
    // Reads the range into an empty temp folder and returns the image the read stored.
    std::vector<uint8_t> ReadIntoFreshImage(std::size_t bytes, uint64_t blockBytes) {
        std::filesystem::remove_all(dir_ / "temp");
        std::filesystem::create_directories(dir_ / "temp");
        EXPECT_EQ(Engines().ReadBlocks(), 1);
        std::vector<uint8_t> back(bytes);
        ChunkSeries series(kImagePrefix, ChunkLayout{blockBytes, ChipGeometry::kChunkDataBytes / blockBytes, 1024});
        EXPECT_TRUE(series.Read(0, back).ok);
        return back;
    }
};

TEST_F(BlockEngine, ProgramSendsEachPieceAsItsPagesSpareRoutineAndResult) {
    struct Case {
        const char* name;
        NandShape shape;
        uint32_t pieces, pagesPerPiece, sparePerPiece;
    } cases[] = {
        {"one-piece block", {2048, 64, 8}, 1, 8, 4096},
        {"two-piece block", {4096, 64, 8}, 2, 8, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseNand(c.shape);
        controls.ProcessBlockEdit = "1";
        sim.ClearTranscript();
        ASSERT_EQ(Engines().ProgramBlocks(), 1);
        std::vector<std::string> want = DriverAndId();
        for (uint32_t j = 0; j < c.pieces; ++j) {
            want.insert(want.end(), {Out(0x47, 0x0D00, 0x100), Bulk('+', 256)});
            for (uint32_t m = 0; m < c.pagesPerPiece; ++m)
                want.insert(want.end(), {Out(0x43, 0, m), Out(0x4C, 0x8000, 0x4000), Bulk('+', 16384)});
            want.insert(want.end(), {Out(0x4C, 0x4000, c.sparePerPiece), Bulk('+', c.sparePerPiece),
                                     Out(0x49, 0x1000, 0x500), Out(0x4B, 0x0DA8, 1), Bulk('-', 1)});
        }
        EXPECT_EQ(AfterSetUp(sim.TranscriptText()), want);
        const uint32_t blockBytes = c.shape.pageBytes * c.shape.pages;
        EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::BlockAddressLow), (c.pieces - 1) * 131072 & 0xFFFF);
        EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::BlockSizeLowBound), (blockBytes / c.pieces) & 0xFFFF);
        EXPECT_EQ(view.Top("prog"), "p");
    }
}

TEST_F(BlockEngine, ReadAndVerifyFetchEachPieceAfterItsStatus) {
    struct Case {
        const char* name;
        NandShape shape;
        bool verify, spare;
        uint32_t pieces, sparePerPiece;
    } cases[] = {
        {"read without spare", {2048, 64, 8}, false, false, 1, 0},
        {"read with spare", {2048, 64, 8}, false, true, 1, 4096},
        {"verify, two pieces", {4096, 64, 8}, true, false, 2, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseNand(c.shape);
        controls.ProcessBlockEdit = "1";
        controls.ReadWithEccCheckBox = c.spare;
        sim.ClearTranscript();
        ASSERT_EQ(c.verify ? Engines().verify_1Click(0) : Engines().ReadBlocks(), 1);
        std::vector<std::string> want = DriverAndId();
        for (uint32_t j = 0; j < c.pieces; ++j) {
            want.insert(want.end(), {Out(0x47, 0x0D00, 0x100), Bulk('+', 256), Out(0x49, 0x1000, 0x100), kStatus});
            for (uint32_t m = 0; m < 8; ++m)
                want.insert(want.end(), {Out(0x43, 0, m), Out(0x4B, 0x8000, 0x4000), Bulk('-', 16384)});
            if (c.sparePerPiece)
                want.insert(want.end(), {Out(0x4B, 0x4000, c.sparePerPiece), Bulk('-', c.sparePerPiece)});
            want.insert(want.end(), {Out(0x4B, 0x0DA8, 1), Bulk('-', 1)});
        }
        EXPECT_EQ(AfterSetUp(sim.TranscriptText()), want);
    }
}

TEST_F(BlockEngine, ReadKeepsTheOldImageWhenALeftoverScratchCannotBeCleared) {
    UseNand({2048, 64, 8});
    controls.ProcessBlockEdit = "2";
    FillImage(2 * 2048 * 64, 5, 2048 * 64);
    const auto before = ImageFiles();
    // A leftover the read cannot delete: it would become part of the image at the commit.
    const auto leftover = dir_ / "temp" / "DestTemp1.bin";
    UndeletableFile held;
    if (!held.Make(leftover)) GTEST_SKIP() << "no undeletable leftover can be made here";
    EXPECT_EQ(Engines().ReadBlocks(), 0);
    EXPECT_TRUE(std::filesystem::exists(leftover));
    auto after = ImageFiles();
    after.erase(leftover.filename().string());
    EXPECT_EQ(after, before);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Cannot delete file ", 0), 0u) << messages.shown[0].text;
    EXPECT_EQ(view.Top("read"), "f");
    EXPECT_EQ(view.passSounds, 0);
}

TEST_F(BlockEngine, EraseCoversTheChipInGroupsOf256Blocks) {
    UseNand({2048, 64, 300});
    sim.ClearTranscript();
    ASSERT_EQ(Engines().erase_1Click(0), 1);
    std::vector<std::string> erases;
    std::vector<uint32_t> addresses;
    const auto all = AfterSetUp(sim.TranscriptText());
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == Out(0x49, 0x1000, 0x200)) erases.push_back(all[i + 1]);
    EXPECT_EQ(erases, (std::vector<std::string>{kStatus, kStatus}));  // the status of every erase is read
    EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::BlockCount), 256);
    EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::erase_mode), 0x0101);
    const uint64_t second = 256ull * 2048 * 64;
    EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::BlockAddressHi), second >> 16);
    EXPECT_EQ(view.Top("erace"), "p");
}

TEST_F(BlockEngine, ProgramStepsOverInvalidBlocksAndVerifyAndReadFollowThem) {
    SimNandChip model;
    model.factoryBad = {2};
    model.failProgram = {5};
    model.failRead = {5};  // a block that failed programming reads as invalid afterwards
    UseNand({2048, 64, 16}, 2, model);
    const uint32_t blockBytes = 2048 * 64;
    controls.StartBlockEdit = "1";
    controls.ProcessBlockEdit = "8";
    const auto image = FillImage(8ull * blockBytes, 7, blockBytes);
    ASSERT_EQ(Engines().erase_1Click(0), 1);
    view.repaints = 0;
    ASSERT_EQ(Engines().ProgramBlocks(), 1);
    EXPECT_GE(view.repaints, 10);  // the window is painted for every chip block, stepped-over ones too
    // Data blocks 0..7 land in chip blocks 1, 3, 4, 6, 7, 8, 9, 10: blocks 2 and 5 are stepped over.
    const uint32_t chipBlocks[] = {1, 3, 4, 6, 7, 8, 9, 10};
    for (uint32_t d = 0; d < 8; ++d) ASSERT_TRUE(Holds(chipBlocks[d], image, d, blockBytes)) << "data block " << d;
    EXPECT_TRUE(sim.NandBlockErased(11));
    EXPECT_EQ(Engines().verify_1Click(0), 1);
    EXPECT_EQ(view.Top("verify"), "p");

    // A fresh read of the same range gives the image back, the sum shown as the operator knows it.
    EXPECT_EQ(ReadIntoFreshImage(image.size(), blockBytes), image);
    uint64_t sum = 0;
    for (uint8_t b : image) sum += b;
    EXPECT_EQ(view.sum, SumText(sum));
    EXPECT_TRUE(view.sumRed);  // it was "None" before
    ASSERT_EQ(Engines().ReadBlocks(), 1);
    EXPECT_FALSE(view.sumRed);  // the same sum again
}

// Every piece's result byte counts: on a chip of 256 KB blocks (two pieces) with one piece of chip
// block 0 failing and the other working, Program puts data block 0 into chip block 1, and Read and Verify
// step over block 0 as well.
TEST_F(BlockEngine, OneFailingPieceMakesItsWholeBlockInvalid) {
    const uint32_t blockBytes = 4096 * 64;
    for (uint32_t piece : {0u, 1u}) {
        SCOPED_TRACE("failing piece " + std::to_string(piece));
        UseNand({4096, 64, 8});
        controls.ProcessBlockEdit = "2";
        const auto image = FillImage(2ull * blockBytes, 3, blockBytes);
        sim.FailPiece(0, piece);
        ASSERT_EQ(Engines().ProgramBlocks(), 1);
        for (uint32_t d = 0; d < 2; ++d) EXPECT_TRUE(Holds(d + 1, image, d, blockBytes)) << "data block " << d;
        EXPECT_EQ(Engines().verify_1Click(0), 1);
        EXPECT_EQ(view.Top("verify"), "p");
        EXPECT_EQ(ReadIntoFreshImage(image.size(), blockBytes), image);
        sim.ClearFaults();
    }
}

// Process Blocks "0" reads nothing: the loaded image stays, and nothing pretends a chip was read.
TEST_F(BlockEngine, AReadOfNoBlockKeepsTheLoadedImage) {
    UseNand({2048, 64, 8});
    FillImage(2 * 2048 * 64, 5, 2048 * 64);
    const auto before = ImageFiles();
    controls.ProcessBlockEdit = "0";
    EXPECT_EQ(Engines().ReadBlocks(), 0);
    EXPECT_EQ(ImageFiles(), before);
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{"Process Blocks is 0: nothing to read, the image is kept"}));
    EXPECT_EQ(view.Top("read"), "f");
    EXPECT_EQ(view.sum, "None");
    EXPECT_EQ(view.passSounds, 0);
}

TEST_F(BlockEngine, SpareAreaFollowsTheCheckBoxes) {
    struct Case {
        const char* name;
        bool generate, fromImage;
    } cases[] = {
        {"generated ECC", true, false},
        {"spare from the image", false, true},
        {"blank spare", false, false},
        {"both boxes: generated wins", true, true},
    };
    const uint32_t pageBytes = 2048, pages = 64, spare = 64;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseNand({pageBytes, pages, 4});
        state.SpareFillValue = 0x5A;
        controls.SpareAreaCheckBox = c.generate;
        controls.ProgramNoGenEccCheckBox = c.fromImage;
        controls.ProcessBlockEdit = "1";
        std::filesystem::remove_all(dir_ / "temp");
        std::filesystem::create_directories(dir_ / "temp");
        const uint32_t stored = c.fromImage ? (pageBytes + spare) * pages : pageBytes * pages;
        auto image = FillImage(stored, 3, stored);
        if (c.fromImage) {  // a valid block keeps the erased mark in its stored spare
            for (uint32_t p = 0; p < pages; ++p) image[p * (pageBytes + spare) + pageBytes] = 0xFF;
            ChunkSeries(kImagePrefix, ChunkLayout{stored, ChipGeometry::kChunkDataBytes / (pageBytes * pages), 1024})
                .Write(0, image);
        }
        ASSERT_EQ(Engines().erase_1Click(0), 1);
        ASSERT_EQ(Engines().ProgramBlocks(), 1);
        const auto block = sim.NandBlock(0);
        std::vector<uint8_t> data(pageBytes * pages), wantSpare(spare * pages, 0xFF);
        for (uint32_t p = 0; p < pages; ++p) {
            const uint32_t from = c.fromImage ? p * (pageBytes + spare) : p * pageBytes;
            std::copy_n(image.begin() + from, pageBytes, data.begin() + p * pageBytes);
            if (c.fromImage) std::copy_n(image.begin() + from + pageBytes, spare, wantSpare.begin() + p * spare);
        }
        if (c.generate) {
            std::fill(wantSpare.begin(), wantSpare.end(), 0x5A);
            GenerateSpareEcc(data.data(), static_cast<int32_t>(data.size()), pages, wantSpare.data(), {0, 8, 0xFF});
        }
        EXPECT_TRUE(std::equal(data.begin(), data.end(), block.begin()));
        EXPECT_TRUE(std::equal(wantSpare.begin(), wantSpare.end(), block.begin() + data.size()));
        EXPECT_EQ(Engines().verify_1Click(0), 1);
    }
}

TEST_F(BlockEngine, FailuresEndWithTheFailPicturesAndNoPass) {
    struct Case {
        const char* name;
        std::function<void(SimProgrammer&)> inject;
        std::function<uint8_t(DeviceEngines&)> run;
        const char* step;
        std::vector<std::string> texts;
        NandShape shape = {2048, 64, 8};
    } cases[] = {
        {"program: too many invalid blocks", [](SimProgrammer& s) { s.OverrideBlockResult(0, 1); s.OverrideBlockResult(1, 1); },
         [](DeviceEngines& e) { return e.ProgramBlocks(); }, "prog", {}},
        {"program: window write refused", [](SimProgrammer& s) { s.FailRequest(0x4C); },
         [](DeviceEngines& e) { return e.ProgramBlocks(); }, "prog", {}},
        {"program: short bulk write", [](SimProgrammer& s) { s.ShortBulk(4); },
         [](DeviceEngines& e) { return e.ProgramBlocks(); }, "prog", {}},
        {"erase: the programmer reports failure", [](SimProgrammer& s) { s.OverrideStatus(0x200, {0x10}); },
         [](DeviceEngines& e) { return e.erase_1Click(0); }, "erace", {}},
        {"read: the read routine reports failure", [](SimProgrammer& s) { s.OverrideStatus(0x100, {0x10}); },
         [](DeviceEngines& e) { return e.ReadBlocks(); }, "read", {}},
        {"verify: one flipped bit", [](SimProgrammer& s) { s.FlipBit(0, 100, 0x01, true); },
         [](DeviceEngines& e) { return e.verify_1Click(0); }, "verify", {}},
        {"verify: a spare byte differs from the generated ECC", [](SimProgrammer& s) { s.FlipBit(1, 131072 + 9, 0x04, true); },
         [](DeviceEngines& e) { return e.verify_1Click(0); }, "verify", {}},
        {"verify: wrong maker code", [](SimProgrammer& s) { s.OverrideIdCodes(0xEC, 0xF1); },
         [](DeviceEngines& e) { return e.verify_1Click(0); }, "verify", {"ID Code Error !"}},
        {"read: wrong device code", [](SimProgrammer& s) { s.OverrideIdCodes(0xAD, 0x75); },
         [](DeviceEngines& e) { return e.ReadBlocks(); }, "read", {"Device_Code  Error !  "}},
        // Blocks of two pieces whose first piece reads well: the second piece's report alone decides.
        {"read: the second piece's status", [](SimProgrammer& s) { s.OverrideStatus(0x100, {0x10}, false, 1); },
         [](DeviceEngines& e) { return e.ReadBlocks(); }, "read", {}, {4096, 64, 8}},
        // Block 0 was read and staged: the failure in block 1 must not reach the image either.
        {"read: block 1's second piece's status", [](SimProgrammer& s) { s.OverrideStatus(0x100, {0x10}, false, 3); },
         [](DeviceEngines& e) { return e.ReadBlocks(); }, "read", {}, {4096, 64, 8}},
        {"verify: the second piece's status", [](SimProgrammer& s) { s.OverrideStatus(0x100, {0x10}, false, 1); },
         [](DeviceEngines& e) { return e.verify_1Click(0); }, "verify", {}, {4096, 64, 8}},
        {"read: the second piece invalid in too many blocks", [](SimProgrammer& s) { s.FailPiece(0, 1); s.FailPiece(1, 1); },
         [](DeviceEngines& e) { return e.ReadBlocks(); }, "read", {}, {4096, 64, 8}},
        {"verify: the second piece invalid in too many blocks", [](SimProgrammer& s) { s.FailPiece(0, 1); s.FailPiece(1, 1); },
         [](DeviceEngines& e) { return e.verify_1Click(0); }, "verify", {}, {4096, 64, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseNand(c.shape, 1);
        controls.ProcessBlockEdit = "2";
        controls.SpareAreaCheckBox = true;  // spare compared against the generated ECC and mark
        sim.ClearFaults();
        messages.shown.clear();
        view.visible.clear();
        // A failed read leaves the image it was to replace as it was, byte for byte.
        const bool read = std::string(c.step) == "read";
        std::filesystem::remove_all(dir_ / "temp");
        std::filesystem::create_directories(dir_ / "temp");
        if (read) FillImage(2ull * c.shape.pageBytes * c.shape.pages, 9, c.shape.pageBytes * c.shape.pages);
        const auto before = ImageFiles();
        c.inject(sim);
        EXPECT_EQ(c.run(Engines()), 0);
        EXPECT_EQ(view.Top(c.step), "f");
        EXPECT_TRUE(view.IsVisible("Fail"));
        EXPECT_FALSE(view.IsVisible("Pass"));
        EXPECT_EQ(Texts(messages), c.texts);
        EXPECT_EQ(view.passSounds, 0);
        EXPECT_EQ(ImageFiles(), before);
    }
}

TEST_F(BlockEngine, VerifyIgnoresTheSpareUnlessTheBoxesAskForIt) {
    UseNand({2048, 64, 8});
    controls.ProcessBlockEdit = "2";
    ASSERT_EQ(Engines().erase_1Click(0), 1);
    ASSERT_EQ(Engines().ProgramBlocks(), 1);
    sim.FlipBit(1, 131072 + 20, 0x01, true);  // a spare byte that is neither ECC nor mark
    EXPECT_EQ(Engines().verify_1Click(0), 1);
    controls.ProgramNoGenEccCheckBox = true;  // the image's own spare: all 0xFF here
    std::filesystem::remove_all(dir_ / "temp");
    std::filesystem::create_directories(dir_ / "temp");
    EXPECT_EQ(Engines().verify_1Click(0), 0);
}

TEST_F(BlockEngine, RefusalsBeforeTheProgrammerIsTouched) {
    UseNand({2048, 64, 8});
    controls.ValidBlockEdit = "0";
    sim.ClearTranscript();
    EXPECT_EQ(Engines().ProgramBlocks(), 0);
    EXPECT_EQ(Engines().ReadBlocks(), 0);
    EXPECT_EQ(Engines().verify_1Click(0), 0);
    EXPECT_TRUE(sim.TranscriptText().empty());
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].text, "Please Use \"Scan Device\" First !");
    EXPECT_EQ(messages.shown[0].caption, "Error !");
    EXPECT_EQ(Engines().erase_1Click(0), 1);  // erase has no such refusal

    // A range that would run past the chip's last block stops there instead of addressing nothing.
    controls.ValidBlockEdit = "8";
    controls.StartBlockEdit = "6";
    controls.ProcessBlockEdit = "3";
    messages.shown.clear();
    EXPECT_EQ(Engines().ProgramBlocks(), 0);
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{"The block range runs past the chip's last block"}));

    // A chip file without a block count gives erase nothing to cover: that is no erased chip.
    for (const char* count : {"0", "-3", ""}) {
        SCOPED_TRACE(std::string("BlockCount=") + count);
        WriteChipFile({{"page_size", "2048"}, {"PageOfBlock", "64"}, {"BlockCount", count}, {"ManCode", "00AD"},
                       {"DevCode", "00F1"}});
        messages.shown.clear();
        view.passSounds = 0;
        EXPECT_EQ(Engines().erase_1Click(0), 0);
        EXPECT_EQ(view.Top("erace"), "f");
        EXPECT_EQ(Texts(messages), (std::vector<std::string>{"BlockCount of this chip is missing or 0: erase refused"}));
        EXPECT_EQ(view.passSounds, 0);
    }
}

// A 32 Gbit chip (32768 blocks of 128 KiB, 4 GiB) loads with its size wrapped to 0; the block steps work
// from its block count and reach its last block, spare generated and compared, while the 64K-unit compare
// refuses it. A block past the last stays refused.
TEST_F(BlockEngine, A32GbitChipRunsTheBlockStepsToItsLastBlock) {
    UseNand({2048, 64, 32768});
    chip.IcSizeBytes = 0;
    chip.IcSizeFullBytes = 0x100000000;
    const uint32_t blockBytes = 2048 * 64;
    ASSERT_EQ(Engines().erase_1Click(0), 1);
    EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::BlockAddressHi), (32512ull * blockBytes) >> 16);
    EXPECT_EQ(view.Top("erace"), "p");

    controls.StartBlockEdit = "32766";
    controls.ProcessBlockEdit = "2";
    controls.SpareAreaCheckBox = true;
    const auto image = FillImage(2ull * blockBytes, 21, blockBytes);
    ASSERT_EQ(Engines().ProgramBlocks(), 1);
    EXPECT_TRUE(Holds(32766, image, 0, blockBytes));
    EXPECT_TRUE(Holds(32767, image, 1, blockBytes));
    EXPECT_EQ(GetParam16(chip.DeviceParamBlock, param::BlockAddressHi), (32767ull * blockBytes) >> 16);
    EXPECT_EQ(Engines().verify_1Click(0), 1);
    EXPECT_EQ(view.Top("verify"), "p");
    EXPECT_EQ(ReadIntoFreshImage(image.size(), blockBytes), image);
    EXPECT_TRUE(messages.shown.empty());

    EXPECT_EQ(Engines().ConfirmByReadBack(0), 0);
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{text::kSizeWraps}));
    EXPECT_EQ(view.Top("confirm"), "f");

    controls.StartBlockEdit = "32767";
    messages.shown.clear();
    EXPECT_EQ(Engines().ProgramBlocks(), 0);
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{"The block range runs past the chip's last block"}));
}

// Blocks of 512 KiB: blocks 8190 and 8191 end exactly at 4 GiB, block 8192 lies past it, where the programmer's
// 32-bit address would wrap to block 0. A step whose range (Erase: the whole chip) reaches past 4 GiB is
// refused before it reads or writes a block: the set-up at most, FAIL and the message, the chip and the
// image as they were. The range that ends at 4 GiB runs.
TEST_F(BlockEngine, ABlockRangePast4GiBIsRefusedBeforeItsFirstBlock) {
    constexpr uint32_t kBlockBytes = 4096 * 128;
    constexpr uint32_t kFirst = 8190;
    enum class Step { Erase, Program, Verify, Read };
    struct Case {
        const char* name;
        Step step;
        uint32_t chipBlocks, blocks;  // the range starts at block 8190
        bool refused;
    } cases[] = {
        {"Erase, a chip that ends at 4 GiB", Step::Erase, 8192, 2, false},
        {"Erase, a chip one block longer", Step::Erase, 8193, 2, true},
        {"Program to 4 GiB", Step::Program, 8193, 2, false},
        {"Program one block past", Step::Program, 8193, 3, true},
        {"Verify to 4 GiB", Step::Verify, 8193, 2, false},
        {"Verify one block past", Step::Verify, 8193, 3, true},
        {"Read to 4 GiB", Step::Read, 8193, 2, false},
        {"Read one block past", Step::Read, 8193, 3, true},
    };
    const char* const names[] = {"erace", "prog", "verify", "read"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* step = names[static_cast<int>(c.step)];
        UseNand({4096, 128, c.chipBlocks});
        controls.StartBlockEdit = std::to_string(kFirst);
        controls.ProcessBlockEdit = std::to_string(c.blocks);
        std::filesystem::remove_all(dir_ / "temp");
        std::filesystem::create_directories(dir_ / "temp");
        // The chip holds data of its own, except where Program needs erased blocks; the image differs from
        // it, except where Verify needs them equal.
        const auto onChip = FillImage(3ull * kBlockBytes, 7, kBlockBytes);
        const auto image = c.step == Step::Verify ? onChip : FillImage(3ull * kBlockBytes, 8, kBlockBytes);
        for (uint32_t b = 0; b < 3 && c.step != Step::Program; ++b) {
            std::vector<uint8_t> block(onChip.begin() + b * kBlockBytes, onChip.begin() + (b + 1) * kBlockBytes);
            block.resize(kBlockBytes + 128 * 128, 0xFF);
            if (kFirst + b < c.chipBlocks) sim.WriteNandBlock(kFirst + b, block);
        }
        auto chipNow = [&] {
            std::vector<std::vector<uint8_t>> blocks;
            for (uint32_t b : {0u, kFirst, kFirst + 1, kFirst + 2}) blocks.push_back(sim.NandBlock(b));
            return blocks;
        };
        const auto chipBefore = chipNow();
        const auto imageBefore = ImageFiles();
        messages.shown.clear();
        sim.ClearTranscript();

        uint8_t result = 0;
        switch (c.step) {
        case Step::Erase: result = Engines().erase_1Click(0); break;
        case Step::Program: result = Engines().ProgramBlocks(); break;
        case Step::Verify: result = Engines().verify_1Click(0); break;
        case Step::Read: result = Engines().ReadBlocks(); break;
        }

        if (c.refused) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(view.Top(step), "f");
            EXPECT_TRUE(view.IsVisible("Fail"));
            EXPECT_FALSE(view.IsVisible("Pass"));
            EXPECT_EQ(Texts(messages), (std::vector<std::string>{text::kAddressTooLarge}));
            // The driver and the ID check at most: no block addressed.
            const auto after = AfterSetUp(sim.TranscriptText());
            const auto setUp = DriverAndId();
            EXPECT_TRUE(after.size() <= setUp.size() && std::equal(after.begin(), after.end(), setUp.begin()))
                << "traffic after the set-up: " << after.size() << " transfers";
            EXPECT_TRUE(chipNow() == chipBefore);
            EXPECT_TRUE(ImageFiles() == imageBefore);
            continue;
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(view.Top(step), "p");
        EXPECT_TRUE(messages.shown.empty());
        switch (c.step) {
        case Step::Erase:
            EXPECT_TRUE(sim.NandBlockErased(kFirst) && sim.NandBlockErased(kFirst + 1));
            break;
        case Step::Program:
            EXPECT_TRUE(Holds(kFirst, image, 0, kBlockBytes));
            EXPECT_TRUE(Holds(kFirst + 1, image, 1, kBlockBytes));
            break;
        case Step::Verify: break;
        case Step::Read: {
            std::vector<uint8_t> back(2ull * kBlockBytes);
            ChunkSeries series(kImagePrefix, ChunkLayout{kBlockBytes, ChipGeometry::kChunkDataBytes / kBlockBytes, 1024});
            EXPECT_TRUE(series.Read(0, back).ok);
            EXPECT_TRUE(std::equal(back.begin(), back.end(), onChip.begin()));
            break;
        }
        }
        EXPECT_TRUE(sim.NandBlockErased(0));  // nothing went to the wrapped address
    }
}

// Only the invalid block 8191 pushes the range 8190..8191 past 4 GiB: the steps work up to block 8192, which
// they refuse there, as they stop at the chip's end; the wrapped address never reaches block 0.
TEST_F(BlockEngine, ARangePushedPast4GiBBySkippedBlocksStopsWhereItGetsThere) {
    constexpr uint32_t kBlockBytes = 4096 * 128;
    SimNandChip model;
    model.factoryBad = {8191};
    UseNand({4096, 128, 8193}, 4, model);
    controls.StartBlockEdit = "8190";
    controls.ProcessBlockEdit = "2";
    const auto image = FillImage(2ull * kBlockBytes, 9, kBlockBytes);

    EXPECT_EQ(Engines().ProgramBlocks(), 0);
    EXPECT_EQ(view.Top("prog"), "f");
    EXPECT_TRUE(Holds(8190, image, 0, kBlockBytes));
    EXPECT_TRUE(sim.NandBlockErased(8192));
    EXPECT_TRUE(sim.NandBlockErased(0));

    EXPECT_EQ(Engines().verify_1Click(0), 0);  // block 8190 compares, then the step stops at 8192
    EXPECT_EQ(view.Top("verify"), "f");

    const auto imageBefore = ImageFiles();
    EXPECT_EQ(Engines().ReadBlocks(), 0);
    EXPECT_EQ(view.Top("read"), "f");
    EXPECT_TRUE(ImageFiles() == imageBefore);  // the old image stays
    EXPECT_EQ(Texts(messages), (std::vector<std::string>(3, text::kAddressTooLarge)));
    EXPECT_TRUE(sim.NandBlockErased(0));
}

// BadBlockUpBound is the most invalid blocks one run takes, as the chip file writes it: 1 lets one through,
// 0 and a negative bound fail at the first, before anything reaches the block after it.
TEST_F(BlockEngine, TheInvalidBlockBoundCountsAsTheChipFileWritesIt) {
    const uint32_t blockBytes = 2048 * 64;
    for (int64_t bound : {-1, 0, 1}) {
        SCOPED_TRACE("BadBlockUpBound=" + std::to_string(bound));
        SimNandChip model;
        model.factoryBad = {1};
        UseNand({2048, 64, 8}, bound, model);
        controls.ProcessBlockEdit = "3";
        const uint8_t result = bound >= 1 ? 1 : 0;
        const auto image = FillImage(3ull * blockBytes, 5, blockBytes);
        ASSERT_EQ(Engines().erase_1Click(0), 1);
        EXPECT_EQ(Engines().ProgramBlocks(), result);
        EXPECT_EQ(sim.NandBlockErased(2), result == 0);  // a failed run stops at the invalid block
        EXPECT_EQ(view.Top("prog"), result ? "p" : "f");
        EXPECT_EQ(Engines().verify_1Click(0), result);
        EXPECT_EQ(view.Top("verify"), result ? "p" : "f");
        EXPECT_EQ(Engines().ReadBlocks(), result);
        EXPECT_EQ(view.Top("read"), result ? "p" : "f");
    }
}

TEST_F(BlockEngine, FinishingRoutineFailureIsTheOneWithMessageAndTail) {
    UseNand({2048, 64, 8});
    DeviceEngines& engines = Engines();
    ASSERT_EQ(engines.ProgramBlocks(), 1);
    EXPECT_EQ(engines.FinishBlockProgram(), 0);
    sim.Unplug();
    EXPECT_EQ(engines.FinishBlockProgram(), 1);
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{"Error 49! USB Program Command Fail !"}));
    EXPECT_EQ(view.failTails, 1);
    EXPECT_EQ(view.Top("prog"), "f");
    EXPECT_EQ(sounds.played.size(), 1u);  // SoundOn 1: the fail sound
}

// A programming whose set-up was refused never began: the programmer, its FPGA never started, is not
// asked to run the finishing routine (strict mode fails the test on such a routine).
TEST_F(BlockEngine, NoFinishingRoutineAfterARefusedSetUp) {
    UseNand({2048, 64, 8});
    DeviceEngines& engines = Engines();
    sim.Replug();
    sim.FailRequest(ReqStartFpga);
    sim.ClearTranscript();
    EXPECT_EQ(engines.ProgramBlocks(), 0);
    EXPECT_EQ(engines.FinishBlockProgram(), 1);
    const std::vector<std::string> transcript = sim.TranscriptText();
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "49 (1000, 0A00)"), 0);
    EXPECT_EQ(view.Top("prog"), "f");
}

}  // namespace
