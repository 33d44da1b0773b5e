// The chip selection dialog over a small chip library in a scratch program folder.
#include "ui/select_ic_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/main_form.h"
#include "ui/modal.h"
#include "tests/platform/watched_node.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string Chip(const std::string& type, const std::string& extra = "", const std::string& pageSize = "512") {
    return "[QX_37ExternValue]\nTYPE=" + type + "\nPIN=48\nICSIZE=128M\nManCode=AD\nDevCode=79\nread_vcc=33\n"
           "program_vcc=5\nBlockCount=1024\nPageOfBlock=32\npage_size=" + pageSize + "\n" + extra;
}

// Makers listed out of order (the list sorts itself) and one missing key.
const char* const kIndex =
    "[ITEM]\nValue=5\n0001=SAMSUNG\n0002=HYNIX\n0004=HYUNDAI\n0005=atmel\n"
    "[HYNIX]\nValue=3\n0001=HY27UF\n0002=HY27UA\n0003=HY27SS\n"
    "HY27UA=HYNIX\\HY27UA.INI\nHY27UF=HYNIX\\HY27UF.INI\nHY27SS=HYNIX\\HY27SS.INI\n"
    "[SAMSUNG]\nValue=0x5\n0001=K9F\n0002=PAL16\n0003=PAL22\n0004=PALLOW\n0005=EP27\n"
    "K9F=SAMSUNG\\K9F.INI\nPAL16=SAMSUNG\\PAL16.INI\nPAL22=SAMSUNG\\PAL22.INI\nPALLOW=SAMSUNG\\PALLOW.INI\n"
    "EP27=SAMSUNG\\EP27.INI\n"
    "[HYUNDAI]\nValue=0\n"
    "[atmel]\nValue=1\n0001=AT\nAT=ATMEL\\MISSING.INI\n";

class SelectDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvaren_select_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        WriteText(dir / "Select.ini", kIndex);
        WriteText(dir / "INI/HYNIX/HY27UA.INI", Chip("NAND", "Note=Use socket A\nIC_Information1=None\n"));
        WriteText(dir / "INI/HYNIX/HY27UF.INI", Chip("NAND", "", "2048"));
        WriteText(dir / "INI/HYNIX/HY27SS.INI", "[QX_37ExternValue]\npage_size=4096\n");
        WriteText(dir / "INI/SAMSUNG/K9F.INI", Chip("NAND"));
        WriteText(dir / "INI/SAMSUNG/PAL16.INI", Chip("PLD 16V8"));
        WriteText(dir / "INI/SAMSUNG/PAL22.INI", Chip("PLD"));
        WriteText(dir / "INI/SAMSUNG/PALLOW.INI", Chip("pld"));
        WriteText(dir / "INI/SAMSUNG/EP27.INI", Chip("EPROM"));
        SetAppDir(dir);
        form = std::make_unique<TMainForm>();
        messages.shown.clear();
    }
    void TearDown() override {
        dialog.reset();
        form.reset();
        SetAppDir({});
        fs::remove_all(dir);
    }
    TSelectICDialog& Dialog() {
        if (!dialog) dialog = std::make_unique<TSelectICDialog>(*form);
        return *dialog;
    }
    static std::vector<std::string> Items(QListWidget* list) {
        std::vector<std::string> items;
        for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
        return items;
    }
    std::string Setting(const char* key) {
        return ReadProfileString(dir / "History_1.ini", "SelectDlg", key, "<absent>");
    }
    void Choose(const char* maker, const char* type) {
        Dialog().ManuEdit->setText(maker);
        Dialog().IcTypeEdit->setText(type);
    }
    // Adds `types` of a sixth maker to the index, in this order, each with the chip-file entry that follows
    // it; the entries' lines go into the maker's section in the order given by `entryOrder`.
    void AddMaker(const std::string& maker, const std::vector<std::pair<std::string, std::string>>& types,
                  const std::vector<std::size_t>& entryOrder) {
        std::string index = kIndex;
        index.replace(index.find("Value=5"), 7, "Value=6\n0006=" + maker);
        index += "[" + maker + "]\nValue=" + std::to_string(types.size()) + "\n";
        for (std::size_t i = 0; i < types.size(); ++i) {
            char key[24];
            std::snprintf(key, sizeof key, "%04zX", i + 1);
            index += key + ("=" + types[i].first) + "\n";
        }
        for (std::size_t i : entryOrder) index += types[i].first + "=" + types[i].second + "\n";
        WriteText(dir / "Select.ini", index);
    }

    fs::path dir;
    ScopedMessages messages;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TSelectICDialog> dialog;
};

