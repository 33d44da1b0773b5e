// The selection dialog's history box over SelIcHst.ini and its web button over the URL folder, in a
// scratch program folder; the desktop is a recorder, so no document is ever opened for real.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/desktop.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/main_form.h"
#include "ui/select_ic_dialog.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string Chip(const std::string& type) {
    return "[QX_37ExternValue]\nTYPE=" + type + "\nPIN=48\nBlockCount=1024\nPageOfBlock=32\npage_size=512\n";
}

const char* const kIndex =
    "[ITEM]\nValue=4\n0001=HYNIX\n0002=SAMSUNG\n0003=ST_MICRO\n0004=ST\n"
    "[HYNIX]\nValue=2\n0001=HY27UA\n0002=HY27UF\nHY27UA=HYNIX\\HY27UA.INI\nHY27UF=HYNIX\\HY27UF.INI\n"
    "[SAMSUNG]\nValue=2\n0001=K9F\n0002=PAL16\nK9F=SAMSUNG\\K9F.INI\nPAL16=SAMSUNG\\PAL16.INI\n"
    "[ST_MICRO]\nValue=2\n0001=M29_W400\n0002=M29_W800\nM29_W400=ST\\M29.INI\nM29_W800=ST\\M29.INI\n"
    "[ST]\nValue=1\n0001=M29\nM29=ST\\M29.INI\n";  // a maker whose name starts another's

class HistoryDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvaren_history_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        WriteText(dir / "Select.ini", kIndex);
        WriteText(dir / "INI/HYNIX/HY27UA.INI", Chip("NAND"));
        WriteText(dir / "INI/HYNIX/HY27UF.INI", Chip("NAND"));
        WriteText(dir / "INI/SAMSUNG/K9F.INI", Chip("NAND"));
        WriteText(dir / "INI/SAMSUNG/PAL16.INI", Chip("PLD"));
        WriteText(dir / "INI/ST/M29.INI", Chip("NAND"));
        WriteText(dir / "url/HYNIX.htm", "<html></html>");
        WriteText(dir / "url/URLList.ini", "[Index]\r\nHYNIX=HYNIX.htm\r\n");
        SetAppDir(dir);
        form = std::make_unique<TMainForm>();
        form->SizeBufferForChip = [] {};
        messages.shown.clear();
    }
    void TearDown() override {
        dialog.reset();
        form.reset();
        SetAppDir({});
        fs::remove_all(dir);
    }
    // A new dialog reads the history as the next start does.
    TSelectICDialog& NewDialog() {
        dialog.reset();
        dialog = std::make_unique<TSelectICDialog>(*form);
        return *dialog;
    }
    TSelectICDialog& Dialog() { return dialog ? *dialog : NewDialog(); }
    void Commit(const char* maker, const char* type) {
        Dialog().ManuEdit->setText(maker);
        Dialog().IcTypeEdit->setText(type);
        Dialog().OKBtnClick();
    }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (int i = 0; i < Dialog().HistCBox->count(); ++i) items.push_back(Dialog().HistCBox->itemText(i).toStdString());
        return items;
    }
    std::string History(const char* key) { return ReadProfileString(dir / "SelIcHst.ini", "HISTORY", key, "<absent>"); }
    // Clicks into the history box with the mouse, on the widget under the point as a mouse does; returns
    // the widget that then has the keyboard.
    QWidget* ClickIntoHistory(TSelectICDialog& d) {
        d.show();
        d.activateWindow();
        QApplication::setActiveWindow(&d);
        const QPoint at = d.HistCBox->mapTo(&d, QPoint(8, d.HistCBox->height() / 2));
        QWidget* under = d.childAt(at);
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(&d, at));
        return QApplication::focusWidget();
    }
    // A key as the keyboard sends it: to the widget with the focus.
    void Type(int key, const QString& text = {}) {
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(key), text, Qt::NoModifier);
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& m : messages.shown) texts.push_back(m.text);
        return texts;
    }

    fs::path dir;
    ScopedMessages messages;
    ScopedDesktop desktop;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TSelectICDialog> dialog;
};

