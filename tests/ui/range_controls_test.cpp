// The block range edits and the spare-area check boxes of the main window: range corrections with their
// message, the byte-range display, the digit filter, the pending fill, and the boxes kept in one state.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "buffer/data_buffer.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/load_dialog.h"
#include "ui/main_form.h"
#include "ui/main_form_copy.h"

namespace fs = std::filesystem;

namespace {

enum class Ink { Red, Blue, Other };
const Ink kRed = Ink::Red;
const Ink kBlue = Ink::Blue;

// The colour the edit's text is actually drawn in, from a picture of the edit (a style sheet can hide
// whatever the palette says).
Ink DrawnInk(QLineEdit* edit) {
    const QImage picture = edit->grab().toImage();
    int red = 0, blue = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 120 && c.red() > 2 * std::max(c.green(), c.blue())) ++red;
            if (c.blue() > 120 && c.blue() > c.green() && c.blue() > 2 * c.red()) ++blue;
        }
    }
    constexpr int kSomeStrokes = 4;
    if (red >= kSomeStrokes && red > 4 * blue) return Ink::Red;
    if (blue >= kSomeStrokes && blue > 4 * red) return Ink::Blue;
    return Ink::Other;
}

// The main window on a 2048 x 64 NAND chip of the shipped library (8-bit bus), with the load dialog
// whose spare box moves with the main window's.
class RangeControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvaren_range_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(TOLVAREN_DATA_DIR, dir, fs::copy_options::recursive);
        SetAppDir(dir);
        form = std::make_unique<TMainForm>();
        loadDialog = std::make_unique<TLoadDlg>(dir / "History_1.ini", form.get());
        form->AttachCopyPage({loadDialog.get(), nullptr, &buffer});
        form->SizeBufferForChip = [this] { ++sized; };
        form->Chip.SelectedIcFile = AppDirText() + "\\INI\\SAMSUNG\\K9F1G08U0E.INI";
        ASSERT_EQ(LoadChipIni(form->Chip, form->State), 1);
        form->ShowChipBlocks(form->Chip.IcFileName);
        messages.shown.clear();
    }
    void TearDown() override {
        loadDialog.reset();
        form.reset();
        SetAppDir({});
        fs::remove_all(dir);
    }

    // Valid blocks, start and count as they stand before the operator's edit.
    void Range(int valid, int start, int count) {
        form->ValidBlockEdit->setText(QString::number(valid));
        form->ProcessBlockEdit->setText("0");
        form->StartBlockEdit->setText(QString::number(start));
        form->ProcessBlockEdit->setText(QString::number(count));
        messages.shown.clear();
    }
    static Ink Font(QLineEdit* edit) { return DrawnInk(edit); }
    std::string Texts(std::initializer_list<const QLineEdit*> edits) {
        std::string all;
        for (const QLineEdit* e : edits) all += e->text().toStdString() + " ";
        return all;
    }

    fs::path dir;
    ScopedMessages messages;
    DataBufferStore buffer;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TLoadDlg> loadDialog;
    int sized = 0;
};