TEST(ChipIndexCount, ReadsHexadecimalTextAndCapsIt) {
    struct Case {
        const char* text;
        unsigned count;
    } cases[] = {{"A", 10}, {"1A", 26}, {"0x1A", 26}, {" 10", 16}, {"", 0}, {"zz", 0}, {"12G", 18},
                 {"FFFF", 0xFFFF}, {"100000", 0xFFFF}, {"-1", 0xFFFF}};
    for (const Case& c : cases) EXPECT_EQ(ParseIndexCount(c.text), c.count) << c.text;
}

TEST(CategoryFilter, MatchesTheTypeUpToItsFirstBlankExactly) {
    struct Case {
        int index;
        const char* type;
        bool passes;
    } cases[] = {
        {0, "<none>", true},   {1, "PLD", true},     {1, "PLD 16V8", true}, {1, "pld", false},
        {1, "PLDX", false},    {2, "MPU", true},     {3, "EEPROM", true},   {4, "EPROM", true},
        {4, "EEPROM", false},  {9, "EPROM", true},   {-1, "PLD", false},    {1, "<none>", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TypePassesFilter(c.index, c.type), c.passes) << c.index << " " << c.type;
}

TEST_F(SelectDialogTest, ListsMakersSortedWithAMissingKeyAsZero) {
    EXPECT_EQ(Items(Dialog().MaunListBox), (std::vector<std::string>{"0", "atmel", "HYNIX", "HYUNDAI", "SAMSUNG"}));
}

TEST_F(SelectDialogTest, TypeListFollowsTheCategoryFilterOfTheSettings) {
    struct Case {
        const char* setting;
        std::vector<std::string> samsung;
    } cases[] = {
        {nullptr, {"EP27", "K9F", "PAL16", "PAL22", "PALLOW"}},
        {"1", {"PAL16", "PAL22"}},
        {"4", {"EP27"}},
        {"9", {"EP27"}},
        {"-1", {}},
    };
    for (const Case& c : cases) {
        dialog.reset();
        if (c.setting) WriteProfileString(dir / "History_1.ini", "SelectDlg", "Type", c.setting);
        Dialog().ManuEdit->setText("SAMSUNG");
        EXPECT_EQ(Items(Dialog().NumListBox), c.samsung) << (c.setting ? c.setting : "no Type");
    }
}

TEST_F(SelectDialogTest, PrefixSearchSelectsTheFirstSortedMatchCaseSensitively) {
    TSelectICDialog& d = Dialog();
    d.ManuEdit->setText("HY");
    EXPECT_EQ(d.CurrentMaker, "HYNIX");
    EXPECT_EQ(d.MaunListBox->currentItem()->text(), "HYNIX");
    EXPECT_EQ(Items(d.NumListBox), (std::vector<std::string>{"HY27SS", "HY27UA", "HY27UF"}));
    EXPECT_EQ(d.CurrentType, "HY27SS");
    EXPECT_EQ(d.IcTypeEdit->text(), "HY27SS");

    d.ManuEdit->setText("HYU");
    EXPECT_EQ(d.CurrentMaker, "HYUNDAI");
    EXPECT_EQ(d.NumListBox->count(), 0) << "a maker without types";
    EXPECT_EQ(d.CurrentType, "HY27SS") << "kept when the list is empty";

    d.ManuEdit->setText("hy");  // no maker starts with lower-case letters
    EXPECT_EQ(d.CurrentMaker, "HYUNDAI");
    EXPECT_FALSE(d.ConnetWEBBitBtn->isEnabled());

    d.ManuEdit->setText("");  // an empty text matches the first item
    EXPECT_EQ(d.CurrentMaker, "0");

    d.ManuEdit->setText("HYNIX");
    d.IcTypeEdit->setText("HY27U");
    EXPECT_EQ(d.CurrentType, "HY27UA");
    d.IcTypeEdit->setText("HY27UFX");  // longer than the item: no match, the type stays
    EXPECT_EQ(d.CurrentType, "HY27UA");
}

TEST_F(SelectDialogTest, InformationPanelFormats) {
    TSelectICDialog& d = Dialog();
    Choose("HYNIX", "HY27UA");
    EXPECT_EQ(d.PinLabel->text(), "PIN : 48");
    EXPECT_EQ(d.SizeLabel->text(), "SIZE : 128M ");
    EXPECT_EQ(d.D_CodeLabel->text(), " Manufacturer ID : AD      Device ID : 79");
    EXPECT_EQ(d.VCCLabel->text(), "VCC = 3.3 V");
    EXPECT_EQ(d.VCPLabel->text(), "VCCP = 0.5 V");
    EXPECT_EQ(d.VPPLabel->text(), "VPP = 0.0 V");
    EXPECT_EQ(d.NoteLabel->text(), "Note : Use socket A");

    Choose("SAMSUNG", "PAL16");
    EXPECT_EQ(d.SizeLabel->text(), "SIZE : 128M ") << "TYPE is cut to 9 characters: 'PLD 16V8' is not PLD";
    Choose("SAMSUNG", "PAL22");
    EXPECT_EQ(d.SizeLabel->text(), "FUSE : 128M  ");
    EXPECT_EQ(d.NoteLabel->text(), "Note : None.");

    // A chip file that does not exist: every key reads "<none>".
    Choose("atmel", "AT");
    EXPECT_EQ(d.PinLabel->text(), "PIN : <none>");
    EXPECT_EQ(d.VCCLabel->text(), "VCC = 0.0 V");
    // No chip-file entry at all: the panel stays as it was.
    d.CurrentType = "NOPE";
    EXPECT_EQ(d.ShowChipInfo(), 0);
    EXPECT_EQ(d.PinLabel->text(), "PIN : <none>");
}

TEST_F(SelectDialogTest, OkWritesTheChoiceAndPrimesTheMainWindow) {
    struct Case {
        const char* type;
        uint32_t checkPos, eccPos;
        const char* blockSize;
    } cases[] = {{"HY27UA", 5, 6, "16384"}, {"HY27UF", 0, 8, "65536"}, {"HY27SS", 0, 8, "0"}};
    for (const Case& c : cases) {
        form->State.SpareCheckValue = 1;
        form->State.SpareFillValue = 2;
        form->State.ProgrammerBufferLoaded = 1;
        form->StartBlockEdit->setText("7");
        messages.shown.clear();  // the range check may answer the edit itself; only OK's boxes count here
        int sized = 0;
        form->SizeBufferForChip = [&] { ++sized; };
        Choose("HYNIX", c.type);
        Dialog().OKBtnClick();
        const std::string chipFile = form->State.AppDir + "\\INI\\HYNIX\\" + c.type + ".INI";
        EXPECT_EQ(Setting("Manufacturer"), "HYNIX");
        EXPECT_EQ(Setting("TypeNum"), c.type);
        EXPECT_EQ(Setting("IcFileName"), chipFile);
        EXPECT_EQ(Setting("OK"), "1");
        EXPECT_EQ(Setting("ISPmode"), "0");
        EXPECT_EQ(form->Chip.SelectedIcFile, chipFile);
        EXPECT_EQ(form->State.LastIcFileName, chipFile);
        EXPECT_EQ(Dialog().Cancelled, 0u);
        EXPECT_EQ(form->State.ProgrammerBufferLoaded, 0u);
        EXPECT_EQ(form->BlockSizeEdit->text(), c.blockSize) << c.type;
        EXPECT_EQ(form->StartBlockEdit->text(), "0");
        EXPECT_EQ(form->ProcessBlockEdit->text(), "1");
        EXPECT_EQ(form->BadBlockEdit->text(), "0");
        // A 4096-byte page keeps the previous positions (here those of the 2048-byte chip before it).
        EXPECT_EQ(form->State.SpareCheckPos, c.checkPos) << c.type;
        EXPECT_EQ(form->State.SpareEccPos, c.eccPos) << c.type;
        EXPECT_EQ(form->State.SpareCheckValue, 0xFFu);
        EXPECT_EQ(form->State.SpareFillValue, 0xFFu);
        EXPECT_EQ(sized, 1);
        // The reset range is in range even for a chip file without a block count.
        EXPECT_TRUE(messages.shown.empty()) << c.type;
        messages.shown.clear();
    }
}

// OK puts the start block back to 0 before it writes the new chip's block counts: a start beyond the new
// chip's blocks never meets them, so no "Out of Range !" answers a range nobody typed.
TEST_F(SelectDialogTest, OkResetsTheRangeWithoutAnOutOfRangeMessage) {
    WriteText(dir / "INI/HYNIX/HY27UF.INI", "[QX_37ExternValue]\nBlockCount=8\nPageOfBlock=64\npage_size=2048\n");
    form->ValidBlockEdit->setText("2048");
    form->StartBlockEdit->setText("1000");
    form->ProcessBlockEdit->setText("20");
    messages.shown.clear();
    Choose("HYNIX", "HY27UF");
    Dialog().OKBtnClick();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(form->ValidBlockEdit->text(), "8");
    EXPECT_EQ(form->StartBlockEdit->text(), "0");
    EXPECT_EQ(form->ProcessBlockEdit->text(), "1");
}

// Every way out of the dialog but OK is Cancel: the settings keep the chip in use and the caller loads
// nothing, even after an OK in an earlier showing.
TEST_F(SelectDialogTest, EveryWayOutButOkIsCancel) {
    WriteProfileString(dir / "History_1.ini", "SelectDlg", "Manufacturer", "HYNIX");
    const std::pair<const char*, std::function<void(TSelectICDialog&)>> ways[] = {
        {"Escape", [](TSelectICDialog& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         }},
        {"close box or Alt+F4", [](TSelectICDialog& d) { d.close(); }},
        {"Cancel", [](TSelectICDialog& d) { d.CancelBtn->click(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        Choose("HYNIX", "HY27UA");
        Dialog().show();
        Dialog().OKBtnClick();  // an earlier showing ended with OK
        ASSERT_EQ(Dialog().Cancelled, 0u);
        WriteProfileString(dir / "History_1.ini", "SelectDlg", "Manufacturer", "HYNIX");
        Dialog().show();
        Choose("SAMSUNG", "K9F");
        leave(Dialog());
        EXPECT_FALSE(Dialog().isVisible());
        EXPECT_EQ(Dialog().Cancelled, 1u);
        EXPECT_EQ(Setting("OK"), "0");
        EXPECT_EQ(Setting("Manufacturer"), "HYNIX");
    }
}

// The dialog can be opened on a chip: its maker and type selected and its information shown, so OK at
// once keeps that chip.
TEST_F(SelectDialogTest, SelectChipSelectsMakerTypeAndShowsTheInformation) {
    TSelectICDialog& d = Dialog();
    Choose("SAMSUNG", "PAL22");
    d.SelectChip("HYNIX", "HY27UA");
    ASSERT_NE(d.MaunListBox->currentItem(), nullptr);
    ASSERT_NE(d.NumListBox->currentItem(), nullptr);
    EXPECT_EQ(d.MaunListBox->currentItem()->text(), "HYNIX");
    EXPECT_EQ(d.NumListBox->currentItem()->text(), "HY27UA");
    EXPECT_EQ(d.NoteLabel->text(), "Note : Use socket A");
    d.OKBtnClick();
    EXPECT_EQ(Setting("TypeNum"), "HY27UA");

    // A maker the index does not list (no chip chosen yet) leaves the dialog where it was.
    d.SelectChip("First Setup", "None");
    EXPECT_EQ(d.NumListBox->currentItem()->text(), "HY27UA");
    EXPECT_EQ(d.CurrentMaker, "HYNIX");
}

// A maker and a type named in Big5 (測試, 晶片), with a note in Big5: the lists, the edits and the panel
// show the characters, typing them finds the chip, and what is looked up and written are the bytes as
// the chip library has them.
TEST_F(SelectDialogTest, Big5NamesAndNotesShowAsCharactersAndAreWrittenAsTheyStand) {
    const std::string maker = "\xB4\xFA\xB8\xD5", type = "\xB4\xB9\xA4\xF9";
    AddMaker(maker, {{type, maker + "\\CHIP.INI"}}, {0});
    WriteText(dir / "INI" / maker / "CHIP.INI", Chip("NAND", "Note=" + maker + " " + type + "\n"));
    TSelectICDialog& d = Dialog();
    EXPECT_EQ(Items(d.MaunListBox), (std::vector<std::string>{"0", "atmel", "HYNIX", "HYUNDAI", "SAMSUNG", "測試"}));
    d.ManuEdit->setText("測");  // the operator types the first character
    EXPECT_EQ(d.CurrentMaker, maker);
    EXPECT_EQ(d.CurrentType, type);
    EXPECT_EQ(Items(d.NumListBox), (std::vector<std::string>{"晶片"}));
    EXPECT_EQ(d.IcTypeEdit->text(), "晶片");
    EXPECT_EQ(d.NoteLabel->text(), "Note : 測試 晶片");
    EXPECT_EQ(d.PinLabel->text(), "PIN : 48");
    // Drawn as the characters of a font: boxes of a missing font would draw the two names alike.
    const auto drawn = [&d](const char* note) {
        d.NoteLabel->setText(note);
        return d.NoteLabel->grab().toImage();
    };
    EXPECT_TRUE(drawn("Note : 測試 晶片") != drawn("Note : 晶片 測試")) << "drawn as boxes";
    d.ManuEditExit();
    EXPECT_EQ(d.ManuEdit->text(), "測試");
    EXPECT_EQ(d.ManuEditText(), maker);
    EXPECT_EQ(d.IcTypeEditText(), type);

    d.OKBtnClick();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(Setting("Manufacturer"), maker);
    EXPECT_EQ(Setting("TypeNum"), type);
    EXPECT_EQ(Setting("IcFileName"), form->State.AppDir + "\\INI\\" + maker + "\\CHIP.INI");
    EXPECT_TRUE(HostFileExists(form->Chip.SelectedIcFile));
    EXPECT_EQ(ReadProfileString(dir / "SelIcHst.ini", "HISTORY", "Last", ""), maker + "_IC_" + type);

    // The next start: the history shows the entry's characters and chooses the chip by its bytes.
    dialog.reset();
    TSelectICDialog& next = Dialog();
    EXPECT_EQ(next.CurrentMaker, maker) << "restored from the history";
    ASSERT_EQ(next.HistCBox->count(), 1);
    EXPECT_EQ(next.HistCBox->itemText(0), "測試_IC_晶片");
    EXPECT_EQ(next.HistCBox->currentText(), "測試_IC_晶片");
    next.SelectChip("HYNIX", "HY27UA");
    emit next.HistCBox->textActivated(next.HistCBox->itemText(0));
    EXPECT_EQ(next.CurrentMaker, maker);
    EXPECT_EQ(next.CurrentType, type);
    EXPECT_EQ(next.NoteLabel->text(), "Note : 測試 晶片");
}

// The maker 也 (A4 5D) and its type 功-C (A5 5C 2D 43), whose chip file is BIGFIVE\\功-C.INI: the second
// bytes look like "]" and "\\". The maker's section lists its type, choosing it fills the panel from its
// chip file, and OK takes that file.
TEST_F(SelectDialogTest, Big5NamesWhoseSecondBytesLookLikeMarksFindTheirChip) {
    const std::string maker = "\xA4\x5D", type = "\xA5\x5C-C", entry = "BIGFIVE\\" + type + ".INI";
    AddMaker(maker, {{type, entry}}, {0});
    WriteText(dir / "INI/BIGFIVE" / (type + ".INI"), Chip("NAND", "Note=gong\n", "2048"));
    TSelectICDialog& d = Dialog();
    d.ManuEdit->setText("也");
    EXPECT_EQ(d.CurrentMaker, maker);
    EXPECT_EQ(Items(d.NumListBox), (std::vector<std::string>{"功-C"}));
    EXPECT_EQ(d.CurrentType, type);
    EXPECT_EQ(d.NoteLabel->text().toStdString(), "Note : gong");
    EXPECT_EQ(d.PinLabel->text().toStdString(), "PIN : 48");
    d.OKBtnClick();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(Setting("IcFileName"), form->State.AppDir + "\\INI\\" + entry);
    EXPECT_TRUE(HostFileExists(form->Chip.SelectedIcFile));
    EXPECT_EQ(form->BlockSizeEdit->text().toStdString(), "65536");
    EXPECT_EQ(ReadProfileString(dir / "SelIcHst.ini", "HISTORY", "Last", ""), maker + "_IC_" + type);
}

// The operator types the first character of a Big5 name into an edit and leaves it with Tab: the edit
// then shows the whole name in use, as its characters.
TEST_F(SelectDialogTest, AnEditLeftWithTabShowsItsBig5NameAsCharacters) {
    const std::string maker = "\xB4\xFA\xB8\xD5", type = "\xB4\xB9\xA4\xF9";  // 測試, 晶片
    AddMaker(maker, {{type, maker + "\\CHIP.INI"}}, {0});
    WriteText(dir / "INI" / maker / "CHIP.INI", Chip("NAND"));
    TSelectICDialog& d = Dialog();
    d.show();
    QApplication::setActiveWindow(&d);
    const struct Case {
        const char* what;
        QLineEdit* edit;
        const char* typed;
        const char* shown;
    } cases[] = {{"maker", d.ManuEdit, "測", "測試"}, {"type", d.IcTypeEdit, "晶", "晶片"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.SelectChip(maker, type);
        QTest::mouseClick(c.edit, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), c.edit);
        // As a keyboard sends them, to the widget with the focus: select all, the character, Tab.
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_A, QString(), Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c.typed), Qt::NoModifier);
        ASSERT_EQ(c.edit->text().toStdString(), c.typed);
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Tab, QString(), Qt::NoModifier);
        ASSERT_NE(QApplication::focusWidget(), c.edit) << "the edit has lost the keyboard";
        EXPECT_EQ(c.edit->text().toStdString(), c.shown);
        EXPECT_EQ(d.CurrentMaker, maker);
        EXPECT_EQ(d.CurrentType, type);
    }
}

// 記-C (B0 4F 2D 43) and 邕-C (B0 6F 2D 43) are two chips: a case fold that reached the second byte of a
// Big5 character would list them in the index's order and give 邕-C the chip file of 記-C, whose entry
// comes first in the maker's section.
TEST_F(SelectDialogTest, Big5TypesOneSecondBytesCaseApartAreTwoChips) {
    const std::string ji = "\xB0O-C", yong = "\xB0o-C";
    AddMaker("TWIN", {{yong, "TWIN\\YONG.INI"}, {ji, "TWIN\\JI.INI"}}, {1, 0});
    WriteText(dir / "INI/TWIN/JI.INI", Chip("NAND", "Note=ji\n", "512"));
    WriteText(dir / "INI/TWIN/YONG.INI", Chip("NAND", "Note=yong\n", "2048"));
    TSelectICDialog& d = Dialog();
    d.ManuEdit->setText("TWIN");
    EXPECT_EQ(Items(d.NumListBox), (std::vector<std::string>{"記-C", "邕-C"}));
    const struct Case {
        const char* typed;
        std::string type;
        const char* note;
        const char* file;
        const char* blockSize;
    } cases[] = {{"邕-C", yong, "Note : yong", "YONG.INI", "65536"}, {"記-C", ji, "Note : ji", "JI.INI", "16384"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        d.IcTypeEdit->setText(c.typed);
        EXPECT_EQ(d.CurrentType, c.type);
        EXPECT_EQ(d.NoteLabel->text().toStdString(), c.note);
        d.OKBtnClick();
        EXPECT_EQ(Setting("TypeNum"), c.type);
        EXPECT_EQ(Setting("IcFileName"), form->State.AppDir + "\\INI\\TWIN\\" + c.file);
        EXPECT_EQ(form->BlockSizeEdit->text().toStdString(), c.blockSize);
    }
}

// Two makers list a type of the same name with chip files of their own. Clicked in the list or typed, the
// maker whose type shows the same text as before still gets its own chip in the panel, and OK takes that
// chip: the panel never shows a chip OK does not load.
TEST_F(SelectDialogTest, ATypeNameTwoMakersShareShowsAndCommitsTheChipOfTheMakerInUse) {
    std::string index = kIndex;
    index.replace(index.find("Value=5"), 7, "Value=7\n0006=MKB\n0007=MKA");
    index += "[MKA]\nValue=1\n0001=T1\nT1=MKA\\T1.INI\n[MKB]\nValue=1\n0001=T1\nT1=MKB\\T1.INI\n";
    WriteText(dir / "Select.ini", index);
    WriteText(dir / "INI/MKA/T1.INI", "[QX_37ExternValue]\nTYPE=NAND\nPIN=48\nICSIZE=128M\nManCode=AD\nDevCode=79\n"
                                      "read_vcc=33\nNote=maker A\nBlockCount=1024\nPageOfBlock=32\npage_size=512\n");
    WriteText(dir / "INI/MKB/T1.INI", "[QX_37ExternValue]\nTYPE=PLD\nPIN=40\nICSIZE=2G\nManCode=EC\nDevCode=F1\n"
                                      "read_vcc=18\nBlockCount=2048\nPageOfBlock=64\npage_size=2048\n");
    struct Chip {
        const char *pin, *size, *ids, *vcc, *note, *file, *blocks;
    };
    const Chip a{"PIN : 48", "SIZE : 128M ", " Manufacturer ID : AD      Device ID : 79", "VCC = 3.3 V",
                 "Note : maker A", "MKA\\T1.INI", "1024"};
    const Chip b{"PIN : 40", "FUSE : 2G  ", " Manufacturer ID : EC      Device ID : F1", "VCC = 1.8 V",
                 "Note : None.", "MKB\\T1.INI", "2048"};
    TSelectICDialog& d = Dialog();
    const auto click = [&d](const char* maker) {
        d.MaunListBox->setCurrentItem(d.MaunListBox->findItems(maker, Qt::MatchExactly).value(0));
        d.MaunListBoxClick();
    };
    const auto type = [&d](const char* text) { d.ManuEdit->setText(text); };
    // As the operator's hand does it: the dialog up, a mouse click on the maker in its list, or on the maker
    // edit and then its whole text typed over, the keys going to the widget with the focus.
    const auto shown = [&d] {
        d.show();
        QApplication::setActiveWindow(&d);
    };
    const auto mouse = [&](const char* maker) {
        shown();
        const QListWidgetItem* item = d.MaunListBox->findItems(maker, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(d.MaunListBox->viewport(), Qt::LeftButton, {}, d.MaunListBox->visualItemRect(item).center());
    };
    const auto keys = [&](const char* maker) {
        shown();
        QTest::mouseClick(d.ManuEdit, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), d.ManuEdit);
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_A, QString(), Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), maker);
        ASSERT_EQ(d.ManuEdit->text().toStdString(), maker);
    };
    // In this order, each from where the one before left the dialog; the type edit shows "T1" throughout.
    const struct Step {
        const char* what;
        std::function<void()> act;
        const Chip& chip;
    } steps[] = {
        {"click MKA", [&] { click("MKA"); }, a},
        {"click MKB", [&] { click("MKB"); }, b},
        {"type MKA", [&] { type("MKA"); }, a},
        {"type MKB", [&] { type("MKB"); }, b},
        {"type M, the first maker starting with it", [&] { type("M"); }, a},
        {"click MKB again", [&] { click("MKB"); }, b},
        {"click MKB once more", [&] { click("MKB"); }, b},
        {"MKA typed on the keyboard", [&] { keys("MKA"); }, a},
        {"MKB clicked with the mouse", [&] { mouse("MKB"); }, b},
        {"MKA clicked with the mouse", [&] { mouse("MKA"); }, a},
        {"MKB typed on the keyboard", [&] { keys("MKB"); }, b},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ASSERT_EQ(d.IcTypeEdit->text().toStdString(), "T1");
        EXPECT_EQ(d.PinLabel->text().toStdString(), s.chip.pin);
        EXPECT_EQ(d.SizeLabel->text().toStdString(), s.chip.size);
        EXPECT_EQ(d.D_CodeLabel->text().toStdString(), s.chip.ids);
        EXPECT_EQ(d.VCCLabel->text().toStdString(), s.chip.vcc);
        EXPECT_EQ(d.NoteLabel->text().toStdString(), s.chip.note);
        d.OKBtnClick();
        EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
        EXPECT_EQ(Setting("IcFileName"), form->State.AppDir + "\\INI\\" + s.chip.file);
        EXPECT_EQ(form->TotalBlockEdit->text().toStdString(), s.chip.blocks);
    }
}