TEST_F(HistoryDialogTest, WithoutAHistoryTheDialogStartsOnGeneralTypeAndTheFirstCommitCreatesIt) {
    TSelectICDialog& d = Dialog();
    EXPECT_EQ(d.ManuEdit->text(), "General Type");
    EXPECT_EQ(d.CurrentMaker, "General Type");
    EXPECT_EQ(Items(), (std::vector<std::string>{"None"}));
    EXPECT_EQ(d.HistCBox->currentText(), "None");
    EXPECT_FALSE(d.ConnetWEBBitBtn->isEnabled());

    Commit("HYNIX", "HY27UA");
    EXPECT_EQ(History("1"), "HYNIX_IC_HY27UA");
    EXPECT_EQ(History("Current"), "1");
    EXPECT_EQ(History("Last"), "HYNIX_IC_HY27UA");
    EXPECT_EQ(Items(), (std::vector<std::string>{"None"})) << "the box is filled once, at the start";
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HistoryDialogTest, TheNextStartListsTheRingInSlotOrderAndRestoresTheLastChoice) {
    Commit("HYNIX", "HY27UA");
    Commit("SAMSUNG", "K9F");
    Commit("ST_MICRO", "M29_W800");
    Commit("SAMSUNG", "K9F");  // again: the ring keeps it where it is, only Last moves
    TSelectICDialog& d = NewDialog();
    EXPECT_EQ(Items(), (std::vector<std::string>{"HYNIX_IC_HY27UA", "SAMSUNG_IC_K9F", "ST_MICRO_IC_M29_W800"}));
    EXPECT_EQ(d.HistCBox->currentText(), "SAMSUNG_IC_K9F");
    EXPECT_EQ(d.HistCBox->currentIndex(), 1) << "the list marks the entry the box shows";
    EXPECT_EQ(d.CurrentMaker, "SAMSUNG");
    EXPECT_EQ(d.CurrentType, "K9F");
    EXPECT_EQ(d.MaunListBox->currentItem()->text(), "SAMSUNG");
    EXPECT_EQ(d.NumListBox->currentItem()->text(), "K9F");
}

TEST_F(HistoryDialogTest, AnUnderscoreInAMakerOrTypeNameIsSplitRightEverywhere) {
    Commit("ST_MICRO", "M29_W800");
    TSelectICDialog& d = NewDialog();  // restored from Last
    EXPECT_EQ(d.CurrentMaker, "ST_MICRO");
    EXPECT_EQ(d.CurrentType, "M29_W800");
    d.ManuEdit->setText("HYNIX");
    d.HistCBox->setCurrentIndex(0);  // chosen from the box
    d.HistCBoxChange();
    EXPECT_EQ(d.CurrentMaker, "ST_MICRO");
    EXPECT_EQ(d.CurrentType, "M29_W800");
}

TEST_F(HistoryDialogTest, ChoosingAnEntrySelectsItsChipWithEveryTypeShown) {
    Commit("HYNIX", "HY27UF");
    Commit("SAMSUNG", "PAL16");
    WriteProfileString(dir / "History_1.ini", "SelectDlg", "Type", "1");  // the PLD filter
    TSelectICDialog& d = NewDialog();
    EXPECT_EQ(d.TypeGroupIndex, 1);
    // The operator picks the first entry from the drop-down list.
    d.HistCBox->setCurrentIndex(0);
    emit d.HistCBox->textActivated(d.HistCBox->currentText());
    EXPECT_EQ(d.TypeGroupIndex, 0);
    EXPECT_EQ(d.CurrentMaker, "HYNIX");
    EXPECT_EQ(d.CurrentType, "HY27UF");
    EXPECT_EQ(d.NumListBox->currentItem()->text(), "HY27UF");
    // The entry of the maker already shown: its type list still drops the filter.
    d.HistCBox->setCurrentIndex(1);
    d.HistCBoxChange();
    EXPECT_EQ(d.NumListBox->count(), 2) << "K9F and PAL16, not only the PLD";
    EXPECT_EQ(d.CurrentType, "PAL16");
}