TEST_F(RangeControlsTest, OutOfRangeValuesAreCorrectedWithTheirMessage) {
    struct Case {
        const char* name;
        int valid, start, count;
        bool editStart;  // which edit the operator changes
        const char* typed;
        const char* start_after;
        const char* count_after;
        std::size_t messages;
        bool startRed, countRed;
    } cases[] = {
        {"count pushes the start back", 100, 10, 1, false, "95", "5", "95", 1, true, false},
        {"whole chip from block 0", 100, 0, 1, false, "100", "0", "100", 0, false, false},
        {"count above the valid blocks", 100, 10, 1, false, "101", "10", "90", 1, false, true},
        {"start pushes the count back", 100, 0, 20, true, "90", "90", "10", 1, false, true},
        {"start at the valid block count", 100, 0, 1, true, "100", "0", "1", 1, true, false},
        // No valid block: the correction to "0" runs the rule once more, which still finds it out of range.
        {"no valid block", 0, 0, 0, true, "5", "0", "0", 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Range(c.valid, c.start, c.count);
        (c.editStart ? form->StartBlockEdit : form->ProcessBlockEdit)->setText(c.typed);
        EXPECT_EQ(form->StartBlockEdit->text(), c.start_after);
        EXPECT_EQ(form->ProcessBlockEdit->text(), c.count_after);
        ASSERT_EQ(messages.shown.size(), c.messages);
        for (const RecordedMessage& m : messages.shown) {
            EXPECT_EQ(m.text, "Out of Range !");
            EXPECT_EQ(m.caption, "Error !");
        }
        if (c.messages == 0) {
            EXPECT_EQ(Font(form->StartBlockEdit), kBlue);
            EXPECT_EQ(Font(form->ProcessBlockEdit), kBlue);
        }
        if (c.startRed) {
            EXPECT_EQ(Font(form->StartBlockEdit), kRed);
        }
        if (c.countRed) {
            EXPECT_EQ(Font(form->ProcessBlockEdit), kRed);
        }
    }
}

// The sum's red for a mismatch is drawn too (the skin's style sheet hid it like the range colours).
TEST_F(RangeControlsTest, AMismatchedSumIsDrawnRed) {
    MainFormEngineView view(*form);
    view.SetSumText("0001ABCD", true);
    EXPECT_EQ(Font(form->SumEdit), kRed);
    view.SetSumText("0001ABCD", false);
    EXPECT_EQ(Font(form->SumEdit), Ink::Other);
}

// Both edits show the same byte range, bus width and spare bytes included.
TEST_F(RangeControlsTest, ByteRangeFollowsEitherEdit) {
    struct Case {
        bool spare;
        bool editStart;
        const char* shown;  // Process Size, Start Address, End Address
    } cases[] = {
        {false, false, "0x0000060000 0x0000040000 0x000009FFFF "},
        {false, true, "0x0000060000 0x0000040000 0x000009FFFF "},
        {true, false, "0x0000063000 0x0000042000 0x00000A4FFF "},
        {true, true, "0x0000063000 0x0000042000 0x00000A4FFF "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.spare ? "spare " : "") + (c.editStart ? "start" : "count"));
        form->ReadWithEccCheckBox->setChecked(c.spare);
        Range(1024, 0, 0);
        if (c.editStart) {
            form->ProcessBlockEdit->setText("3");
            form->StartBlockEdit->setText("2");
        } else {
            form->StartBlockEdit->setText("2");
            form->ProcessBlockEdit->setText("3");
        }
        EXPECT_EQ(Texts({form->ProcessSizeEdit, form->StartAddressEdit, form->EndAddressEdit}), c.shown);
    }
}

// Typed characters other than digits are dropped; editing keys and the clipboard keep working, and
// pasted text must be digits too.
TEST_F(RangeControlsTest, OnlyDigitsCanBeTypedAndEditingKeysWork) {
    struct Key {
        int key;
        const char* text;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    const Key a{Qt::Key_A, "a"}, minus{Qt::Key_Minus, "-"}, space{Qt::Key_Space, " "}, five{Qt::Key_5, "5"},
        backspace{Qt::Key_Backspace, "\b"}, del{Qt::Key_Delete, "\x7f"}, left{Qt::Key_Left, ""}, home{Qt::Key_Home, ""},
        end{Qt::Key_End, ""}, selectAll{Qt::Key_A, "\x01", Qt::ControlModifier},
        copy{Qt::Key_C, "\x03", Qt::ControlModifier}, cut{Qt::Key_X, "\x18", Qt::ControlModifier},
        paste{Qt::Key_V, "\x16", Qt::ControlModifier};
    const struct Case {
        const char* name;
        std::vector<Key> keys;
        const char* clipboard;  // nullptr: left as it is
        const char* after;      // from "12" with the cursor at the end
    } cases[] = {
        {"letters, signs and blanks dropped", {a, minus, space, five}, nullptr, "125"},
        {"backspace", {backspace}, nullptr, "1"},
        {"delete and the arrows", {home, del, end, left, five}, nullptr, "52"},
        {"cut and paste back", {selectAll, cut, paste, paste}, nullptr, "1212"},
        {"copy and paste", {selectAll, copy, end, paste}, nullptr, "1212"},
        {"pasted digits", {paste}, "34", "1234"},
        {"pasted text that is not digits", {paste}, "3a", "12"},
    };
    for (QLineEdit* edit : {form->StartBlockEdit, form->ProcessBlockEdit}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(edit->objectName().toStdString() + ": " + c.name);
            Range(100000, 12, 12);
            if (c.clipboard) QApplication::clipboard()->setText(c.clipboard);
            edit->setFocus();
            edit->end(false);
            for (const Key& k : c.keys) {
                QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QString::fromLatin1(k.text));
                QApplication::sendEvent(edit, &press);
            }
            EXPECT_EQ(edit->text().toStdString(), c.after);
            EXPECT_TRUE(messages.shown.empty());
        }
    }
}