// The package picture is the maker's, NULL.bmp where the maker has none; a device or FIFO under the
// maker's picture name counts as none and is never opened.
TEST_F(SelectDialogTest, MakerPictureFallsBackToTheNullPictureAndNeverOpensADeviceOrFifo) {
    const auto save = [this](const char* name, QColor colour) {
        QImage picture(8, 8, QImage::Format_RGB888);
        picture.fill(colour);
        fs::create_directories(dir / "Bmpdata");
        ASSERT_TRUE(picture.save(QString::fromStdString((dir / "Bmpdata" / name).string()), "BMP"));
    };
    save("HYNIX.bmp", Qt::red);
    save("NULL.bmp", Qt::blue);
    // The maker clicked in the list, and the picture it then shows.
    const auto shown = [this](const char* maker) {
        Dialog().MaunListBox->setCurrentItem(Dialog().MaunListBox->findItems(maker, Qt::MatchExactly).value(0));
        Dialog().MaunListBoxClick();
        return Dialog().Image1->pixmap().toImage().pixelColor(4, 4);
    };
    EXPECT_EQ(shown("HYNIX"), QColor(Qt::red));
    EXPECT_EQ(shown("SAMSUNG"), QColor(Qt::blue));
    for (const SpecialKind kind : kSpecialKinds) {
        SpecialFile special(kind, dir / "Bmpdata" / "SAMSUNG.bmp");
        if (!special.Made()) continue;  // a device needs root
        SCOPED_TRACE(special.What());
        EXPECT_EQ(shown("HYNIX"), QColor(Qt::red));
        EXPECT_EQ(shown("SAMSUNG"), QColor(Qt::blue));
        EXPECT_FALSE(special.Opened());
        fs::remove(special.Path());
    }
}