TEST_F(HistoryDialogTest, TextThatIsNoEntryPutsTheFirstEntryBackAndChoosesNothing) {
    Commit("HYNIX", "HY27UA");
    Commit("SAMSUNG", "K9F");
    TSelectICDialog& d = NewDialog();
    d.ManuEdit->setText("ST_");
    d.HistCBox->lineEdit()->setText("HYNIX_IC_NOPE");
    emit d.HistCBox->lineEdit()->textEdited(d.HistCBox->lineEdit()->text());
    EXPECT_EQ(d.HistCBox->currentText(), "HYNIX_IC_HY27UA");
    EXPECT_EQ(d.CurrentMaker, "ST_MICRO") << "nothing chosen";
    // "None" and a hand-made line without "_IC_" are entries that choose nothing.
    WriteText(dir / "SelIcHst.ini", "[HISTORY]\r\n0=HYNIX-HY27UA\r\n3=SAMSUNG_IC_K9F\r\nLast=odd\r\n");
    TSelectICDialog& next = NewDialog();
    EXPECT_EQ(Items(), (std::vector<std::string>{"SAMSUNG_IC_K9F", "None"})) << "ignored lines are not listed";
    EXPECT_EQ(next.CurrentMaker, "General Type");
    next.HistCBox->setCurrentIndex(1);
    next.HistCBoxChange();
    EXPECT_EQ(next.CurrentMaker, "General Type");
}

TEST_F(HistoryDialogTest, TheBoxTakesNoMovingKeysAndTypedTextPutsTheFirstEntryBack) {
    Commit("HYNIX", "HY27UA");
    Commit("SAMSUNG", "K9F");
    TSelectICDialog& d = NewDialog();
    ASSERT_EQ(ClickIntoHistory(d), d.HistCBox) << "the box itself takes the keyboard, not its edit";
    for (int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_PageDown), int(Qt::Key_Delete), int(Qt::Key_Home)})
        Type(key);
    EXPECT_EQ(d.HistCBox->currentText(), "SAMSUNG_IC_K9F");
    // Typing, key by key: each character makes a text that is no entry, so the first entry comes back
    // and nothing is chosen, neither a chip nor a row of the list.
    for (auto [key, text] : {std::pair{int(Qt::Key_A), QString("a")}, std::pair{int(Qt::Key_Backspace), QString("\b")},
                             std::pair{int(Qt::Key_S), QString("S")}}) {
        d.HistCBox->setEditText("SAMSUNG_IC_K9F");
        Type(key, text);
        EXPECT_EQ(d.HistCBox->currentText(), "HYNIX_IC_HY27UA") << text.toStdString();
        EXPECT_EQ(d.HistCBox->currentIndex(), -1) << text.toStdString();
        EXPECT_EQ(d.CurrentMaker, "SAMSUNG") << text.toStdString();
    }
    d.HistCBox->lineEdit()->selectAll();
    Type(Qt::Key_S, "S");  // over the whole text
    EXPECT_EQ(d.HistCBox->currentText(), "HYNIX_IC_HY27UA");
    int key = Qt::Key_Down;
    d.HistCBoxKeyDown(key);
    EXPECT_EQ(key, 0);
    // Escape still answers as Cancel does.
    Type(Qt::Key_Escape);
    EXPECT_EQ(d.Cancelled, 1u);
    EXPECT_FALSE(d.isVisible());
}

