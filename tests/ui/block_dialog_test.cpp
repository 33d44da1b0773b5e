/*
 * Tests the dialog that copies, moves or swaps a byte range of the buffer image. They cover its
 * default fields, how the destination end follows the edits in the 8-bit and 16-bit views, what OK
 * writes, which ranges are refused with a message, and that every other way out writes nothing.
 * Each test builds the dialog on the fixture's host and edits its fields. It then checks the image
 * bytes, the recorded messages, the progress captions and the stored settings.
 */
#include "ui/block_dialog.h"

#include <QPushButton>

#include "tests/ui/buffer_tool_fixture.h"

namespace {

using BlockDialogTest = BufferToolTest;

// Each byte is i*3+1 modulo 256, so neighbouring bytes differ and any shifted copy shows: byte 0
// is 01, byte 1 is 04, and byte 0x55 wraps from 0x100 to 00.
std::vector<uint8_t> Counting(std::size_t n) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 3 + 1);
    return bytes;
}

TEST_F(BlockDialogTest, FormShowAndTheDestinationEnd) {
    TBlockDialog dialog(Host());
    dialog.show();
    EXPECT_EQ(dialog.StardAddEdit->text(), "0000000000");
    EXPECT_EQ(dialog.EndAddEdit->text(), "000000FFFF");
    EXPECT_EQ(dialog.DistSAdd8->text(), "0000000000");
    EXPECT_EQ(dialog.DistSAdd16->text(), "0000000000");
    EXPECT_EQ(dialog.DistSAddLabel->text(), "000000FFFF");
    // The 16-bit view halves byte addresses, so the default end FFFF reads 7FFF in words.
    EXPECT_EQ(dialog.DistSAdd16Label->text(), "0000007FFF");
    // Source 0..FF and destination start 100 end at 1FF, in both views.
    Retype(dialog.EndAddEdit, "FF");
    Retype(dialog.DistSAdd8, "100");
    EXPECT_EQ(dialog.DistSAddLabel->text(), "00000001FF");
    // The destination end is 100 + (FF - 0) = 1FF; halved for words, start 100 and end 1FF read 80
    // and FF.
    EXPECT_EQ(dialog.DistSAdd16->text(), "0000000080");
    EXPECT_EQ(dialog.DistSAdd16Label->text(), "00000000FF");
    // Move alone offers its fill byte; an emptied fill byte reads FF again.
    EXPECT_FALSE(dialog.MoveEdit->isEnabled());
    dialog.SetAction(1);
    EXPECT_TRUE(dialog.MoveEdit->isEnabled() && dialog.MoveLabel->isEnabled());
    dialog.MoveEdit->clear();
    EXPECT_EQ(dialog.MoveEdit->text(), "FF");
    dialog.SetAction(2);
    EXPECT_FALSE(dialog.MoveEdit->isEnabled());
}

TEST_F(BlockDialogTest, OkRunsTheActionWithTheDestinationComputedFromTheEdits) {
    // Both cases send source 0..FF to 80, overlapping it by 0x80 bytes. The expected image is
    // built from the old bytes, so the result must match reading the whole source before writing.
    // Move also fills the uncovered 0..7F with its fill byte.
    const auto old = Counting(0x200);
    const struct {
        const char* what;
        int action;
        const char* moveFill;
        std::vector<uint8_t> expected;  // bytes 0..1FF afterwards
    } cases[] = {
        {"copy onto its own upper half", 0, "FF",
         [&] { auto v = old; std::copy(old.begin(), old.begin() + 0x100, v.begin() + 0x80); return v; }()},
        {"move with fill 00", 1, "00",
         [&] { auto v = old; std::copy(old.begin(), old.begin() + 0x100, v.begin() + 0x80); std::fill_n(v.begin(), 0x80, 0); return v; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Image().Write(0, old));
        TBlockDialog dialog(Host());
        WhileShown([&](QDialog&) {
            dialog.SetAction(c.action);
            dialog.MoveEdit->setText(c.moveFill);
            Retype(dialog.EndAddEdit, "FF");
            Retype(dialog.DistSAdd8, "80");
            dialog.DistSAddLabel->setText("junk");  // the label plays no part in the result
            dialog.GetSumBtn->click();
        });
        EXPECT_EQ(dialog.Execute(), 1);
        EXPECT_EQ(ImageBytes(0, 0x200), c.expected);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(progress.captions.back(), "Block Process");
    }
}

TEST_F(BlockDialogTest, RefusedRangesWriteNothingAndKeepTheDialogOpen) {
    const auto old = Counting(0x200);
    const struct {
        const char* what;
        int action;
        const char *start, *end, *dest;
        const char* message;
    } cases[] = {
        {"swap onto an overlapping range", 2, "0", "FF", "80", "Range Error!!"},
        {"start equal to end", 0, "10", "10", "80", "Range Error!!"},
        {"destination past the chip", 0, "0", "FF", "FFFF80", "The range ends at 000100007F"},
        {"empty destination", 0, "0", "FF", "", "'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Image().Write(0, old));
        messages.shown.clear();
        TBlockDialog dialog(Host());
        dialog.show();
        dialog.SetAction(c.action);
        dialog.EditSide = 2;
        dialog.StardAddEdit->setText(c.start);
        dialog.EndAddEdit->setText(c.end);
        dialog.DistSAdd8->setText(c.dest);
        dialog.GetSumBtnClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        // rfind at position 0 matches only at the start, so each message is checked as a prefix;
        // the past-the-chip message goes on past the range end shown.
        EXPECT_EQ(messages.shown[0].text.rfind(c.message, 0), 0u) << messages.shown[0].text;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(ImageBytes(0, 0x200), old);
    }
}

TEST_F(BlockDialogTest, EveryWayOutButOkIsCancel) {
    ASSERT_TRUE(Image().Write(0, Counting(0x100)));
    for (WayOut way : {WayOut::Cancel, WayOut::Escape, WayOut::CloseBox}) {
        SCOPED_TRACE(int(way));
        // OK is preset to 1, so the expected 0 shows that this way out wrote it.
        WriteProfileString(Settings(), "BlockDlg", "OK", "1");
        TBlockDialog dialog(Host());
        WhileShown([&](QDialog&) {
            dialog.DistSAdd8->setText("80");
            Leave(dialog, dialog.ExitBtn, way);
        });
        EXPECT_EQ(dialog.Execute(), 0);
        EXPECT_EQ(Setting("BlockDlg", "OK"), "0");
        EXPECT_EQ(ImageBytes(0, 0x100), Counting(0x100));
        // No progress caption means no block process started.
        EXPECT_TRUE(progress.captions.empty());
    }
}

TEST_F(BlockDialogTest, IsDrawnWhole) {
    TBlockDialog dialog(Host());
    EXPECT_EQ(dialog.windowTitle(), "Block Process");
    ExpectDrawnWhole(dialog, QSize(540, 262));
}

}  // namespace
