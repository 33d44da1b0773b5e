// The options dialog's spare-area editor: entries accepted and refused, the picture of one spare group,
// the value edits' replacement text, and the moves to the page-size defaults.
#include <gtest/gtest.h>

#include <string>

#include "chiplib/main_window_state.h"
#include "ui/spare_area_editor.h"

namespace {

// Builds a state whose mark sits at cell mark and whose ECC starts at cell ecc. Both the mark
// value and the fill value are 0xFF. The default mode 2 is the one that leaves the position and
// value edits enabled.
MainWindowState Policy(uint32_t mark, uint32_t ecc, uint8_t mode = 2) {
    MainWindowState state;
    state.SpareSetupMode = mode;
    state.SpareCheckPos = mark;
    state.SpareEccPos = ecc;
    state.SpareCheckValue = 0xFF;
    state.SpareFillValue = 0xFF;
    return state;
}

// Row 1 of the grid as one text: "**" mark, "$$" ECC, the fill elsewhere.
std::string Picture(const SpareAreaEditor& editor) {
    // Each cell is followed by a space, so the text ends with one. For example, mark 5 and ECC 6
    // give "**" as the sixth cell and "$$" as cells 6 to 8.
    std::string row;
    for (const std::string& cell : editor.Layout()) row += cell + " ";
    return row;
}

// The ECC takes three cells from its start, here 6, 7 and 8. Cells 0–4 and 9–15 therefore show the
// fill C3. Values appear as two upper-case hex digits and positions as one, and mode 1 disables
// the edits.
TEST(SpareAreaEditor, CreationShowsThePolicy) {
    MainWindowState state = Policy(5, 6, 1);
    state.SpareCheckValue = 0x0A;
    state.SpareFillValue = 0xC3;
    const SpareAreaEditor editor(state);
    EXPECT_EQ(editor.CheckValueText(), "0A");
    EXPECT_EQ(editor.FillText(), "C3");
    EXPECT_EQ(editor.CheckPosText(), "5");
    EXPECT_EQ(editor.EccPosText(), "6");
    EXPECT_FALSE(editor.EditsEnabled());
    EXPECT_EQ(editor.Header()[0], "00");
    EXPECT_EQ(editor.Header()[15], "0F");
    EXPECT_EQ(Picture(editor), "C3 C3 C3 C3 C3 ** $$ $$ $$ C3 C3 C3 C3 C3 C3 C3 ");
}

TEST(SpareAreaEditor, PositionEntries) {
    struct Case {
        const char* name;
        bool ecc;  // the ECC edit, else the mark edit
        std::string typed;
        std::string shown;
        uint32_t mark, eccStart;
    } cases[] = {
        {"mark inside the ECC bytes is refused", false, "7", "5", 5, 6},
        {"mark on the first ECC byte is refused", false, "6", "5", 5, 6},
        {"mark clear of the ECC moves", false, "9", "9", 9, 6},
        {"mark as a lower-case digit", false, "a", "a", 10, 6},
        {"two characters are refused", false, "10", "5", 5, 6},
        {"a letter past F is refused", false, "G", "5", 5, 6},
        {"an emptied edit waits", false, "", "", 5, 6},
        {"ECC D fits the group", true, "D", "D", 5, 13},
        {"ECC E would run past it", true, "E", "6", 5, 6},
        {"ECC F too", true, "F", "6", 5, 6},
        {"ECC over the mark is refused", true, "4", "6", 5, 6},
        {"ECC just past the mark", true, "0", "0", 5, 0},
    };
    // Every case starts from mark 5 and ECC 6–8. A refused entry puts the edit's previous text
    // back and leaves the state and the accepted positions alone. An emptied edit stays empty but
    // keeps the old positions. The ECC needs three cells inside the 16: start D uses 13–15, start
    // E would need cell 16, and start 4 would cover the mark at 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowState state = Policy(5, 6);
        SpareAreaEditor editor(state);
        if (c.ecc) editor.ECCPosEditChange(c.typed);
        else editor.CheckPosEditChange(c.typed);
        EXPECT_EQ(c.ecc ? editor.EccPosText() : editor.CheckPosText(), c.shown);
        EXPECT_EQ(state.SpareCheckPos, c.mark);
        EXPECT_EQ(state.SpareEccPos, c.eccStart);
        EXPECT_EQ(editor.AcceptedCheckPos, c.mark);
        EXPECT_EQ(editor.AcceptedEccPos, c.eccStart);
        EXPECT_EQ(editor.Layout()[c.mark], "**");
        // For example, start 13 must paint 13, 14 and 15.
        for (uint32_t e = c.eccStart; e < c.eccStart + 3; ++e) EXPECT_EQ(editor.Layout()[e], "$$") << e;
    }
}