// What the operator sees while typing into the box: each key changes its text, and the box then shows
// either the entry typed, with its chip chosen, or its first entry again with nothing chosen.
TEST_F(HistoryDialogTest, TypingAnEntryChoosesItsChipAndAnythingElseShowsTheFirstEntry) {
    std::string index = kIndex;  // SAMSUNG gets a type whose name extends another's
    const std::string samsung = "[SAMSUNG]\nValue=2\n";
    index.replace(index.find(samsung), samsung.size(), "[SAMSUNG]\nValue=3\n0003=K9F1\nK9F1=SAMSUNG\\K9F.INI\n");
    WriteText(dir / "Select.ini", index);
    WriteText(dir / "SelIcHst.ini", "[HISTORY]\r\n1=SAMSUNG_IC_K9F\r\n2=SAMSUNG_IC_K9F1\r\n3=HYNIX_IC_HY27UA\r\n"
                                    "Current=3\r\nLast=HYNIX_IC_HY27UA\r\n");
    TSelectICDialog& d = NewDialog();
    ASSERT_EQ(d.CurrentType, "HY27UA");
    ASSERT_EQ(ClickIntoHistory(d), d.HistCBox);
    d.HistCBox->lineEdit()->end(false);  // where the click would leave the caret after the text
    struct Step {
        const char* typed;
        const char* shown;
        const char* maker;
        const char* type;
    } steps[] = {
        {"x", "SAMSUNG_IC_K9F", "HYNIX", "HY27UA"},  // no entry: the first one is back, the chip stays
        {"1", "SAMSUNG_IC_K9F1", "SAMSUNG", "K9F1"},  // the caret is after the entry put back
        {"\b", "SAMSUNG_IC_K9F", "SAMSUNG", "K9F"},
        {"\b", "SAMSUNG_IC_K9F", "SAMSUNG", "K9F"},  // "..._K9" is none
        {"2", "SAMSUNG_IC_K9F", "SAMSUNG", "K9F"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("typed ") + s.typed);
        if (s.typed[0] == '\b')
            Type(Qt::Key_Backspace, "\b");
        else
            QTest::keyClick(QApplication::focusWidget(), s.typed[0]);
        EXPECT_EQ(d.HistCBox->currentText().toStdString(), s.shown);
        EXPECT_EQ(d.CurrentMaker, s.maker);
        EXPECT_EQ(d.CurrentType, s.type);
        EXPECT_EQ(d.IcTypeEdit->text(), s.type);
    }
    // What is drawn while typing: the box shows the entry typed last, its end, where the caret is (kept
    // from blinking, so that two drawings compare).
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    Type(Qt::Key_1, "1");
    const QImage typed = d.HistCBox->grab().toImage();
    d.HistCBox->setEditText("SAMSUNG_IC_K9F");
    EXPECT_NE(d.HistCBox->grab().toImage(), typed) << "the typed entry is drawn, not the first one";
    d.HistCBox->setEditText("SAMSUNG_IC_K9F1");
    EXPECT_EQ(d.HistCBox->grab().toImage(), typed);
    QApplication::setCursorFlashTime(flash);
    // Once the operator leaves the box, its list marks the entry typed, as it marks one chosen from it.
    Type(Qt::Key_Tab);
    EXPECT_EQ(d.HistCBox->currentIndex(), 1);
    EXPECT_EQ(d.CurrentType, "K9F1");
}

