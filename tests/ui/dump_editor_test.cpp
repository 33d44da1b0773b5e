// The dump editor on the Edit page, in the whole program on the simulated programmer: the Edit step,
// keystrokes in the grids, the block controls, the page's buttons, the store question on every way out,
// closing, and what is drawn.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "buffer/chunk_series.h"
#include "platform/profile.h"
#include "ui/dump_edit.h"
#include "ui/dump_grid.h"
#include "tests/ui/drawn_picture.h"
#include "tests/ui/operator_fixture.h"

namespace {

constexpr uint64_t kBlock = 0x20000;  // K9F1G08U0E: 2048-byte pages, 64 pages a block, no spare data
constexpr const char* kStoreQuestion = "Press \"OK\" to store modification,\"CANCLE\" to Ignore it.";

void Key(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// The operator puts the cursor on a cell and types, key by key; the keys go to the cell editor once open.
void TypeInto(DumpGridView* grid, int column, int row, const QString& keys) {
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row - 1, column));
    for (QChar c : keys) {
        QWidget* target = grid->CellEditor() ? static_cast<QWidget*>(grid->CellEditor()) : grid;
        const int key = c.unicode() >= 0x20 && c.unicode() < 0x7F ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown);
        Key(target, key, QString(c));
    }
}

void Wheel(QWidget* grid, bool down) {
    const QPointF at(10, 30);
    QWheelEvent event(at, grid->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(static_cast<QAbstractScrollArea*>(grid)->viewport(), &event);
}

std::vector<uint8_t> ImageBytes(uint64_t address, uint64_t length) {
    std::vector<uint8_t> bytes(length);
    EXPECT_TRUE(ChunkSeries(kImagePrefix, ChunkLayout{kBlock, 0x2000, 1024}).Read(address, bytes));
    return bytes;
}

class DumpEditorTest : public OperatorTest {
protected:
    // The program with four blocks of a file loaded, on the Copy page.
    void Start() {
        application = std::make_unique<Application>();
        application->Show();
        choices = {"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
        data = RandomBytes(4 * kBlock, 21);
        data[kBlock + 5] = 0;  // a zero byte in block 1
        ChooseAndLoad(*application, choices, data);
        form = &application->MainForm();
        form->activateWindow();
        QApplication::processEvents();
        editor = form->MainEdit;
        ASSERT_NE(editor, nullptr);
        messages.shown.clear();
    }
    void OpenEditPage() {
        Press(form->Panel9);
        ASSERT_TRUE(editor->isVisible());
    }
    uint8_t Shown(uint64_t offset) const { return editor->Model.Buffer().Bytes()[offset]; }
    bool Asked(const std::string& text) const {
        return std::any_of(messages.shown.begin(), messages.shown.end(), [&](const auto& m) { return m.text == text; });
    }

    std::unique_ptr<Application> application;
    OperatorChoices choices;
    std::vector<uint8_t> data;
    TMainForm* form = nullptr;
    TMainEdit* editor = nullptr;
};

TEST_F(DumpEditorTest, TheEditStepLaysTheOneEditorOnTheEditPage) {
    Start();
    EXPECT_FALSE(editor->isVisible());  // created at start, hidden under the Copy page
    EXPECT_EQ(editor->windowTitle(), "NONAME1");
    EXPECT_EQ(editor->parentWidget(), form->DumpEdit_Panel);
    EXPECT_EQ(editor->geometry(), QRect(2, 5, 534, 305));
    OpenEditPage();
    EXPECT_EQ(form->MainEdit, editor);
    EXPECT_TRUE(form->DumpEdit_Panel->isVisible());
    EXPECT_FALSE(form->Copy_Panel->isVisible());
    EXPECT_FALSE(form->CheckBox1->isVisible());
    EXPECT_EQ(editor->MainEditPage->tabText(0), "8 Bits");
    EXPECT_EQ(editor->MainEditPage->tabText(1), "16 Bits");
    EXPECT_EQ(editor->MainEditPage->tabText(2), "Buffer Information");
    // Block 0 of the loaded file, with its addresses.
    EXPECT_EQ(editor->HexCodeSG8bit->Cells()->CellText(3, 2), QString("%1").arg(data[19], 2, 16, QChar('0')).toUpper());
    EXPECT_EQ(editor->AddressGB8bit->Cells()->CellText(8, 2), "1");
    EXPECT_EQ(editor->Edit8BitScrollBar->maximum(), int(kBlock / 16 - 16));
    Press(form->vBtn);  // Ok with nothing typed: no question
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(form->Copy_Panel->isVisible());
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(DumpEditorTest, KeystrokesStoreCompleteValuesWhereTheAddressSays) {
    Start();
    OpenEditPage();
    TypeInto(editor->HexCodeSG8bit, 3, 2, "1");
    EXPECT_EQ(Shown(19), data[19]);  // one digit stores nothing
    Key(editor->HexCodeSG8bit->CellEditor(), Qt::Key_2, "2");
    EXPECT_EQ(Shown(19), 0x12);
    EXPECT_EQ(editor->ASCIICode8bitSG->Cells()->CellText(3, 2), QString(QChar(0x12)));
    EXPECT_EQ(editor->HexCodeSG8bit->Col(), 4);  // the cursor went on
    EXPECT_EQ(editor->HexCodeSG8bit->Row(), 2);
    EXPECT_EQ(editor->ASCIICode8bitSG->Row(), 2);

    TypeInto(editor->HexCodeSG8bit, 0, 1, "g");
    EXPECT_EQ(editor->HexCodeSG8bit->CellEditor()->text(), "0");
    Key(editor->HexCodeSG8bit->CellEditor(), Qt::Key_Escape);

    // The last cell of row 16 goes on at row 1; the view does not move.
    TypeInto(editor->HexCodeSG8bit, 15, 16, "5a");
    EXPECT_EQ(Shown(255), 0x5A);
    EXPECT_EQ(editor->HexCodeSG8bit->Row(), 1);
    EXPECT_EQ(editor->HexCodeSG8bit->Col(), 0);
    EXPECT_EQ(editor->Edit8BitScrollBar->value(), 0);

    editor->MainEditPage->setCurrentWidget(editor->Edit16BitSheet);
    TypeInto(editor->HexCodeSG16Bit, 1, 3, "abcd");
    EXPECT_EQ(Shown(34), 0xCD);
    EXPECT_EQ(Shown(35), 0xAB);
    TypeInto(editor->ASCIICode16BisSG, 0, 4, "A");
    EXPECT_EQ(Shown(49), 'A');
    EXPECT_EQ(editor->HexCodeSG16Bit->Cells()->CellText(0, 4).left(2), "41");
    // A character with no byte of its own is refused, not stored as its low byte.
    TypeInto(editor->ASCIICode16BisSG, 3, 4, QString(QChar(0x0141)));
    EXPECT_EQ(Shown(50), data[50]);
    EXPECT_EQ(editor->Typing.ViewEdited, 1u);
    // Nothing reached the image: the values wait for the store.
    EXPECT_EQ(ImageBytes(0, 256), std::vector<uint8_t>(data.begin(), data.begin() + 256));
}

TEST_F(DumpEditorTest, AnAddressTypedOnARowBringsThatAddressThere) {
    Start();
    OpenEditPage();
    editor->BlockNumberEdit->setText("1");
    TypeInto(editor->AddressGB8bit, 6, 3, "3");  // row 3 showed 0000020020: now 0000023020
    EXPECT_EQ(editor->Model.TopRow(), 0x300u);
    EXPECT_EQ(editor->Edit8BitScrollBar->value(), 0x300);
    EXPECT_EQ(editor->Edit16BitScrollBar->value(), 0x300);
    EXPECT_EQ(editor->AddressGB8bit->Cells()->CellText(6, 3), "3");
    EXPECT_EQ(editor->AddressGB8bit->Col(), 7);  // on to the next digit
    EXPECT_EQ(editor->HexCodeSG8bit->Cells()->CellText(0, 1),
              QString("%1").arg(data[kBlock + 0x3000], 2, 16, QChar('0')).toUpper());
    TypeInto(editor->AddressGB8bit, 0, 1, "F");  // far past the block: its last 256 bytes
    EXPECT_EQ(editor->Model.TopRow(), kBlock / 16 - 16);
}

TEST_F(DumpEditorTest, TheWheelMovesTheSelectionThenTheViewWithinTheBlock) {
    Start();
    OpenEditPage();
    editor->HexCodeSG8bit->MoveTo(2, 15);
    Wheel(editor->HexCodeSG8bit, true);
    EXPECT_EQ(editor->HexCodeSG8bit->Row(), 16);
    EXPECT_EQ(editor->AddressGB8bit->Row(), 16);
    EXPECT_EQ(editor->Edit8BitScrollBar->value(), 0);
    Wheel(editor->HexCodeSG8bit, true);
    EXPECT_EQ(editor->Edit8BitScrollBar->value(), 1);
    EXPECT_EQ(editor->AddressGB8bit->Cells()->CellText(8, 1), "1");
    editor->Edit8BitScrollBar->setValue(editor->Edit8BitScrollBar->maximum());
    Wheel(editor->HexCodeSG8bit, true);
    EXPECT_EQ(editor->Model.TopRow(), kBlock / 16 - 16);
    editor->Edit8BitScrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(editor->Model.TopRow(), kBlock / 16 - 16);
    editor->HexCodeSG8bit->MoveTo(0, 1);
    Wheel(editor->HexCodeSG8bit, false);
    EXPECT_EQ(editor->Model.TopRow(), kBlock / 16 - 17);
}

TEST_F(DumpEditorTest, ALoadPutsTheBlockTheEditorShowsIntoTheBuffer) {
    Start();
    OpenEditPage();
    editor->BlockNumberEdit->setText("2");
    Press(form->vBtn);
    data = RandomBytes(4 * kBlock, 22);  // another file of four blocks
    WriteBytes(choices.file, data);
    Press(form->Panel7);
    // Block 2 of the new file, not block 0: the editor goes on showing the block its number names.
    const auto held = editor->Model.Buffer().Bytes();
    EXPECT_TRUE(std::equal(held.begin(), held.begin() + kBlock, data.begin() + 2 * kBlock));
    OpenEditPage();
    EXPECT_EQ(editor->BlockNumberEdit->text(), "2");
    EXPECT_EQ(Shown(0), data[2 * kBlock]);
}

TEST_F(DumpEditorTest, BlockControlsStoreTheHeldBlockAndShowTheNext) {
    Start();
    OpenEditPage();
    editor->FrontBlockButton->click();  // block 0: nothing before it
    EXPECT_EQ(editor->BlockNumberEdit->text(), "0");
    editor->BlockNumberEdit->setText("3");
    editor->NextBlockButton->click();  // block 3 of 4 is the last
    EXPECT_EQ(editor->Model.HeldBlock(), 3u);
    editor->BlockNumberEdit->setText("5000");
    EXPECT_EQ(editor->BlockNumberEdit->text(), "0");
    EXPECT_EQ(editor->Model.HeldBlock(), 0u);

    editor->BlockNumberEdit->setText("2");
    TypeInto(editor->HexCodeSG8bit, 0, 1, "00");
    messages.answers = {MsgAnswer::Ok};
    editor->NextBlockButton->click();
    EXPECT_TRUE(Asked(kStoreQuestion));
    EXPECT_EQ(ImageBytes(2 * kBlock, 1)[0], 0x00);
    EXPECT_EQ(editor->BlockNumberEdit->text(), "3");
    EXPECT_EQ(Shown(0), data[3 * kBlock]);

    TypeInto(editor->HexCodeSG8bit, 0, 1, "00");
    messages.answers = {MsgAnswer::Cancel};
    editor->FrontBlockButton->click();
    EXPECT_EQ(ImageBytes(3 * kBlock, 1)[0], data[3 * kBlock]);
    EXPECT_EQ(editor->Model.HeldBlock(), 2u);

    // A number typed while values wait: they go to the block they were typed in.
    TypeInto(editor->HexCodeSG8bit, 1, 1, "77");
    messages.answers = {MsgAnswer::Ok};
    editor->BlockNumberEdit->setText("1");
    EXPECT_EQ(ImageBytes(2 * kBlock + 1, 1)[0], 0x77);
    EXPECT_EQ(ImageBytes(kBlock + 1, 1)[0], data[kBlock + 1]);
    EXPECT_EQ(editor->ASCIICode8bitSG->Cells()->CellText(5, 1), "");  // a zero byte shows as an empty cell
}

TEST_F(DumpEditorTest, ABlockNumberTypedWhileValuesWaitIsAskedAboutOnceWhenCompleteAndShownInFull) {
    Start();
    OpenEditPage();
    form->ProcessBlockEdit->setText("1024");  // the whole chip, not only the four blocks of the file
    ASSERT_EQ(editor->ProcessBlocks(), 1024u);
    const std::pair<const char*, std::function<void()>> commits[] = {
        {"Enter", [this] { Key(editor->BlockNumberEdit, Qt::Key_Return); }},
        {"Tab to the next control", [this] {
             Key(editor->BlockNumberEdit, Qt::Key_Tab);
             QApplication::processEvents();
         }},
        {"a click into the grid", [this] {
             editor->HexCodeSG8bit->setFocus(Qt::MouseFocusReason);
             QApplication::processEvents();
         }},
    };
    const char* const numbers[] = {"1023", "1022", "517"};
    for (std::size_t i = 0; i < std::size(commits); ++i) {
        const auto& [how, commit] = commits[i];
        const QString number = numbers[i];
        editor->BlockNumberEdit->setText("2");
        TypeInto(editor->HexCodeSG8bit, 0, 1, "5a");  // a value waits in block 2
        messages.shown.clear();
        messages.answers = {MsgAnswer::Ok};
        editor->BlockNumberEdit->setFocus();
        editor->BlockNumberEdit->selectAll();
        // The operator types the number without waiting for the screen: a key that comes while the
        // store question is up goes to the question, not to the field.
        QString lost;
        for (QChar c : number) {
            if (Asked(kStoreQuestion)) {
                lost += c;
                continue;
            }
            Key(editor->BlockNumberEdit, Qt::Key_0 + c.digitValue(), QString(c));
        }
        EXPECT_EQ(lost, "") << how;
        EXPECT_EQ(editor->Model.HeldBlock(), 2u) << how << ": the block and its value stay until the number is complete";
        EXPECT_EQ(Shown(0), 0x5A) << how;
        commit();
        EXPECT_EQ(messages.shown.size(), 1u) << how;
        EXPECT_TRUE(Asked(kStoreQuestion)) << how;
        EXPECT_EQ(ImageBytes(2 * kBlock, 1)[0], 0x5A) << how << ": stored in the block it was typed in";
        EXPECT_EQ(editor->BlockNumberEdit->text(), number) << how;
        EXPECT_EQ(editor->Model.HeldBlock(), number.toULongLong()) << how;
        EXPECT_EQ(Shown(0), 0xFF) << how << ": a block past the loaded file";
        EXPECT_EQ(editor->AddressGB8bit->Cells()->CellText(4, 1),
                  QString::number(number.toULongLong() * kBlock, 16).rightJustified(10, '0').at(4).toUpper())
            << how;
    }
    // With nothing waiting, each digit shows its block at once, without a question.
    messages.shown.clear();
    editor->BlockNumberEdit->setFocus();
    editor->BlockNumberEdit->selectAll();
    Key(editor->BlockNumberEdit, Qt::Key_1, "1");
    EXPECT_EQ(editor->Model.HeldBlock(), 1u);
    Key(editor->BlockNumberEdit, Qt::Key_2, "2");
    EXPECT_EQ(editor->Model.HeldBlock(), 12u);
    EXPECT_TRUE(messages.shown.empty());
    // A number never committed, the page left with Cancel: no question, and the field shows the block
    // held when the page comes back.
    editor->BlockNumberEdit->setText("2");
    TypeInto(editor->HexCodeSG8bit, 0, 1, "5a");
    editor->BlockNumberEdit->setFocus();
    editor->BlockNumberEdit->selectAll();
    Key(editor->BlockNumberEdit, Qt::Key_3, "3");
    Press(form->xBtn);
    QApplication::processEvents();
    EXPECT_TRUE(messages.shown.empty());
    OpenEditPage();
    EXPECT_EQ(editor->BlockNumberEdit->text(), "2");
    EXPECT_EQ(editor->Model.HeldBlock(), 2u);
    EXPECT_EQ(Shown(0), 0x5A);
}

TEST_F(DumpEditorTest, ACellEditorOpenedAndLeftWithoutAChangeAsksNothing) {
    Start();
    OpenEditPage();
    // The operator double-clicks a cell, which opens its editor with the cell's text.
    auto open = [](DumpGridView* grid, int column, int row) {
        grid->setFocus(Qt::MouseFocusReason);
        const QPoint at = grid->visualRect(grid->model()->index(row - 1, column)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &event);
        }
    };
    struct Case {
        const char* what;
        QWidget* page;
        DumpGridView* grid;
        bool escape;  // else the operator clicks into the page's other grid
    } cases[] = {
        {"8-bit hex, Escape", editor->Edit8BitSheet, editor->HexCodeSG8bit, true},
        {"8-bit character, Escape", editor->Edit8BitSheet, editor->ASCIICode8bitSG, true},
        {"8-bit hex, elsewhere", editor->Edit8BitSheet, editor->HexCodeSG8bit, false},
        {"16-bit hex, Escape", editor->Edit16BitSheet, editor->HexCodeSG16Bit, true},
        {"16-bit character, elsewhere", editor->Edit16BitSheet, editor->ASCIICode16BisSG, false},
    };
    for (const Case& c : cases) {
        editor->MainEditPage->setCurrentWidget(c.page);
        open(c.grid, 3, 2);
        ASSERT_NE(c.grid->CellEditor(), nullptr) << c.what;
        if (c.escape) {
            Key(c.grid->CellEditor(), Qt::Key_Escape);
        } else {
            DumpGridView* other = c.page == editor->Edit8BitSheet ? editor->AddressGB8bit : editor->AddressSG16Bit;
            other->setFocus(Qt::MouseFocusReason);
        }
        QApplication::processEvents();
        EXPECT_FALSE(editor->Model.Modified()) << c.what;
        Press(form->vBtn);  // Ok: nothing typed, no question
        EXPECT_TRUE(messages.shown.empty()) << c.what;
        EXPECT_TRUE(form->Copy_Panel->isVisible()) << c.what;
        OpenEditPage();
    }
    EXPECT_EQ(ImageBytes(0, kBlock), std::vector<uint8_t>(data.begin(), data.begin() + kBlock));
}

TEST_F(DumpEditorTest, OkAsksBeforeTheCopyPageReturnsAndCancelKeepsTheValues) {
    Start();
    OpenEditPage();
    TypeInto(editor->HexCodeSG8bit, 0, 1, "ab");
    Press(form->xBtn);  // Cancel: no question, the value waits
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(form->Copy_Panel->isVisible());
    OpenEditPage();
    EXPECT_EQ(Shown(0), 0xAB);
    messages.answers = {MsgAnswer::Ok};
    Press(form->vBtn);
    EXPECT_TRUE(Asked(kStoreQuestion));
    EXPECT_EQ(ImageBytes(0, 1)[0], 0xAB);
    EXPECT_TRUE(form->Copy_Panel->isVisible());
}

TEST_F(DumpEditorTest, ALoadAReadOrASpareSwitchSettlesTheValuesFirst) {
    Start();
    OpenEditPage();
    editor->BlockNumberEdit->setText("1");
    TypeInto(editor->HexCodeSG8bit, 0, 1, "ab");
    Press(form->xBtn);
    bool askedBeforeLoad = false;
    SetModalRunner([&](QDialog& dialog) {
        askedBeforeLoad = Asked(kStoreQuestion);
        application->LoadDialog().BitBtn3->click();  // Cancel: the image stays
        return dialog.result();
    });
    messages.answers = {MsgAnswer::Ok};
    Press(form->Panel7);
    EXPECT_TRUE(askedBeforeLoad);
    EXPECT_EQ(ImageBytes(kBlock, 1)[0], 0xAB);

    OpenEditPage();
    TypeInto(editor->HexCodeSG8bit, 1, 1, "cd");
    Press(form->xBtn);
    messages.shown.clear();
    messages.answers = {MsgAnswer::Ok};
    form->ReadWithEccCheckBox->setChecked(true);  // the buffer takes the new block size
    EXPECT_TRUE(Asked(kStoreQuestion));
    EXPECT_EQ(ImageBytes(kBlock + 1, 1)[0], 0xCD);  // stored in the layout it was typed in
    EXPECT_FALSE(editor->Model.Modified());
    OpenEditPage();
    EXPECT_EQ(editor->Model.Layout().blockBytes, kBlock + 64 * 4 * 16);
}

// A store that fails before a Read (here its chunk file became a link, which the program never writes
// through) ends the Read before it began: the image stays, and the status says the step did not pass,
// already while the message of the failed store is up.
TEST_F(DumpEditorTest, AReadWhoseStoreFailsShowsItsFailPictureNotAPass) {
    Start();
    OpenEditPage();
    TypeInto(editor->HexCodeSG8bit, 0, 1, "ab");
    Press(form->xBtn);
    const std::filesystem::path chunk = TempFolder() / "temp0.bin", aside = TempFolder() / "aside.bin";
    std::filesystem::rename(chunk, aside);
    std::filesystem::create_symlink(aside, chunk);
    std::vector<bool> failUnderError;  // FAIL and the Read's fail picture, on top and drawn
    messages.whileShown = [&](const RecordedMessage& m) {
        if (m.caption != "ERROR") return;
        failUnderError.push_back(form->StatusPanel->Top() == form->Fail && DrawnAs(form->StatusPanel, form->Fail) &&
                                 form->CopyReadBtn->Top() == form->read_f);
    };
    messages.answers = {MsgAnswer::Ok};
    Press(form->CopyReadBtn);
    messages.whileShown = nullptr;
    EXPECT_TRUE(Asked(kStoreQuestion));
    EXPECT_EQ(failUnderError, std::vector<bool>{true});
    EXPECT_TRUE(form->read_f->Visible());
    EXPECT_TRUE(form->Fail->Visible());
    EXPECT_FALSE(form->Pass->Visible());
    EXPECT_FALSE(form->read_p->Visible());
    std::filesystem::remove(chunk);
    std::filesystem::rename(aside, chunk);
    EXPECT_EQ(ImageBytes(0, 1)[0], data[0]);  // neither stored nor read over
}

TEST_F(DumpEditorTest, ToolsRunOnTheStoredImageAndTheBlockIsShownAgainAfterwards) {
    Start();
    OpenEditPage();
    int fills = 0, saves = 0;
    editor->RunFillDialog = [&] {
        ++fills;
        EXPECT_EQ(ImageBytes(0, 1)[0], 0x11);  // the value typed was stored before the tool ran
        ChunkSeries(kImagePrefix, ChunkLayout{kBlock, 0x2000, 1024}).Fill(0, 16, 0x5A);
    };
    editor->RunSaveDialog = [&] { ++saves; };
    TypeInto(editor->HexCodeSG8bit, 0, 1, "11");
    messages.answers = {MsgAnswer::Ok};
    Press(form->FillBtn);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(Shown(0), 0x5A);
    EXPECT_EQ(editor->HexCodeSG8bit->Cells()->CellText(15, 1), "5A");
    form->save_h->Show();
    Press(form->Panel8);
    EXPECT_EQ(saves, 1);
    Press(form->FindBtn);  // Find and Find next do nothing visible
    Press(form->FindNextBtn);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Shown(0), 0x5A);
}

TEST_F(DumpEditorTest, BufferInformationShowsTheLastLoadAndLocksTheBlockControls) {
    Start();
    OpenEditPage();
    editor->MainEditPage->setCurrentWidget(editor->BufInfSheet);
    EXPECT_FALSE(editor->NextBlockButton->isEnabled());
    EXPECT_FALSE(editor->BlockNumberEdit->isEnabled());
    EXPECT_EQ(editor->LastLoadFileNameLabel->text().toStdString(), choices.file.string());
    EXPECT_EQ(editor->FileFormatLabel->text(), "Binary / Machine Code");
    EXPECT_EQ(editor->BufSizeLabel->text(), QString("%1").arg(4 * kBlock, 10, 16, QChar('0')).toUpper());
    editor->MainEditPage->setCurrentWidget(editor->Edit8BitSheet);
    EXPECT_TRUE(editor->NextBlockButton->isEnabled());
    // A format that is no number: the conversion error, and the label keeps its text.
    WriteProfileString(form->SettingsFile(), "LoadDlg", "Format", "1z");
    editor->MainEditPage->setCurrentWidget(editor->BufInfSheet);
    EXPECT_TRUE(Asked("'1z' is not a valid integer value"));
    EXPECT_EQ(editor->FileFormatLabel->text(), "Binary / Machine Code");
}

TEST_F(DumpEditorTest, EscapeInACellDropsItsTextAndTheEditorStays) {
    Start();
    OpenEditPage();
    TypeInto(editor->HexCodeSG8bit, 4, 1, "7");
    ASSERT_NE(editor->HexCodeSG8bit->CellEditor(), nullptr);
    Key(editor->HexCodeSG8bit->CellEditor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(editor->HexCodeSG8bit->CellEditor(), nullptr);
    EXPECT_EQ(Shown(4), data[4]);
    Key(editor->HexCodeSG8bit, Qt::Key_Escape);  // and on the grid itself: nothing closes
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(form->DumpEdit_Panel->isVisible());
    // A right-click shows no menu: it puts the page's grids on the cell's line, like any click.
    const QPoint cell = editor->HexCodeSG8bit->visualRect(editor->HexCodeSG8bit->model()->index(6, 3)).center();
    QMouseEvent press(QEvent::MouseButtonPress, cell, editor->HexCodeSG8bit->viewport()->mapToGlobal(cell),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(editor->HexCodeSG8bit->viewport(), &press);
    EXPECT_EQ(editor->ASCIICode8bitSG->Row(), 7);
    EXPECT_EQ(editor->ASCIICode8bitSG->Col(), 3);
    EXPECT_EQ(editor->AddressGB8bit->Row(), 7);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(DumpEditorTest, ClosingTheEditorAsksOnceAValueWasTyped) {
    Start();
    OpenEditPage();
    EXPECT_TRUE(editor->close());  // nothing typed: no question, back to the Copy page
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(form->Copy_Panel->isVisible());
    OpenEditPage();
    TypeInto(editor->HexCodeSG8bit, 0, 1, "12");
    messages.answers = {MsgAnswer::Cancel};
    EXPECT_FALSE(editor->close());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure to close file ?");
    EXPECT_EQ(messages.shown[0].caption, "CLOSE");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->close());  // OK
    EXPECT_TRUE(form->Copy_Panel->isVisible());
    EXPECT_EQ(ReadProfileString(form->SettingsFile(), "CommonParameterSet", "CommonDataSelect", ""), "0");
}

TEST_F(DumpEditorTest, TheCloseBoxOrAltF4AsksTheExitQuestionAndNoKeepsTheValues) {
    Start();
    OpenEditPage();
    TypeInto(editor->HexCodeSG8bit, 0, 1, "12");
    // The window manager's close (its close box, Alt+F4) reaches the main window, never the editor alone.
    messages.answers = {MsgAnswer::No};
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(Asked("Do you want to exit ?"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Shown(0), 0x12);
    EXPECT_TRUE(editor->Model.Modified());
}

TEST_F(DumpEditorTest, TheEditorIsDrawnOverTheEditPageWithWhatItHolds) {
    Start();
    OpenEditPage();
    QApplication::processEvents();
    const QPoint at = editor->mapTo(form, QPoint(0, 0));
    const QImage whole = form->grab().toImage().copy(QRect(at, editor->size())).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(whole, editor->grab().toImage().convertToFormat(QImage::Format_RGB32));
    const QRect cell = editor->HexCodeSG8bit->visualRect(editor->HexCodeSG8bit->model()->index(0, 6));
    auto drawnCell = [&] {
        return editor->HexCodeSG8bit->viewport()->grab(cell.adjusted(2, 2, -2, -2)).toImage();
    };
    const QImage before = drawnCell();
    EXPECT_GT(before.width(), 0);
    TypeInto(editor->HexCodeSG8bit, 6, 1, data[6] == 0x00 ? "11" : "00");
    editor->HexCodeSG8bit->setCurrentIndex(editor->HexCodeSG8bit->model()->index(5, 5));
    QApplication::processEvents();
    EXPECT_NE(drawnCell(), before);
}

TEST_F(DumpEditorTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    Start();
    OpenEditPage();
    editor->BlockNumberEdit->setText("1");
    editor->HexCodeSG8bit->MoveTo(5, 1);
    editor->ShowCheckSum("Check Sum : 7F3A01C2H", "Range :0000000000~000007FFFF");
    const std::pair<QWidget*, const char*> pages[] = {{editor->Edit8BitSheet, "edit_page_8bit.png"},
                                                      {editor->Edit16BitSheet, "edit_page_16bit.png"},
                                                      {editor->BufInfSheet, "edit_page_buffer_information.png"}};
    for (const auto& [page, file] : pages) {
        editor->MainEditPage->setCurrentWidget(page);
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(QString(out) + "/" + file));
    }
}

}  // namespace