// Moving the mark from 5 to 9 puts the fill FF back into cell 5. Moving the ECC to 0 then clears
// cells 6–8 and paints cells 0–2.
TEST(SpareAreaEditor, MovingTheMarkRepaintsItsOldCell) {
    MainWindowState state = Policy(5, 6);
    SpareAreaEditor editor(state);
    editor.CheckPosEditChange("9");
    EXPECT_EQ(Picture(editor), "FF FF FF FF FF FF $$ $$ $$ ** FF FF FF FF FF FF ");
    editor.ECCPosEditChange("0");
    EXPECT_EQ(Picture(editor), "$$ $$ $$ FF FF FF FF FF FF ** FF FF FF FF FF FF ");
}

// Two hex digits in either case are stored and kept as typed. A single digit stays on screen but
// leaves the stored 0x12 unchanged. An empty, non-hex or three-character entry is replaced by "FF"
// and stores 0xFF.
TEST(SpareAreaEditor, ValueEdits) {
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
        uint32_t value;
    } cases[] = {
        {"two digits", "3c", "3c", 0x3C},
        {"one digit waits for the second", "F", "F", 0x12},
        {"emptied", "", "FF", 0xFF},
        {"a character that is no digit", "G1", "FF", 0xFF},
        {"three characters", "123", "FF", 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowState state = Policy(5, 6);
        state.SpareCheckValue = 0x12;
        state.SpareFillValue = 0x12;
        SpareAreaEditor editor(state);
        editor.CheckValueEditChange(c.typed);
        EXPECT_EQ(editor.CheckValueText(), c.shown);
        EXPECT_EQ(state.SpareCheckValue, c.value);
        editor.FillEditChange(c.typed);
        EXPECT_EQ(editor.FillText(), c.shown);
        EXPECT_EQ(state.SpareFillValue, c.value);
        // The fill is painted everywhere but at the mark and the ECC bytes.
        EXPECT_EQ(editor.Layout()[0], c.shown);
        EXPECT_EQ(editor.Layout()[5], "**");
        EXPECT_EQ(editor.Layout()[7], "$$");
    }
}

// Choosing mode 1 disables the edits and resets both values to 0xFF. For 512-byte pages it moves
// the mark to 5 and the ECC to 6. For 2048 it moves the mark to 0 and the ECC to 8. The cases
// include a target that lies under a current position, e.g. 512 from mark 7 and ECC 4–6: the new
// mark 5 is inside the old ECC, and the new ECC 6–8 covers the old mark 7.
TEST(SpareAreaEditor, DefaultSettingMovesToThePageSizePositions) {
    struct Case {
        const char* name;
        uint32_t pageSize, mark, ecc;
        uint32_t wantMark, wantEcc;
    } cases[] = {
        {"512: the mark waits at F while the ECC moves over its place", 512, 7, 4, 5, 6},
        {"2048: the mark waits at F while the ECC leaves its place", 2048, 9, 0, 0, 8},
        {"512: the mark already there", 512, 5, 10, 5, 6},
        {"2048: mark first, then the ECC", 2048, 3, 4, 0, 8},
        {"2048: the ECC covers the target, the mark is clear", 2048, 12, 0, 0, 8},
        {"other page sizes keep the positions", 4096, 9, 2, 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowState state = Policy(c.mark, c.ecc);
        // Values other than 0xFF make the reset by the mode click visible.
        state.SpareCheckValue = 0x00;
        state.SpareFillValue = 0x11;
        SpareAreaEditor editor(state);
        editor.SetupModeClick(1, c.pageSize);
        EXPECT_EQ(state.SpareSetupMode, 1);
        EXPECT_FALSE(editor.EditsEnabled());
        EXPECT_EQ(state.SpareCheckPos, c.wantMark);
        EXPECT_EQ(state.SpareEccPos, c.wantEcc);
        EXPECT_EQ(editor.CheckPosText().size(), 1u);
        EXPECT_EQ(state.SpareCheckValue, 0xFFu);
        EXPECT_EQ(state.SpareFillValue, 0xFFu);
        EXPECT_EQ(editor.FillText(), "FF");
        EXPECT_EQ(editor.Layout()[c.wantMark], "**");
        // Counting proves that no stale mark or ECC cell remains from an intermediate move:
        // exactly one "**" and three "$$".
        int marks = 0, eccs = 0;
        for (const std::string& cell : editor.Layout()) {
            marks += cell == "**";
            eccs += cell == "$$";
        }
        EXPECT_EQ(marks, 1);
        EXPECT_EQ(eccs, 3);
    }
}

// Modes 2 and 0 only enable or disable the edits and store the mode. The positions stay as they
// were.
TEST(SpareAreaEditor, OtherChoicesOnlySwitchTheEdits) {
    MainWindowState state = Policy(5, 6, 1);
    SpareAreaEditor editor(state);
    editor.SetupModeClick(2, 2048);
    EXPECT_TRUE(editor.EditsEnabled());
    editor.SetupModeClick(0, 2048);
    EXPECT_FALSE(editor.EditsEnabled());
    EXPECT_EQ(state.SpareSetupMode, 0);
    EXPECT_EQ(state.SpareCheckPos, 5u);  // nothing else changes
    EXPECT_EQ(state.SpareEccPos, 6u);
}

}  // namespace