TEST_F(SelectDialogTest, OkRefusals) {
    // No type selected: nothing, not even a message.
    Dialog().ManuEdit->setText("HYU");
    Dialog().OKBtnClick();
    EXPECT_TRUE(messages.shown.empty());
    // Empty type text.
    Dialog().ManuEdit->setText("HYNIX");
    Dialog().IcTypeEdit->setText("");
    ASSERT_NE(Dialog().NumListBox->currentItem(), nullptr);
    Dialog().OKBtnClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "You have not choice any Number of IC");
    EXPECT_EQ(messages.shown[0].caption, "ERROR");
    // A chip file that does not exist is refused before anything is written.
    Choose("atmel", "AT");
    Dialog().OKBtnClick();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("MISSING.INI"), std::string::npos);
    EXPECT_EQ(messages.shown[1].text.find('\\'), std::string::npos) << "one kind of separator: " << messages.shown[1].text;
    EXPECT_EQ(Setting("Manufacturer"), "<absent>");
    EXPECT_EQ(Setting("IcFileName"), "<absent>");
}

TEST_F(SelectDialogTest, CancelWritesOnlyTheOkFlag) {
    int answers = 0;
    Dialog().ShowInsertTestAnswers = [&] { ++answers; };
    WriteProfileString(dir / "History_1.ini", "SelectDlg", "Manufacturer", "HYNIX");
    Choose("SAMSUNG", "K9F");
    Dialog().CancelBtnClick();
    EXPECT_EQ(Setting("OK"), "0");
    EXPECT_EQ(Setting("Manufacturer"), "HYNIX");
    EXPECT_EQ(Setting("TypeNum"), "<absent>");
    EXPECT_EQ(Dialog().Cancelled, 1u);
    EXPECT_EQ(answers, 1);
}

TEST_F(SelectDialogTest, IndexIsParsedOnceUntilTheFileChanges) {
    TSelectICDialog& d = Dialog();
    for (const char* typed : {"H", "HY", "HYN", "S", "SA", ""}) d.ManuEdit->setText(typed);
    d.IcTypeEdit->setText("K");
    EXPECT_EQ(d.Index().Parses(), 1);
    WriteText(dir / "Select.ini", std::string(kIndex) + "[EXTRA]\nValue=0\n");
    d.LoadManufacturerList();
    EXPECT_EQ(d.Index().Parses(), 2);
}

TEST_F(SelectDialogTest, TestDllShowsItsOwnDialogAndRestoresTheGlobal) {
    TSelectICDialog& own = Dialog();
    SelectICDialog = &own;
    TSelectICDialog* shown = nullptr;
    SetModalRunner([&](QDialog& d) {
        shown = SelectICDialog;
        EXPECT_EQ(&d, shown);
        return 0;
    });
    TestDLL(*form);
    SetModalRunner({});
    EXPECT_NE(shown, nullptr);
    EXPECT_NE(shown, &own);
    EXPECT_EQ(SelectICDialog, &own);
    SelectICDialog = nullptr;
}

}  // namespace