// After a text that is no entry put the first entry back, nothing is chosen on the way out of the box
// either: not by Tab or Shift+Tab, a click elsewhere, the window losing the keyboard or the list dropped
// down and closed; and Enter neither takes the entry nor answers OK. The chip, the lists and Last stay.
TEST_F(HistoryDialogTest, LeavingTheBoxOrEnterAfterATextWasPutBackChoosesNothing) {
    Commit("HYNIX", "HY27UA");
    Commit("SAMSUNG", "K9F");
    QWidget elsewhere;  // another window of the desktop
    elsewhere.resize(100, 100);
    const std::pair<const char*, std::function<void(TSelectICDialog&)>> ways[] = {
        {"Tab", [this](TSelectICDialog&) { Type(Qt::Key_Tab); }},
        {"Shift+Tab",
         [](TSelectICDialog&) {
             QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Backtab, QString(), Qt::ShiftModifier);
         }},
        {"a click into the maker edit", [](TSelectICDialog& d) { QTest::mouseClick(d.ManuEdit, Qt::LeftButton); }},
        {"another window takes the keyboard",
         [&elsewhere](TSelectICDialog&) {
             elsewhere.show();
             QApplication::setActiveWindow(&elsewhere);
         }},
        {"the list dropped down and closed",
         [](TSelectICDialog& d) {
             d.HistCBox->showPopup();
             ASSERT_NE(QApplication::activePopupWidget(), nullptr);
             QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
         }},
        {"Enter", [this](TSelectICDialog&) { Type(Qt::Key_Return); }},
        {"Enter of the keypad", [this](TSelectICDialog&) { Type(Qt::Key_Enter); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        TSelectICDialog& d = NewDialog();
        ASSERT_EQ(ClickIntoHistory(d), d.HistCBox);
        Type(Qt::Key_Q, "Q");
        ASSERT_EQ(d.HistCBox->currentText(), "HYNIX_IC_HY27UA");
        leave(d);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list is closed";
        EXPECT_EQ(d.CurrentMaker, "SAMSUNG");
        EXPECT_EQ(d.CurrentType, "K9F");
        EXPECT_EQ(d.MaunListBox->currentItem()->text(), "SAMSUNG");
        EXPECT_EQ(d.NumListBox->currentItem()->text(), "K9F");
        EXPECT_EQ(d.HistCBox->currentText(), "HYNIX_IC_HY27UA");
        EXPECT_EQ(d.HistCBox->currentIndex(), -1) << "no row of the list chosen either";
        EXPECT_TRUE(d.isVisible()) << "the dialog was answered";
        EXPECT_EQ(d.Cancelled, 1u) << "no OK";
        EXPECT_EQ(History("Last"), "SAMSUNG_IC_K9F");
        EXPECT_EQ(ReadProfileString(dir / "History_1.ini", "SelectDlg", "TypeNum", ""), "K9F");
        elsewhere.hide();
    }
}

// A text put back is no trap: the entry chosen from the dropped-down list afterwards is chosen, and
// Enter then answers OK with its chip.
TEST_F(HistoryDialogTest, AfterATextWasPutBackTheListStillChoosesAndEnterAnswersOk) {
    Commit("HYNIX", "HY27UA");
    Commit("SAMSUNG", "K9F");
    TSelectICDialog& d = NewDialog();
    ASSERT_EQ(ClickIntoHistory(d), d.HistCBox);
    Type(Qt::Key_Q, "Q");
    ASSERT_EQ(d.HistCBox->currentIndex(), -1);
    d.HistCBox->showPopup();
    QAbstractItemView* list = d.HistCBox->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(d.CurrentMaker, "HYNIX");
    EXPECT_EQ(d.CurrentType, "HY27UA");
    EXPECT_EQ(d.HistCBox->currentIndex(), 0);
    ASSERT_EQ(QApplication::focusWidget(), d.HistCBox);
    Type(Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Cancelled, 0u);
    EXPECT_EQ(History("Last"), "HYNIX_IC_HY27UA");
}

// Whether the closed box draws its entry from the first character: its first characters lie where the
// box draws a text of those characters alone.
bool DrawsFromItsStart(QComboBox& box) {
    QLineEdit* edit = box.lineEdit();
    const QString text = edit->text();
    const int caret = edit->cursorPosition();
    const QImage shown = box.grab().toImage();
    const QSignalBlocker quiet(edit);
    edit->setText(text.left(4));
    const QImage start = box.grab().toImage();
    edit->setText(text);
    edit->setCursorPosition(caret);
    const QRect first(edit->x(), edit->y(), 2 + QFontMetrics(edit->font()).horizontalAdvance(text.left(4)) - 1, edit->height());
    return shown.copy(first) == start.copy(first);
}

// The closed box shows its entry from its first character, when the dialog opens and after each choice,
// though the entry is wider than the box.
TEST_F(HistoryDialogTest, TheClosedBoxShowsItsEntryFromItsStart) {
    WriteText(dir / "SelIcHst.ini", "[HISTORY]\r\n1=SAMSUNG_IC_K9F\r\n2=MACRONIX_IC_MX30LF1G18AC-TI(TSOP48)\r\n"
                                    "3=HYNIX_IC_HY27UA081G1M(FBGA)\r\nLast=MACRONIX_IC_MX30LF1G18AC-TI(TSOP48)\r\n");
    TSelectICDialog& d = NewDialog();
    d.show();
    d.OKBtn->setFocus();  // no caret blinks in the box
    QApplication::processEvents();
    ASSERT_GT(QFontMetrics(d.HistCBox->font()).horizontalAdvance(d.HistCBox->currentText()), d.HistCBox->width());
    EXPECT_TRUE(DrawsFromItsStart(*d.HistCBox)) << "at opening";

    // The operator drops the list down and clicks the last entry.
    d.HistCBox->showPopup();
    QAbstractItemView* list = d.HistCBox->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QModelIndex last = list->model()->index(2, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(last).center());
    QApplication::processEvents();
    ASSERT_EQ(d.HistCBox->currentText(), "HYNIX_IC_HY27UA081G1M(FBGA)");
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(DrawsFromItsStart(*d.HistCBox)) << "after a choice";

    // The operator has been in the box, the caret at the end, and goes on to another control.
    ASSERT_EQ(ClickIntoHistory(d), d.HistCBox);
    d.HistCBox->lineEdit()->end(false);
    d.OKBtn->setFocus();
    EXPECT_TRUE(DrawsFromItsStart(*d.HistCBox)) << "after leaving the box";

    // Shown again after the caret went to the entry's end.
    d.hide();
    d.HistCBox->lineEdit()->end(false);
    d.show();
    d.OKBtn->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(DrawsFromItsStart(*d.HistCBox)) << "at the next opening";
}

TEST_F(HistoryDialogTest, TheDroppedDownListShowsWholeEntries) {
    WriteText(dir / "SelIcHst.ini",
              "[HISTORY]\r\n1=SAMSUNG_IC_K9F\r\n2=MACRONIX_IC_MX30LF1G18AC-TI(TSOP48)\r\nLast=SAMSUNG_IC_K9F\r\n");
    TSelectICDialog& d = NewDialog();
    d.show();
    d.HistCBox->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = d.HistCBox->view();
    ASSERT_TRUE(list->isVisible());
    // Every entry fits the list as the list draws it, the longest too, though the box itself is narrow.
    EXPECT_GT(list->sizeHintForColumn(0), d.HistCBox->width());
    EXPECT_LE(list->sizeHintForColumn(0), list->viewport()->width());
    const QRect longest = list->visualRect(list->model()->index(1, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(longest)) << longest.width() << " of " << list->viewport()->width();
    d.HistCBox->hidePopup();
}

TEST_F(HistoryDialogTest, AHistoryThatCannotBeWrittenIsReportedAndTheChoiceStillCommitted) {
    fs::create_directories(dir / "SelIcHst.ini");  // a folder where the file should be
    Commit("HYNIX", "HY27UA");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Can't Write File"}));
    EXPECT_EQ(Dialog().Cancelled, 0u);
    EXPECT_EQ(ReadProfileString(dir / "History_1.ini", "SelectDlg", "TypeNum", ""), "HY27UA");
}

TEST_F(HistoryDialogTest, TheWebButtonFollowsTheMakersIndexEntry) {
    TSelectICDialog& d = Dialog();
    d.ManuEdit->setText("HYNIX");
    EXPECT_TRUE(d.ConnetWEBBitBtn->isEnabled());
    EXPECT_EQ(d.ConnetWEBBitBtn->toolTip(), "HYNIX.htm");
    d.ManuEdit->setText("SAMSUNG");
    EXPECT_FALSE(d.ConnetWEBBitBtn->isEnabled());
    EXPECT_EQ(d.ConnetWEBBitBtn->toolTip(), "None");
    d.ManuEdit->setText("XYZ");  // no maker matches: the button still follows the maker in use
    EXPECT_FALSE(d.ConnetWEBBitBtn->isEnabled());

    d.ManuEdit->setText("HYNIX");
    d.ConnetWEBBitBtn->click();
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], fs::canonical(dir / "url/HYNIX.htm"));
    EXPECT_TRUE(messages.shown.empty());

    desktop.opens = false;  // the desktop has no handler for it
    d.ConnetWEBBitBtnClick();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Could not create process"}));
}

