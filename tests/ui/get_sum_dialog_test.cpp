/*
 * Tests the checksum dialog through the buffer tool fixture. It covers the paired byte and word
 * address edits that write each other, the buttons that fill a range, a sum shown in a message box
 * and in the editor labels, refusals, and the ways out. Each test drives a fresh dialog on the
 * fixture's Host by typing, clicking or calling its handlers. It checks the edits and the
 * messages, sums and progress the fixture records.
 */
#include "ui/get_sum_dialog.h"

#include <QPushButton>

#include "tests/ui/buffer_tool_fixture.h"

namespace {

using GetSumDialogTest = BufferToolTest;

TEST_F(GetSumDialogTest, TypingInOneEditOfAPairWritesItsTwin) {
    TGetSumDialog dialog(Host());
    // All four edits are cleared so any twin text comes only from the typing below.
    for (QLineEdit* edit : {dialog.StardAddEdit, dialog.StartAddEdit16, dialog.EndAddEdit, dialog.EndStartAdd16})
        edit->clear();
    Type(dialog.StardAddEdit, "10");
    // Byte address 0x10 halves to word address 8, shown padded to ten digits.
    EXPECT_EQ(dialog.StartAddEdit16->text(), "0000000008");
    Type(dialog.EndStartAdd16, "13");
    // Word end 0x13 doubles to byte end 0x26.
    EXPECT_EQ(dialog.EndAddEdit->text(), "0000000026");
    EXPECT_EQ(dialog.EndStartAdd16->text(), "13") << "the twin did not write back";
    // Only hexadecimal keys pass, a-f as A-F; the twin does not write back into the edit being typed.
    Retype(dialog.StardAddEdit, "1g-c");
    // "g" and "-" are dropped and "c" becomes "C", so 0x1C halves to 0xE in the twin.
    EXPECT_EQ(dialog.StardAddEdit->text(), "1C");
    EXPECT_EQ(dialog.StartAddEdit16->text(), "000000000E");
    Retype(dialog.StardAddEdit, "123456789ABC");
    // Typing stops at ten digits.
    EXPECT_EQ(dialog.StardAddEdit->text(), "123456789A");
    // A paste (the edit's own context menu offers one) is cut at its first character that is no digit.
    dialog.StardAddEdit->clear();
    dialog.StardAddEdit->insert("12G4");
    EXPECT_EQ(dialog.StardAddEdit->text(), "12");
}

TEST_F(GetSumDialogTest, TheRangeButtonsFillBothViews) {
    const std::filesystem::path file = Dir() / "five.bin";
    // The file-range button finds its file through the load dialog's Name setting.
    WriteProfileString(Settings(), "LoadDlg", "Name", file.string());
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("12345", f);
    std::fclose(f);
    TGetSumDialog dialog(Host());
    const struct {
        QPushButton* button;
        const char *byteEnd, *wordEnd;
    } cases[] = {
        {dialog.FillICSizeBB, "000000FFFF", "0000007FFF"},   // 4 blocks to process
        {dialog.FillMaxRange, "000001FFFF", "000000FFFF"},   // 8 valid blocks
        {dialog.FillFileRange, "0000000004", "0000000001"},  // the 5-byte file last loaded
    };
    // The word end is the count of whole words less one. 0x10000 bytes give 0x7FFF, and the 5-byte
    // file holds two whole words, so 1. Every button leaves EditSide at 2, whatever it was before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->text().toStdString());
        dialog.EditSide = 1;
        c.button->click();
        EXPECT_EQ(dialog.EditSide, 2u);
        EXPECT_EQ(dialog.StardAddEdit->text(), "0000000000");
        EXPECT_EQ(dialog.StartAddEdit16->text(), "0000000000");
        EXPECT_EQ(dialog.EndAddEdit->text(), c.byteEnd);
        EXPECT_EQ(dialog.EndStartAdd16->text(), c.wordEnd);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(GetSumDialogTest, OkShowsTheSumEverywhereAndCloses) {
    ASSERT_TRUE(Image().Write(0, std::vector<uint8_t>{1, 2, 3, 4}));
    TGetSumDialog dialog(Host());
    std::vector<std::string> labels;
    // The callback captures the two label texts the dialog hands to the editor.
    dialog.ShowEditorSum = [&labels](const std::string& sum, const std::string& range) {
        labels = {sum, range};
    };
    WhileShown([&dialog](QDialog&) {
        dialog.StardAddEdit->setText("0000000000");
        dialog.EndAddEdit->setText("0000000003");
        dialog.GetSumBtn->click();
    });
    EXPECT_EQ(dialog.Execute(), 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    // 1 + 2 + 3 + 4 = 10, shown as eight hexadecimal digits.
    EXPECT_EQ(messages.shown[0].text, "0000000A");
    EXPECT_EQ(messages.shown[0].caption, "CheckSum");
    EXPECT_EQ(labels, (std::vector<std::string>{"Check Sum : 0000000AH", "Range :0000000000~0000000003"}));
    EXPECT_EQ(sums, std::vector<std::string>{"0000000A"});
    EXPECT_EQ(progress.captions, std::vector<std::string>{"Get Sum..."});
    // The progress window is opened for the sum and closed exactly once.
    EXPECT_EQ(progress.closed, 1);
}

TEST_F(GetSumDialogTest, RefusalsKeepTheDialogOpenAndTheSumBoxAsItWas) {
    // A folder where temp1.bin belongs makes reading that chunk fail.
    std::filesystem::create_directory(Temp() / "temp1.bin");  // a folder in a chunk file's place
    TGetSumDialog dialog(Host());
    dialog.show();
    const struct {
        const char *what, *start, *end, *wordEnd;
        const char* message;
        bool icRange;  // the edits show the "IC" range afterwards
    } cases[] = {
        {"start equal to end", "100", "100", "80", "Range Error!!", true},
        {"word end past 7FFFFFFFFF", "0", "100", "8000000000", "Range Error!!", true},
        {"empty start", "", "100", "80", "'' is not a valid integer value", false},
        {"past the chip", "0", "100000", "80000", "The range ends at 0000100000, past the chip's last address 00000FFFFF !", false},
        {"unreadable chunk file", "3FFFFF00", "40000010", "20000008", "Cannot open file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The unreadable file lies past a 64-block chip: no chip size for that case.
        chipBytes = std::string(c.what) == "past the chip" ? 64 * kBlockBytes : 0;
        messages.shown.clear();
        dialog.EditSide = 2;
        dialog.StardAddEdit->setText(c.start);
        dialog.EndAddEdit->setText(c.end);
        dialog.EndStartAdd16->setText(c.wordEnd);
        dialog.GetSumBtnClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text.rfind(c.message, 0), 0u) << messages.shown[0].text;
        EXPECT_TRUE(dialog.isVisible());
        // After the two range errors the edits are reset to the IC range ending at 000000FFFF;
        // after the other refusals they keep what was typed.
        EXPECT_EQ(dialog.EndAddEdit->text() == "000000FFFF", c.icRange);
    }
    // No refusal records a sum.
    EXPECT_TRUE(sums.empty());
}

TEST_F(GetSumDialogTest, EveryWayOutButOkIsCancel) {
    for (WayOut way : {WayOut::Cancel, WayOut::Escape, WayOut::CloseBox}) {
        SCOPED_TRACE(int(way));
        // OK is primed to 1 so each way out can be seen writing 0.
        WriteProfileString(Settings(), "GetSumDlg", "OK", "1");
        TGetSumDialog dialog(Host());
        WhileShown([&dialog, way](QDialog&) { Leave(dialog, dialog.ExitBtn, way); });
        EXPECT_EQ(dialog.Execute(), 0);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(Setting("GetSumDlg", "OK"), "0");
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(sums.empty());
    }
}

TEST_F(GetSumDialogTest, IsDrawnWhole) {
    TGetSumDialog dialog(Host());
    EXPECT_EQ(dialog.windowTitle(), "Get Check Sum");
    // The dialog keeps itself above other windows.
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    ExpectDrawnWhole(dialog, QSize(380, 146));
}

}  // namespace
