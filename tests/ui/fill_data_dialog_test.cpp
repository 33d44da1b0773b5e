/*
 * Tests the fill dialog through the buffer tool fixture: how it reads its settings when shown, how
 * the user-defined tick enables its boxes, and a fill of a chosen range followed by a checksum
 * through the get-sum dialog. It also covers seeded random data with spare-area ECC, refused
 * ranges and every way out. Each test builds a fresh dialog on the fixture's Host and drives it by
 * setting edits and clicking. It then checks the image bytes and the messages, sums and progress
 * captions the fixture records.
 */
#include "ui/fill_data_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "operations/spare_ecc.h"
#include "tests/ui/buffer_tool_fixture.h"
#include "ui/get_sum_dialog.h"

namespace {

using FillDataDialogTest = BufferToolTest;

// Settings hold numbers in decimal and the edits show hexadecimal. UserData 10 shows "A" and 90
// shows "5A"; UserWordData 18 shows "0012" and 4660 shows "1234". The word edit is padded to four
// digits and the byte edit is not. With no section at all the edits show FF and FFFF.
TEST_F(FillDataDialogTest, FormShowTakesItsChoicesFromTheSettings) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        int pattern;
        bool user, word;
        const char *byteText, *wordText;
    } cases[] = {
        {"no section", {}, 0, false, false, "FF", "FFFF"},
        {"a pattern", {{"Select", "3"}, {"UserData", "10"}, {"UserWordData", "18"}}, 3, false, false, "A", "0012"},
        {"a user word", {{"UserCheck", "1"}, {"UserByteWordSel", "1"}, {"UserWordData", "4660"}}, 0, true, true, "FF", "1234"},
        {"a user byte", {{"UserCheck", "1"}, {"UserData", "90"}}, 0, true, false, "5A", "FFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes to the same section, so erasing it first keeps one case's keys out of
        // the next.
        EraseProfileSection(Settings(), "FillDataDlg");
        for (const auto& [key, value] : c.keys) WriteProfileString(Settings(), "FillDataDlg", key, value);
        TFillDataDialog dialog(Host());
        dialog.show();
        EXPECT_EQ(dialog.Pattern(), c.pattern);
        EXPECT_EQ(dialog.UserDefineByteEdit->text(), c.byteText);
        EXPECT_EQ(dialog.UserDefineWordEdit->text(), c.wordText);
        // The tick decides the enables: the pattern group only without it, the user group only
        // with it, and of the two value edits only the one matching the byte or word choice.
        EXPECT_EQ(dialog.UserDefineCheckBox->isChecked(), c.user);
        EXPECT_EQ(dialog.FillDataRadioGroup->isEnabled(), !c.user);
        EXPECT_EQ(dialog.UserDefineRadioGroup->isEnabled(), c.user);
        EXPECT_EQ(dialog.UserDefineByteEdit->isEnabled(), c.user && !c.word);
        EXPECT_EQ(dialog.UserDefineWordEdit->isEnabled(), c.user && c.word);
        EXPECT_EQ(dialog.EAddEdit8->text(), "000000FFFF");
        // The operator's own switch follows the same rule.
        dialog.UserDefineCheckBox->setChecked(!c.user);
        EXPECT_EQ(dialog.FillDataRadioGroup->isEnabled(), c.user);
    }
}

TEST_F(FillDataDialogTest, ABoxLeftTickedKeepsItsValueEditable) {
    TFillDataDialog dialog(Host());
    WhileShown([&dialog](QDialog&) {
        dialog.UserDefineCheckBox->setChecked(true);
        dialog.CancelBtn->click();
    });
    // A tick made before Cancel is still there on the next showing, with its byte edit enabled and
    // the pattern group disabled.
    dialog.Execute();
    dialog.show();
    EXPECT_TRUE(dialog.UserDefineCheckBox->isChecked());
    EXPECT_TRUE(dialog.UserDefineByteEdit->isEnabled());
    EXPECT_FALSE(dialog.FillDataRadioGroup->isEnabled());
}

TEST_F(FillDataDialogTest, OkFillsOnlyTheRangeThenSumsIt) {
    const std::vector<uint8_t> around(0x300, 0x5A);
    ASSERT_TRUE(Image().Write(0, around));
    TGetSumDialog sum(Host());
    // The fill sums its range through this global dialog, so it points at a local one for the run
    // and is cleared afterwards.
    GetSumDialog = &sum;
    TFillDataDialog dialog(Host());
    WhileShown([&](QDialog&) {
        dialog.UserDefineCheckBox->setChecked(true);
        dialog.SetUserWord(true);
        dialog.UserDefineWordEdit->setText("12");
        dialog.EditSide = 2;
        dialog.SAddEdit8->setText("0000000100");
        // Byte addresses 0x100 to 0x103 inclusive, four bytes.
        dialog.EAddEdit8->setText("0000000103");
        dialog.FillBtn->click();
    });
    EXPECT_EQ(dialog.Execute(), 1);
    GetSumDialog = nullptr;
    EXPECT_EQ(dialog.UserDefineWordEdit->text(), "0012") << "the word is shown padded";
    std::vector<uint8_t> expected = around;
    // The word 0x12 lands low byte first, so the range holds 12 00 12 00 and every byte outside it
    // keeps 0x5A.
    for (int i = 0; i < 4; ++i) expected[0x100 + i] = i % 2 == 0 ? 0x12 : 0x00;
    EXPECT_EQ(ImageBytes(0, 0x300), expected);
    // The checksum dialog sums the range at once: 12 00 12 00.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "00000024");
    EXPECT_EQ(sums, std::vector<std::string>{"00000024"});
    // The sum dialog's word start is the byte start halved: 0x100 gives 0x80.
    EXPECT_EQ(sum.StartAddEdit16->text(), "0000000080");
    EXPECT_EQ(progress.captions, (std::vector<std::string>{"Fill Data...", "Get Sum..."}));
}