// Makers and documents named in Big5 one second byte's case apart, 記 (B0 4F) and 邕 (B0 6F), 記 listed
// first: 邕's button hands the desktop 邕's document, named byte for byte, though the list spells its
// extension in upper case and 記's entry and document would match it under a fold of every byte.
TEST_F(HistoryDialogTest, TheWebButtonHandsTheDesktopABig5DocumentByteForByte) {
    const std::string ji = "\xB0O", yong = "\xB0o";
    WriteText(dir / "url" / (ji + ".htm"), "<html>ji</html>");
    WriteText(dir / "url" / (yong + ".htm"), "<html>yong</html>");
    WriteText(dir / "url/URLList.ini", "[Index]\r\n" + ji + "=" + ji + ".htm\r\n" + yong + "=" + yong + ".HTM\r\n");
    TSelectICDialog& d = Dialog();
    d.CurrentMaker = yong;
    d.ConnetWEBBitBtnClick();
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0].native(), fs::canonical(dir / "url").native() + "/" + yong + ".htm");
}

// A maker without an entry has no web name; an entry it will not hand to the desktop is a document
// that cannot be opened. Either way nothing is opened.
TEST_F(HistoryDialogTest, AnythingButADocumentInsideTheUrlFolderIsRefusedAndNothingOpened) {
    WriteText(dir / "outside.htm", "<html></html>");
    WriteText(dir / "url/tool.sh", "#!/bin/sh\n");
    fs::permissions(dir / "url/tool.sh", fs::perms::owner_exec, fs::perm_options::add);
    WriteText(dir / "url/Tool.desktop", "[Desktop Entry]\nExec=true\n");
    fs::create_directories(dir / "url/docs");
    fs::create_symlink(dir / "outside.htm", dir / "url/out.htm");
    const char* const kNoWebName = "Not found any WEB name in URL Listing File.";
    const char* const kCannotOpen = "Could not create process";
    const struct Case {
        const char* entry;  // nullptr: the maker has no key
        const char* text;
        const char* caption;
    } cases[] = {
        {nullptr, kNoWebName, "Connect to WEB"},
        {"..\\outside.htm", kCannotOpen, ""},
        {"../outside.htm", kCannotOpen, ""},
        {"out.htm", kCannotOpen, ""},
        {"docs", kCannotOpen, ""},
        {"tool.sh", kCannotOpen, ""},
        {"Tool.desktop", kCannotOpen, ""},
        {"/etc/passwd", kCannotOpen, ""},
        {"https://x.org/", kCannotOpen, ""},
        {"missing.htm", kCannotOpen, ""},
    };
    for (const Case& c : cases) {
        WriteText(dir / "url/URLList.ini", c.entry ? std::string("[Index]\r\nHYNIX=") + c.entry + "\r\n" : "[Index]\r\n");
        messages.shown.clear();
        TSelectICDialog& d = Dialog();
        d.CurrentMaker = "HYNIX";
        d.ConnetWEBBitBtnClick();
        const char* what = c.entry ? c.entry : "no key";
        ASSERT_EQ(messages.shown.size(), 1u) << what;
        EXPECT_EQ(messages.shown[0].text, c.text) << what;
        EXPECT_EQ(messages.shown[0].caption, c.caption) << what;
        EXPECT_EQ(messages.shown[0].buttons, MsgButtons::Ok) << what;
    }
    EXPECT_TRUE(desktop.opened.empty());
}

// The hint names the maker's document as the index writes it. A hint that looks like markup would be
// drawn as markup (a tooltip takes rich text when a text might be rich): it must read as it stands.
TEST_F(HistoryDialogTest, TheWebButtonsHintShowsTheIndexEntryAsItStands) {
    const char* const entries[] = {"<b>x</b>", "<img src=HYNIX.htm>", "a&amp;b <i>.htm", "HYNIX.htm"};
    for (const char* entry : entries) {
        WriteText(dir / "url/URLList.ini", std::string("[Index]\r\nHYNIX=") + entry + "\r\n");
        TSelectICDialog& d = NewDialog();
        d.ManuEdit->setText("SAMSUNG");
        d.ManuEdit->setText("HYNIX");
        // What a tooltip draws: the text itself, or the text of the markup when it might be rich.
        const QString hint = d.ConnetWEBBitBtn->toolTip();
        QString drawn = hint;
        if (Qt::mightBeRichText(hint)) {
            QTextDocument document;
            document.setHtml(hint);
            drawn = document.toPlainText();
        }
        EXPECT_EQ(drawn.toStdString(), entry);
    }
}

}  // namespace