// A load leaves a pending fill: the next count edit fills one buffer block with 0xFF, once.
TEST_F(RangeControlsTest, PendingFillFollowsTheNextCountEdit) {
    Range(1024, 0, 1);
    ASSERT_TRUE(buffer.ResizeBuffer(0x20000));
    std::fill(buffer.Bytes().begin(), buffer.Bytes().end(), 0x00);
    form->State.FillBlockPending = 1;
    form->ProcessBlockEdit->setText("4");
    EXPECT_EQ(form->State.FillBlockPending, 0);
    EXPECT_TRUE(std::all_of(buffer.Bytes().begin(), buffer.Bytes().end(), [](uint8_t b) { return b == 0xFF; }));
    std::fill(buffer.Bytes().begin(), buffer.Bytes().end(), 0x00);
    form->ProcessBlockEdit->setText("5");
    EXPECT_EQ(buffer.Bytes()[0], 0x00);
}

// Whichever box the operator (or code) ticks, the three spare-data boxes end in one state and the
// generating box is never ticked with them.
TEST_F(RangeControlsTest, SpareBoxesSettleIntoOneState) {
    struct Case {
        const char* name;
        QCheckBox* ticked;
        bool startWithSpare;
        bool spareData, generate, resized;
    } cases[] = {
        {"with spare area data", form->ReadWithEccCheckBox, false, true, false, true},
        {"buffer includes spare", form->ProgramNoGenEccCheckBox, false, true, false, true},
        {"file includes spare", loadDialog->IncludeSpareCheckBox, false, true, false, true},
        {"generate ECC", form->SpareAreaCheckBox, true, false, true, true},
        {"generate ECC without spare data", form->SpareAreaCheckBox, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->SpareAreaCheckBox->setChecked(false);
        form->ReadWithEccCheckBox->setChecked(c.startWithSpare);
        sized = 0;
        c.ticked->setChecked(true);
        EXPECT_EQ(form->ReadWithEccCheckBox->isChecked(), c.spareData);
        EXPECT_EQ(form->ProgramNoGenEccCheckBox->isChecked(), c.spareData);
        EXPECT_EQ(loadDialog->IncludeSpareCheckBox->isChecked(), c.spareData);
        EXPECT_EQ(form->SpareAreaCheckBox->isChecked(), c.generate);
        EXPECT_EQ(sized > 0, c.resized);
    }
}

}  // namespace

TEST_F(RangeControlsTest, TheByteRangeFollowsARestoredChipWhenTheCountStaysOne) {
    // The count reads "1" before and after, so no edit handler runs; the display must still change
    // from the 2048 x 64 chip's 128 KB blocks to the 512 x 32 chip's 16 KB blocks.
    form->ProcessBlockEdit->setText("2");
    form->ProcessBlockEdit->setText("1");  // as the operator types it
    ASSERT_EQ(form->ProcessSizeEdit->text(), "0x0000020000");
    ASSERT_TRUE(WriteProfileString(dir / "History_1.ini", "SelectDlg", "IcFileName",
                                   AppDirText() + "\\INI\\HYNIX\\HY27UA081G1M(FBGA).INI"));
    form->RestoreLastChip();
    EXPECT_EQ(form->ProcessSizeEdit->text(), "0x0000004000");
    EXPECT_EQ(form->EndAddressEdit->text(), "0x0000003FFF");
}

// Whether `edit` draws its whole text: it draws the same whichever end of the text it keeps in view (a
// text wider than the field shows its end after a change, its start once the view goes home).
static bool DrawnWhole(QLineEdit* edit) {
    edit->end(false);
    const QImage end = edit->grab().toImage();
    edit->home(false);
    const QImage start = edit->grab().toImage();
    edit->end(false);
    return !edit->text().isEmpty() && start == end;
}

