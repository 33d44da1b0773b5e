// The dump editor's model: typing in the four data grids, address jumps, the scroll range, which block
// the buffer holds and where the store writes it.
#include "buffer/dump_edit_model.h"
#include "buffer/dump_edit_typing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "temp_dir.h"

namespace {

// A 512-byte block, 32 rows of 16, small enough that loading one keeps the store's default 8192
// bytes and so keeps the scroll position.
constexpr ChunkLayout kLayout512{512, 4, 8};
// 64 pages of 2048 + 64 bytes make 135168 bytes or 0x2100 rows of 16, so the last top row is
// 0x20F0.
constexpr ChunkLayout kLayout2048x64Spare{135168, 8192, 1024};  // 2048 x 64 with spare data

// Gives each test a model with its own store and temporary directory; the layout is set before the
// first LoadBlock, and the members are declared so each is built after what it refers to: buffer,
// then model, then typing.
struct Editor {
    explicit Editor(ChunkLayout layout, uint64_t block = 0) {
        model.CurrentLayout = [layout] { return layout; };
        EXPECT_TRUE(model.LoadBlock(block));
    }
    std::vector<uint8_t> Block() const {
        return {buffer.Bytes().begin(), buffer.Bytes().begin() + static_cast<long>(model.Extent())};
    }
    // Chunk files sit in a temp folder under the test directory, where the model reads and writes
    // them.
    std::filesystem::path File(const std::string& name) const { return dir.Path() / "temp" / name; }
    TempDir dir;
    DataBufferStore buffer;
    DumpEditModel model{buffer};
    DumpEditTyping typing{model};
};

TEST(DumpEditTyping, CellTextChangesStoreCompleteValuesOnly) {
    struct Case {
        const char* what;
        DumpGrid grid;
        DumpCell cell;
        bool enterFirst;
        std::vector<std::u32string> texts;  // the editor's text after each keystroke
        std::vector<std::pair<uint64_t, uint8_t>> bytes;  // offset, value afterwards
        std::optional<std::u32string> editorText;          // the last rewrite of the editor
        std::optional<DumpCell> next;
    };
    // Cell {3, 2} of the 8-bit grid is byte 16 + 3 = 19; 16-bit column c holds bytes 2c and 2c + 1
    // with the low byte first, so ABCD keeps CD at the even offset. In the 16-bit character grid
    // column c is byte c with its lowest bit flipped, so column 5 is byte 4 and column 0 is byte
    // 1.
    const Case cases[] = {
        {"8-bit: 1 then 2 stores 0x12 and moves on", DumpGrid::HexCodeSG8bit, {3, 2}, false, {U"1", U"12"},
         {{19, 0x12}, {20, 0xFF}}, std::nullopt, DumpCell{4, 2}},
        {"8-bit: 1 alone stores nothing", DumpGrid::HexCodeSG8bit, {0, 1}, false, {U"1"}, {{0, 0xFF}}, std::nullopt,
         std::nullopt},
        {"8-bit: g shows 0", DumpGrid::HexCodeSG8bit, {0, 1}, false, {U"g"}, {{0, 0xFF}}, U"0", std::nullopt},
        {"8-bit: lower case is raised once complete", DumpGrid::HexCodeSG8bit, {1, 1}, false, {U"a", U"ab"},
         {{1, 0xAB}}, U"AB", DumpCell{2, 1}},
        {"8-bit: the last cell of row 16 goes on at row 1", DumpGrid::HexCodeSG8bit, {15, 16}, false, {U"5", U"5a"},
         {{255, 0x5A}}, U"5A", DumpCell{0, 1}},
        {"16-bit: abcd is ABCD, CD at the even offset", DumpGrid::HexCodeSG16Bit, {0, 1}, false,
         {U"a", U"ab", U"abc", U"abcd"}, {{0, 0xCD}, {1, 0xAB}}, U"ABCD", DumpCell{1, 1}},
        {"16-bit: 1234 in column 3", DumpGrid::HexCodeSG16Bit, {3, 1}, false, {U"1", U"12", U"123", U"1234"},
         {{6, 0x34}, {7, 0x12}}, std::nullopt, DumpCell{4, 1}},
        {"16-bit: a pasted fifth digit is cut", DumpGrid::HexCodeSG16Bit, {7, 16}, false, {U"12345"},
         {{254, 0xFF}}, U"1234", std::nullopt},
        {"16-bit character column 0 is the word's high byte", DumpGrid::ASCIICode16BisSG, {0, 1}, false, {U"A"},
         {{1, 0x41}, {0, 0xFF}}, std::nullopt, DumpCell{1, 1}},
        {"16-bit character column 5 is byte 4", DumpGrid::ASCIICode16BisSG, {5, 2}, false, {U"z"}, {{20, 'z'}},
         std::nullopt, DumpCell{6, 2}},
        {"8-bit character, Latin-1 kept as its byte", DumpGrid::ASCIICode8bitSG, {2, 1}, false, {U"\u00e9"},
         {{2, 0xE9}}, std::nullopt, DumpCell{3, 1}},
        {"after the grid took the focus the first change is skipped", DumpGrid::ASCIICode8bitSG, {0, 1}, true,
         {U"q", U"x"}, {{0, 'x'}}, std::nullopt, DumpCell{1, 1}},
        {"a character outside Latin-1 is refused", DumpGrid::ASCIICode8bitSG, {0, 1}, false, {U"\u0141"},
         {{0, 0xFF}}, U"\u00ff", std::nullopt},
    };
    for (const Case& c : cases) {
        // No chunk files exist, so block 0 loads as 0xFF and every byte not written stays 0xFF; a
        // character past U+00FF leaves it so, and the rewrite U+00FF has that same value.
        Editor e(kLayout512);
        if (c.enterFirst) e.typing.GridEnter(c.grid);
        DumpCellEdit edit;
        std::optional<std::u32string> lastRewrite;
        for (const auto& text : c.texts) {
            edit = e.typing.SetEditText(c.grid, c.cell, text);
            // Only the latest rewrite counts, since later keystrokes may ask for none.
            if (edit.editorText) lastRewrite = edit.editorText;
        }
        for (const auto& [offset, value] : c.bytes) EXPECT_EQ(e.buffer.Bytes()[offset], value) << c.what;
        EXPECT_EQ(lastRewrite, c.editorText) << c.what;
        EXPECT_EQ(edit.next, c.next) << c.what;
        // ViewEdited is 1 exactly in the cases where a complete value moved the cursor on.
        EXPECT_EQ(e.typing.ViewEdited, c.next ? 1u : 0u) << c.what;
        // Any change of a data grid's text asks the store question later, stored or not.
        EXPECT_TRUE(e.model.Modified()) << c.what;
    }
}

TEST(DumpEditTyping, AnEditorOpenedAndLeftUnchangedMarksNothingYetCountsAsItsReport) {
    for (DumpGrid grid : {DumpGrid::HexCodeSG8bit, DumpGrid::ASCIICode8bitSG, DumpGrid::HexCodeSG16Bit,
                          DumpGrid::ASCIICode16BisSG}) {
        const auto what = static_cast<int>(grid);
        Editor e(kLayout512);
        // Opening an editor right after the grid took the focus stores and marks nothing, and
        // leaving the grid keeps the model clean.
        e.typing.GridEnter(grid);
        const DumpCellEdit opened = e.typing.EditorOpened(grid, {0, 1});
        EXPECT_FALSE(opened.stored) << what;
        EXPECT_FALSE(e.model.Modified()) << what << ": nothing typed, nothing to store";
        e.typing.GridExit();
        EXPECT_FALSE(e.model.Modified()) << what;
        // The opening report still takes the change a character grid skips after taking the focus.
        e.typing.GridEnter(grid);
        e.typing.EditorOpened(grid, {0, 1});
        const bool chars = grid == DumpGrid::ASCIICode8bitSG || grid == DumpGrid::ASCIICode16BisSG;
        // Each grid gets just enough keystrokes for one complete value: one character, two hex
        // digits for a byte or four for a word.
        const std::vector<std::u32string> keystrokes =
            chars ? std::vector<std::u32string>{U"x"}
                  : grid == DumpGrid::HexCodeSG16Bit ? std::vector<std::u32string>{U"1", U"12", U"123", U"1234"}
                                                     : std::vector<std::u32string>{U"1", U"12"};
        DumpCellEdit typed;
        for (const auto& text : keystrokes) typed = e.typing.SetEditText(grid, {0, 1}, text);
        EXPECT_TRUE(typed.stored) << what;
        EXPECT_TRUE(e.model.Modified()) << what;
    }
}

TEST(DumpEditTyping, AValueIsStoredAtTheScrolledPositionAndNeverPastTheBlock) {
    // 424 bytes round up to 27 rows, so the last top row is 27 - 16 = 11, and row 16 then shows
    // bytes 416 to 423 with column 7 as the last.
    Editor e({424, 4, 8});  // 26.5 rows: the last row is half a row
    e.model.ScrollToRow(e.model.MaxTopRow());
    EXPECT_EQ(e.model.TopRow(), 11u);
    e.typing.SetEditText(DumpGrid::HexCodeSG8bit, {7, 16}, U"1");
    EXPECT_TRUE(e.typing.SetEditText(DumpGrid::HexCodeSG8bit, {7, 16}, U"12").stored);
    EXPECT_EQ(e.buffer.Bytes()[423], 0x12);
    // Column 8 of that row would be byte 424, one past the block, so nothing is stored.
    EXPECT_FALSE(e.typing.SetEditText(DumpGrid::HexCodeSG8bit, {8, 16}, U"34").stored);
    // A word whose high byte lies past the block is not stored in half.
    Editor odd({425, 4, 8});
    odd.model.ScrollToRow(odd.model.MaxTopRow());
    // The 425-byte block also stops at top row 11; word column 4 of row 16 starts at byte 424, the
    // last byte, so its high byte would be byte 425.
    EXPECT_FALSE(odd.typing.SetEditText(DumpGrid::HexCodeSG16Bit, {4, 16}, U"1234").stored);
    EXPECT_EQ(odd.buffer.Bytes()[424], 0xFF);
}

TEST(DumpEditTyping, AddressDigitsMoveTheViewSoTheRowShowsTheTypedAddress) {
    struct Case {
        const char* what;
        ChunkLayout layout;
        uint64_t block;
        DumpGrid grid;
        uint32_t row;
        std::vector<std::pair<uint32_t, char32_t>> typed;  // column, character
        uint64_t topRow;
        std::string row1;  // row 1's address afterwards, in the grid's view
    };
    // The typed digit replaces that column of the row's ten-digit address, and the view scrolls so
    // that row shows the result: 0x123 on row 3 is block row 0x12, two rows below the top, so the
    // top row is 0x10. Addresses past the end clamp to the last top row, those before the block to
    // row 0, and the 16-bit view counts words, so row 1 reads 0x10780 for byte 0x20F00.
    const Case cases[] = {
        {"block 0: the last digit of 0000000123 on row 3", kLayout2048x64Spare, 0, DumpGrid::AddressGB8bit, 3,
         {{7, '1'}, {8, '2'}, {9, '3'}}, 0x10, "0000000100"},
        {"past the end shows the last 256 bytes", kLayout2048x64Spare, 0, DumpGrid::AddressGB8bit, 1, {{0, 'F'}},
         0x20F0, "0000020F00"},
        {"past the end in the 16-bit view", kLayout2048x64Spare, 0, DumpGrid::AddressSG16Bit, 1, {{0, 'F'}},
         0x20F0, "0000010780"},
        {"16-bit word address 80 on row 1 is byte 100", kLayout2048x64Spare, 0, DumpGrid::AddressSG16Bit, 1,
         {{8, '8'}}, 0x10, "0000000080"},
        {"block 2: an address before the block shows its start", kLayout2048x64Spare, 2, DumpGrid::AddressGB8bit,
         1, {{5, '0'}}, 0, "0000042000"},
        {"block 2: 0000042345 on row 2", kLayout2048x64Spare, 2, DumpGrid::AddressGB8bit, 2,
         {{7, '3'}, {8, '4'}, {9, '5'}}, 0x33, "0000042330"},
        {"a non-digit counts as 0", kLayout2048x64Spare, 0, DumpGrid::AddressGB8bit, 1, {{7, 'z'}}, 0, "0000000000"},
        {"a block of less than a screen stays at the top", {100, 4, 8}, 0, DumpGrid::AddressGB8bit, 1, {{6, '9'}}, 0,
         "0000000000"},
    };
    // In block 2 addresses start at 2 x 135168 = 0x42000, so 0x42345 on row 2 is block row 0x34
    // and the top row is 0x33.
    for (const Case& c : cases) {
        Editor e(c.layout, c.block);
        const DumpView view = DumpEditTyping::ViewOf(c.grid);
        DumpCellEdit edit;
        for (const auto& [column, ch] : c.typed) edit = e.typing.SetEditText(c.grid, {column, c.row}, {ch});
        EXPECT_EQ(e.model.TopRow(), c.topRow) << c.what;
        EXPECT_EQ(e.model.RowAddressText(1, view), c.row1) << c.what;
        EXPECT_TRUE(edit.jumped) << c.what;
        // After an address digit the cursor moves as for any cell, by NextCell from the last
        // column typed.
        EXPECT_EQ(edit.next, DumpEditTyping::NextCell(c.grid, {c.typed.back().first, c.row})) << c.what;
        EXPECT_FALSE(e.model.Modified()) << c.what;  // moving the view changes no data
    }
}

TEST(DumpEditTyping, AddressCellsRewriteTheirDigitAsEachViewDoes) {
    // The 8-bit address grid raises a hex letter, while the 16-bit one keeps it as typed and
    // rewrites a non-digit to 0.
    Editor e(kLayout512);
    EXPECT_EQ(e.typing.SetEditText(DumpGrid::AddressGB8bit, {9, 1}, U"a").editorText, U"A");
    EXPECT_EQ(e.typing.SetEditText(DumpGrid::AddressSG16Bit, {9, 1}, U"a").editorText, std::nullopt);
    EXPECT_EQ(e.typing.SetEditText(DumpGrid::AddressSG16Bit, {9, 1}, U"x").editorText, U"0");
    // Right after the grid took the focus the first change only uses up the skip.
    e.model.ScrollToRow(0);
    e.typing.GridEnter(DumpGrid::AddressGB8bit);
    EXPECT_FALSE(e.typing.SetEditText(DumpGrid::AddressGB8bit, {8, 1}, U"1").jumped);
    // Column 8 is the sixteens digit, so the address becomes 0x10, which is row 1.
    EXPECT_TRUE(e.typing.SetEditText(DumpGrid::AddressGB8bit, {8, 1}, U"1").jumped);
    EXPECT_EQ(e.model.TopRow(), 1u);
}

TEST(DumpEditTyping, TheCursorWrapsFromTheLastCellOfRow16ToRow1) {
    // The last column is 15 for byte grids, 7 for word grids and 9 for the ten address digits;
    // only the end of row 16 wraps to row 1, the end of another row goes to the next row, and any
    // other cell moves one column right.
    EXPECT_EQ(DumpEditTyping::NextCell(DumpGrid::HexCodeSG8bit, {15, 16}), (DumpCell{0, 1}));
    EXPECT_EQ(DumpEditTyping::NextCell(DumpGrid::HexCodeSG8bit, {15, 3}), (DumpCell{0, 4}));
    EXPECT_EQ(DumpEditTyping::NextCell(DumpGrid::HexCodeSG16Bit, {7, 16}), (DumpCell{0, 1}));
    EXPECT_EQ(DumpEditTyping::NextCell(DumpGrid::AddressGB8bit, {9, 16}), (DumpCell{0, 1}));
    EXPECT_EQ(DumpEditTyping::NextCell(DumpGrid::ASCIICode16BisSG, {14, 16}), (DumpCell{15, 16}));
}

TEST(DumpEditModel, ScrollingCoversExactlyTheBlock) {
    struct Case {
        const char* what;
        uint64_t blockBytes;
        uint64_t maxTopRow;
    };
    // The last top row is the block's row count, rounded up, minus the 16 rows on screen, or 0
    // when there are no more than 16 rows: 0x210000 bytes are 0x21000 rows, so 0x21000 - 16.
    const Case cases[] = {
        {"2048 x 64 with spare data", 135168, 0x20F0},
        {"less than a screen", 100, 0},
        {"exactly a screen", 256, 0},
        {"a half row at the end", 424, 11},
        {"a block of 2 MiB + 64 KiB, past one view segment", 0x210000, 0x210000 / 16 - 16},
    };
    for (const Case& c : cases) {
        Editor e({c.blockBytes, 2, 8});
        EXPECT_EQ(e.model.MaxTopRow(), c.maxTopRow) << c.what;
        e.model.ScrollToRow(c.maxTopRow + 40);
        EXPECT_EQ(e.model.TopRow(), c.maxTopRow) << c.what;
        // Row 16 (or the last row of a short block) ends with the block's last byte.
        const uint64_t lastRow = std::min<uint64_t>(16, (c.blockBytes + 15) / 16);
        const uint32_t lastColumn = static_cast<uint32_t>((c.blockBytes - 1) % 16);
        EXPECT_EQ(e.model.Offset(static_cast<uint32_t>(lastRow), lastColumn), c.blockBytes - 1) << c.what;
        // Offset takes the row first and returns no value for a cell past the block's last byte.
        EXPECT_FALSE(e.model.Offset(static_cast<uint32_t>(lastRow), lastColumn + 1).has_value()) << c.what;
    }
}

TEST(DumpEditModel, BlockAddressesAreSixtyFourBitsWideWithTenDigits) {
    Editor e(kLayout2048x64Spare, 2);
    // Block 2 starts at 2 x 135168 = 0x42000, and the 16-bit view shows half of that as a word
    // address.
    EXPECT_EQ(e.model.RowAddressText(1, DumpView::Bits8), "0000042000");
    EXPECT_EQ(e.model.RowAddressText(1, DumpView::Bits16), "0000021000");
    // The last block of a 64 GiB chip of 512 KiB blocks with their spare bytes lies far past 4 GiB.
    Editor big({0x84000, 0x7C0, 1024}, 0x1FFFF);
    EXPECT_EQ(e.model.RowAddress(2, DumpView::Bits8), 0x42010u);
    EXPECT_EQ(big.model.RowAddressText(1, DumpView::Bits8), "107FF7C000");
}

TEST(DumpEditModel, TheViewStaysOnABlockChangeAndGoesToTheTopWhenTheBufferIsReplaced) {
    Editor e(kLayout512);
    // Another 512-byte block fits the buffer as it is, so the scroll position survives the load.
    e.model.ScrollToRow(10);
    ASSERT_TRUE(e.model.LoadBlock(3));
    EXPECT_EQ(e.model.TopRow(), 10u);
    // A larger block than the buffer holds grows it, which returns the view to the top.
    e.model.CurrentLayout = [] { return ChunkLayout{0x4000, 4, 8}; };
    ASSERT_TRUE(e.model.LoadBlock(1));
    EXPECT_EQ(e.model.TopRow(), 0u);
    e.model.ScrollToRow(100);
    // Replacing the buffer forgets the held block and resets the store's top row as well as the
    // model's.
    e.model.BufferReplaced();
    EXPECT_EQ(e.model.TopRow(), 0u);
    EXPECT_FALSE(e.model.HoldsBlock());
    EXPECT_EQ(e.buffer.ViewTopRow, 0u);
}

// Files of four 64-byte blocks.
constexpr ChunkLayout kSmall{64, 4, 16};

// Bytes that differ by seed, so files and blocks can be told apart; seed + i x 7 wraps past 255.
std::vector<uint8_t> Pattern(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

TEST(DumpEditModel, StoringBlock10WhenTheImageHolds4FillsOnlyTheHoleWithFF) {
    Editor e(kSmall);
    WriteAll(e.File("temp0.bin"), Pattern(256, 1));  // blocks 0 to 3
    WriteAll(e.File("temp3.bin"), Pattern(256, 9));  // blocks 12 to 15, after the block stored
    // With four blocks per file, block 10 lies in temp2.bin at 2 x 64 = 128 bytes in, and that
    // file does not exist yet.
    ASSERT_TRUE(e.model.LoadBlock(10));
    EXPECT_EQ(e.Block(), std::vector<uint8_t>(64, 0xFF));  // a block beyond the image reads 0xFF
    const auto typed = Pattern(64, 50);
    std::copy(typed.begin(), typed.end(), e.buffer.Bytes().begin());
    ASSERT_TRUE(e.model.StoreBlock());
    EXPECT_EQ(ReadAll(e.File("temp0.bin")), Pattern(256, 1));
    EXPECT_FALSE(std::filesystem::exists(e.File("temp1.bin")));  // blocks 4 to 7 still read 0xFF
    // The file grows only to the block's end: blocks 8 and 9 before it are written as 0xFF, and
    // nothing follows block 10.
    std::vector<uint8_t> file2(192, 0xFF);
    std::copy(typed.begin(), typed.end(), file2.begin() + 128);
    EXPECT_EQ(ReadAll(e.File("temp2.bin")), file2);
    EXPECT_EQ(ReadAll(e.File("temp3.bin")), Pattern(256, 9));
}

TEST(DumpEditModel, StoringABlockBeforeAMissingFileNeverOverwritesLaterBlocks) {
    Editor e(kSmall);
    WriteAll(e.File("temp1.bin"), Pattern(256, 3));  // temp0.bin is missing
    // Block 2 lies in the missing temp0.bin, so it loads as 0xFF and the store creates that file
    // at 192 bytes.
    ASSERT_TRUE(e.model.LoadBlock(2));
    e.buffer.Bytes()[0] = 0x00;
    ASSERT_TRUE(e.model.StoreBlock());
    EXPECT_EQ(ReadAll(e.File("temp1.bin")), Pattern(256, 3));
    auto file0 = std::vector<uint8_t>(192, 0xFF);
    file0[128] = 0x00;
    EXPECT_EQ(ReadAll(e.File("temp0.bin")), file0);
}

TEST(DumpEditModel, TheStoreGoesToTheBlockHeldNotToAnotherNumber) {
    Editor e(kSmall);
    WriteAll(e.File("temp0.bin"), Pattern(256, 1));
    WriteAll(e.File("temp1.bin"), Pattern(256, 2));
    // Block 5 is the second block of temp1.bin, at offset 64, so byte 3 lands at 67 and temp0.bin
    // stays as written.
    ASSERT_TRUE(e.model.LoadBlock(5));
    e.buffer.Bytes()[3] = 0x77;
    ASSERT_TRUE(e.model.StoreBlock());
    auto file1 = Pattern(256, 2);
    file1[64 + 3] = 0x77;
    EXPECT_EQ(ReadAll(e.File("temp1.bin")), file1);
    EXPECT_EQ(ReadAll(e.File("temp0.bin")), Pattern(256, 1));
}

TEST(DumpEditModel, TheStoreQuestionStoresOnOkAndReloadsOnCancel) {
    // Collects the messages the model shows and hands back the queued answers.
    ScopedMessages messages;
    Editor e(kSmall);
    WriteAll(e.File("temp0.bin"), Pattern(256, 1));
    ASSERT_TRUE(e.model.LoadBlock(1));
    // With no change there is nothing to settle, so the call succeeds without a question.
    EXPECT_TRUE(e.model.SettlePendingEdits());
    EXPECT_TRUE(messages.shown.empty());  // nothing typed, nothing asked

    e.typing.SetEditText(DumpGrid::HexCodeSG8bit, {0, 1}, U"0");
    e.typing.SetEditText(DumpGrid::HexCodeSG8bit, {0, 1}, U"00");
    // Cancel drops the typed 0x00 by reading block 1 back from temp0.bin at offset 64, and leaves
    // the file as it was.
    messages.answers = {MsgAnswer::Cancel};
    EXPECT_TRUE(e.model.SettlePendingEdits());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Press \"OK\" to store modification,\"CANCLE\" to Ignore it.");
    EXPECT_EQ(messages.shown[0].caption, "Warnning");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(e.buffer.Bytes()[0], Pattern(256, 1)[64]);  // the block as the image holds it
    EXPECT_FALSE(e.model.Modified());
    EXPECT_EQ(ReadAll(e.File("temp0.bin")), Pattern(256, 1));

    e.typing.SetEditText(DumpGrid::HexCodeSG8bit, {0, 1}, U"00");
    messages.answers = {MsgAnswer::Ok};
    EXPECT_TRUE(e.model.SettlePendingEdits());
    // OK writes the byte into block 1's place in temp0.bin and clears the modified state.
    EXPECT_EQ(ReadAll(e.File("temp0.bin"))[64], 0x00);
    EXPECT_FALSE(e.model.Modified());
}

TEST(DumpEditModel, AFailedStoreKeepsTheEditsPendingAndSaysWhy) {
    ScopedMessages messages;
    Editor e(kSmall);
    ASSERT_TRUE(e.model.LoadBlock(1));
    e.typing.SetEditText(DumpGrid::HexCodeSG8bit, {0, 1}, U"1");
    e.typing.SetEditText(DumpGrid::HexCodeSG8bit, {0, 1}, U"12");
    // A directory under the chunk file's name makes the write fail.
    std::filesystem::create_directory(e.File("temp0.bin"));  // a chunk file nothing can write
    messages.answers = {MsgAnswer::Ok};
    EXPECT_FALSE(e.model.SettlePendingEdits());
    // The second message reports the failure and names the file, while the typed byte stays in the
    // buffer and stays marked modified.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("temp0.bin"), std::string::npos);
    EXPECT_TRUE(e.model.Modified());
    EXPECT_EQ(e.buffer.Bytes()[0], 0x12);
}

TEST(DumpEditModel, AFailedLoadLeavesTheBlockShownAsItWas) {
    Editor e(kSmall);
    ASSERT_TRUE(e.model.LoadBlock(5));
    e.buffer.Bytes()[0] = 0x12;
    // Block 1 lies in temp0.bin, now a directory, so its load fails and the buffer keeps block 5
    // with its edited byte.
    std::filesystem::create_directory(e.File("temp0.bin"));
    EXPECT_FALSE(e.model.LoadBlock(1));
    EXPECT_EQ(e.model.HeldBlock(), 5u);
    EXPECT_EQ(e.buffer.Bytes()[0], 0x12);
    // A number past the image's last file names no place at all.
    EXPECT_FALSE(e.model.LoadBlock(kSmall.ImageLimit() / kSmall.blockBytes));
    EXPECT_FALSE(e.model.LoadBlock(UINT64_MAX));
    EXPECT_EQ(e.model.HeldBlock(), 5u);
}

TEST(DumpEditModel, BlockNumbersFromTheEdit) {
    struct Case {
        const char* text;
        uint64_t processBlocks;
        uint64_t shown;
    };
    // A block number comes back only when the text is a decimal number below the process's block
    // count; an empty text, a trailing letter, 1024 or more, a count of 0, or a value too long for
    // 64 bits all give 0.
    const Case cases[] = {
        {"", 1024, 0},     {"12", 1024, 12},   {"1023", 1024, 1023}, {"1024", 1024, 0},
        {"5000", 1024, 0}, {"1a", 1024, 0},    {"0", 0, 0},          {"99999999999999999999999", 1024, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlockInRange(BlockNumberFromText(c.text), c.processBlocks), c.shown) << c.text;
}

}  // namespace