TEST_F(FillDataDialogTest, RandomDataTakesTheSeedAndSpareCarriesTheEcc) {
    // Each 512-byte page is followed by 16 spare bytes in the image, so the first page and its
    // spare take bytes 0 to 527.
    geometry = MakeGeometry(512, 32, 1, true);
    TFillDataDialog dialog(Host());
    // Pattern 2 is the random fill; a fixed seed makes its output repeatable.
    dialog.Seed = [] { return uint64_t(42); };
    dialog.show();
    dialog.SetPattern(2);
    dialog.EditSide = 2;
    dialog.SAddEdit8->setText("0");
    dialog.EAddEdit8->setText("3FF");
    dialog.FillBtnClick();
    const auto first = ImageBytes(0, 528);
    std::vector<uint8_t> spare(16, 0xFF);
    // The spare must equal GenerateSpareEcc over the page's 512 data bytes with this policy.
    GenerateSpareEcc(first.data(), 512, 1, spare.data(), SparePolicy{5, 6, 0xFF});
    EXPECT_TRUE(std::equal(spare.begin(), spare.end(), first.begin() + 512));
    EXPECT_LT(std::count(first.begin(), first.begin() + 512, first[0]), 16) << "random data, not a constant";
    dialog.show();
    dialog.SetPattern(2);
    dialog.EditSide = 2;
    dialog.SAddEdit8->setText("0");
    dialog.EAddEdit8->setText("3FF");
    // Zeroing the page first means the match below can only come from the second fill.
    ASSERT_TRUE(Image().Write(0, std::vector<uint8_t>(528, 0)));
    dialog.FillBtnClick();
    EXPECT_EQ(ImageBytes(0, 528), first) << "the same seed gives the same data";
}

TEST_F(FillDataDialogTest, RefusalsWriteNothing) {
    const std::vector<uint8_t> old(0x200, 0x33);
    ASSERT_TRUE(Image().Write(0, old));
    const struct {
        const char* what;
        const char *start, *end, *wordEnd;
        const char* message;
    } cases[] = {
        {"start equal to end", "10", "10", "8", "Range Error!!"},
        {"empty word end", "0", "10", "", "'' is not a valid integer value"},
        {"past the chip", "0", "100000", "80000", "The range ends at 0000100000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        TFillDataDialog dialog(Host());
        dialog.show();
        dialog.SetPattern(1);
        dialog.EditSide = 2;
        dialog.SAddEdit8->setText(c.start);
        dialog.EAddEdit8->setText(c.end);
        // The word end is parsed even with EditSide 2, so an empty one is refused as an invalid
        // integer.
        dialog.EAddEdit16->setText(c.wordEnd);
        dialog.FillBtnClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        // Messages are matched by prefix. Each refusal shows exactly one, leaves the dialog open
        // and keeps the 0x200 bytes of 0x33.
        EXPECT_EQ(messages.shown[0].text.rfind(c.message, 0), 0u) << messages.shown[0].text;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(ImageBytes(0, 0x200), old);
    }
}

TEST_F(FillDataDialogTest, EveryWayOutButOkIsCancel) {
    for (WayOut way : {WayOut::Cancel, WayOut::Escape, WayOut::CloseBox}) {
        SCOPED_TRACE(int(way));
        // OK is set to 1 first so each way out can be seen writing it back as 0.
        WriteProfileString(Settings(), "FillDataDlg", "OK", "1");
        TFillDataDialog dialog(Host());
        WhileShown([&](QDialog&) { Leave(dialog, dialog.CancelBtn, way); });
        EXPECT_EQ(dialog.Execute(), 0);
        EXPECT_EQ(Setting("FillDataDlg", "OK"), "0");
        // Leaving without filling writes no temporary chunk file.
        EXPECT_FALSE(std::filesystem::exists(Temp() / "temp0.bin"));
    }
}

TEST_F(FillDataDialogTest, IsDrawnWhole) {
    TFillDataDialog dialog(Host());
    EXPECT_EQ(dialog.windowTitle(), "Fill Data");
    ExpectDrawnWhole(dialog, QSize(380, 302));
}

}  // namespace