// Chips of many blocks: the operator's of 8388608 blocks of 128 KB, and the most a chip file can give, 2^31
// - 1 blocks of one 512-byte page, with spare data in the buffer. Every block and address field shows its
// number whole.
TEST_F(RangeControlsTest, TheFieldsShowTheLargestNumbersWhole) {
    const struct {
        const char* blocks;
        const char* pageSize;
        const char* pagesOfBlock;
        bool spare;
        const char* processSize;
    } chips[] = {
        {"8388608", "2048", "64", false, "0x10000000000"},
        {"2147483647", "512", "1", true, "0x107FFFFFDF0"},
    };
    form->show();
    for (const auto& chip : chips) {
        SCOPED_TRACE(chip.blocks);
        const fs::path file = dir / "INI" / "SAMSUNG" / "BIG.INI";
        fs::copy_file(dir / "INI" / "SAMSUNG" / "K9F1G08U0E.INI", file, fs::copy_options::overwrite_existing);
        for (auto [key, value] : {std::pair{"BlockCount", chip.blocks}, std::pair{"page_size", chip.pageSize},
                                  std::pair{"PageOfBlock", chip.pagesOfBlock}})
            ASSERT_TRUE(WriteProfileString(file, "QX_37ExternValue", key, value));
        form->Chip.SelectedIcFile = AppDirText() + "\\INI\\SAMSUNG\\BIG.INI";
        ASSERT_EQ(LoadChipIni(form->Chip, form->State), 1);
        form->ShowChipBlocks(form->Chip.IcFileName);
        form->ReadWithEccCheckBox->setChecked(chip.spare);
        for (QLineEdit* count : {form->BadBlockEdit, form->FileBlockEdit, form->ProcessBlockEdit})
            count->setText(chip.blocks);
        form->StartBlockEdit->setText("0");
        ASSERT_EQ(form->ProcessSizeEdit->text(), chip.processSize);
        ASSERT_EQ(form->TotalBlockEdit->text(), chip.blocks);
        for (QLineEdit* field : {form->TotalBlockEdit, form->ValidBlockEdit, form->BadBlockEdit, form->BlockSizeEdit,
                                 form->StartBlockEdit, form->ProcessBlockEdit, form->FileBlockEdit,
                                 form->ProcessSizeEdit, form->StartAddressEdit, form->EndAddressEdit})
            EXPECT_TRUE(DrawnWhole(field)) << field->objectName().toStdString() << " cuts " << field->text().toStdString();
        form->StartBlockEdit->setText(QString::number(QString(chip.blocks).toLongLong() - 1));  // the last block
        EXPECT_TRUE(DrawnWhole(form->StartBlockEdit)) << form->StartBlockEdit->text().toStdString();
        EXPECT_TRUE(DrawnWhole(form->StartAddressEdit)) << form->StartAddressEdit->text().toStdString();
    }
}

// The widest digits of each field's font, as many as the fields show: ten decimal digits in a count or a
// size, "0x" and eleven hexadecimal digits in an address, such as an address full of D. Every field draws
// them whole, whichever digit of its font is the widest.
TEST_F(RangeControlsTest, TheFieldsShowTheirWidestDigitsWhole) {
    form->show();
    auto widest = [](const QLineEdit* field, const QString& digits) {
        const QFontMetrics metrics(field->font());
        return *std::max_element(digits.begin(), digits.end(), [&metrics](QChar a, QChar b) {
            return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
        });
    };
    const QString decimal = "0123456789", hexadecimal = "0123456789ABCDEF";
    for (QLineEdit* field : {form->TotalBlockEdit, form->ValidBlockEdit, form->BadBlockEdit, form->BlockSizeEdit,
                             form->StartBlockEdit, form->ProcessBlockEdit, form->FileBlockEdit,
                             form->ProcessSizeEdit, form->StartAddressEdit, form->EndAddressEdit}) {
        const bool address = field == form->ProcessSizeEdit || field == form->StartAddressEdit ||
                             field == form->EndAddressEdit;
        const QStringList texts = address ? QStringList{"0x" + QString(11, widest(field, hexadecimal)), "0x100DDD5DDD0"}
                                          : QStringList{QString(10, widest(field, decimal))};
        for (const QString& text : texts) {
            const QSignalBlocker quiet(field);  // shown as it stands, not taken as the operator's range
            field->setText(text);
            EXPECT_TRUE(DrawnWhole(field)) << field->objectName().toStdString() << " cuts " << text.toStdString();
        }
    }
}
