// A random walk through the dump editor over a small chunk layout whose blocks and files the walk
// crosses all the time: typing in both views, scrolling, jumps, block changes and the Edit page's Ok and
// Cancel answered either way, Fill and Block changing the image behind the editor. After every step the
// chunk files must equal a flat model of the image, and the block shown must equal the model's block with
// the values typed since.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <random>

#include "buffer/chunk_series.h"
#include "ui/dump_edit.h"
#include "ui/dump_grid.h"
#include "tests/ui/operator_fixture.h"

namespace {

// 424-byte blocks (26.5 rows), two to a file, nine blocks: files 0 to 4.
constexpr ChunkLayout kLayout{424, 2, 1024};
constexpr uint64_t kBlocks = 9;
constexpr uint64_t kImageBytes = kBlocks * 424;
constexpr const char* kStoreQuestion = "Press \"OK\" to store modification,\"CANCLE\" to Ignore it.";

void SendKey(QWidget* target, QChar c) {
    const int key = c.unicode() >= 0x20 && c.unicode() < 0x7F ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
}

void TypeInto(DumpGridView* grid, int column, int row, const QString& keys) {
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row - 1, column));
    for (QChar c : keys) SendKey(grid->CellEditor() ? static_cast<QWidget*>(grid->CellEditor()) : grid, c);
}

// The address a row shows, read from its ten digit cells as the operator reads it.
uint64_t ShownAddress(DumpGridView* addresses, int row) {
    QString digits;
    for (int c = 0; c < 10; ++c) digits += addresses->Cells()->CellText(c, row);
    return digits.toULongLong(nullptr, 16);
}

class DumpEditorWalkTest : public OperatorTest {
protected:
    void Start() {
        application = std::make_unique<Application>();
        application->Show();
        form = &application->MainForm();
        form->activateWindow();
        editor = form->MainEdit;
        editor->Model.CurrentLayout = [] { return kLayout; };
        editor->ProcessBlocks = [] { return kBlocks; };
        editor->RunFillDialog = [this] { ChangeImage(false); };
        editor->RunBlockDialog = [this] { ChangeImage(true); };
        // A full file, a missing one, a short one, a full one, a missing one.
        image.assign(kImageBytes, 0xFF);
        ChunkSeries series(kImagePrefix, kLayout);
        for (const auto& [address, length] : {std::pair<uint64_t, uint64_t>{0, 848}, {1696, 500}, {2544, 848}}) {
            std::vector<uint8_t> bytes(length);
            for (auto& b : bytes) b = uint8_t(random());
            ASSERT_TRUE(series.Write(address, bytes));
            std::copy(bytes.begin(), bytes.end(), image.begin() + long(address));
        }
        messages.shown.clear();
        OpenEditPage();
    }

    // The tools' stand-in: writes random bytes, or moves a range, anywhere in the image.
    void ChangeImage(bool move) {
        ChunkSeries series(kImagePrefix, kLayout);
        const uint64_t length = 1 + random() % 600;
        const uint64_t to = random() % (kImageBytes - length);
        std::vector<uint8_t> bytes(length);
        if (move) {
            const uint64_t from = random() % (kImageBytes - length);
            std::copy(image.begin() + long(from), image.begin() + long(from + length), bytes.begin());
        } else {
            for (auto& b : bytes) b = uint8_t(random());
        }
        ASSERT_TRUE(series.Write(to, bytes));
        std::copy(bytes.begin(), bytes.end(), image.begin() + long(to));
    }

    void OpenEditPage() {
        Press(form->Panel9);
        ASSERT_TRUE(editor->isVisible());
        if (!modified) Reload();
    }
    void Reload() {
        pending.assign(image.begin() + long(held * 424), image.begin() + long(held * 424 + 424));
        modified = false;
    }
    // The store question, when values wait: OK puts them into the image at the block they belong to.
    void Settle(bool ok) {
        if (!modified) return;
        ++questions;
        messages.answers.push_back(ok ? MsgAnswer::Ok : MsgAnswer::Cancel);
        if (ok) std::copy(pending.begin(), pending.end(), image.begin() + long(held * 424));
        Reload();
    }

    void TypeHex(bool words) {
        editor->MainEditPage->setCurrentWidget(words ? editor->Edit16BitSheet : editor->Edit8BitSheet);
        const int row = 1 + int(random() % 16), column = int(random() % (words ? 8 : 16));
        const uint64_t address = words ? ShownAddress(editor->AddressSG16Bit, row) * 2 + uint64_t(column) * 2
                                       : ShownAddress(editor->AddressGB8bit, row) + uint64_t(column);
        const uint64_t offset = address - held * 424;
        if (offset + (words ? 1 : 0) >= 424) return;  // past the block: the cell takes no typing
        const unsigned value = unsigned(random() % (words ? 0x10000 : 0x100));
        const QString digits = QString("%1").arg(value, words ? 4 : 2, 16, QChar('0'));
        TypeInto(words ? editor->HexCodeSG16Bit : editor->HexCodeSG8bit, column, row, digits);
        pending[offset] = uint8_t(value);
        if (words) pending[offset + 1] = uint8_t(value >> 8);
        modified = true;
    }

    void TypeChar(bool words) {
        editor->MainEditPage->setCurrentWidget(words ? editor->Edit16BitSheet : editor->Edit8BitSheet);
        const int row = 1 + int(random() % 16), column = int(random() % 16);
        const uint64_t byteColumn = words ? uint64_t(column ^ 1) : uint64_t(column);
        const uint64_t address =
            (words ? ShownAddress(editor->AddressSG16Bit, row) * 2 : ShownAddress(editor->AddressGB8bit, row)) +
            byteColumn;
        const uint64_t offset = address - held * 424;
        if (offset >= 424) return;
        const bool outsideLatin1 = random() % 8 == 0;
        const char16_t c = outsideLatin1 ? char16_t(0x100 + random() % 0x700)
                                         : char16_t(random() % 2 ? 0x21 + random() % 0x5E : 0xA1 + random() % 0x5F);
        TypeInto(words ? editor->ASCIICode16BisSG : editor->ASCIICode8bitSG, column, row, QString(QChar(c)));
        if (!outsideLatin1) pending[offset] = uint8_t(c);
        // A code point that prints nothing types nothing: the cell editor only opened, the block is not edited.
        if (QChar(c).isPrint()) modified = true;
    }

    void Step() {
        const bool ok = random() % 2 == 0;
        switch (random() % 14) {
        case 0:
        case 1: TypeHex(false); break;
        case 2: TypeHex(true); break;
        case 3: TypeChar(false); break;
        case 4: TypeChar(true); break;
        case 5: {  // the scroll bar, anywhere
            QScrollBar* bar = random() % 2 ? editor->Edit8BitScrollBar : editor->Edit16BitScrollBar;
            bar->setValue(int(random() % uint64_t(bar->maximum() + 1)));
            break;
        }
        case 6: {  // the wheel on a grid
            DumpGridView* grid = random() % 2 ? editor->HexCodeSG8bit : editor->ASCIICode16BisSG;
            const QPointF at(5, 20);
            QWheelEvent wheel(at, grid->mapToGlobal(at), QPoint(), QPoint(0, random() % 2 ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid->viewport(), &wheel);
            break;
        }
        case 7: {  // an address digit
            DumpGridView* grid = random() % 2 ? editor->AddressGB8bit : editor->AddressSG16Bit;
            TypeInto(grid, int(random() % 10), 1 + int(random() % 16), QString::number(random() % 16, 16));
            break;
        }
        case 8: {  // previous or next block
            const bool next = random() % 2 == 0;
            if (next ? held + 1 >= kBlocks : held == 0) {
                (next ? editor->NextBlockButton : editor->FrontBlockButton)->click();  // nothing happens
                break;
            }
            Settle(ok);
            (next ? editor->NextBlockButton : editor->FrontBlockButton)->click();
            held = next ? held + 1 : held - 1;
            Reload();
            break;
        }
        case 9: {  // a block number typed, sometimes past the block count
            const uint64_t typed = random() % (kBlocks + 4);
            if (QString::number(typed) == editor->BlockNumberEdit->text()) break;
            Settle(ok);
            editor->BlockNumberEdit->setText(QString::number(typed));
            held = typed < kBlocks ? typed : 0;
            Reload();
            break;
        }
        case 10:  // the Edit page's Ok, then back
            Settle(ok);
            Press(form->vBtn);
            ASSERT_TRUE(form->Copy_Panel->isVisible());
            OpenEditPage();
            break;
        case 11:  // the Edit page's Cancel, then back: the values wait
            Press(form->xBtn);
            ASSERT_TRUE(form->Copy_Panel->isVisible());
            OpenEditPage();
            break;
        case 12:
            Settle(ok);
            Press(form->FillBtn);
            Reload();
            break;
        case 13:
            Settle(ok);
            Press(form->BlockBtn);
            Reload();
            break;
        }
    }

    std::mt19937 random{20240611};
    std::unique_ptr<Application> application;
    TMainForm* form = nullptr;
    TMainEdit* editor = nullptr;
    std::vector<uint8_t> image, pending;
    uint64_t held = 0;
    bool modified = false;
    int questions = 0;
};

TEST_F(DumpEditorWalkTest, TheChunkFilesAlwaysEqualTheModel) {
    Start();
    ChunkSeries series(kImagePrefix, kLayout);
    for (int step = 0; step < 1500; ++step) {
        Step();
        std::vector<uint8_t> files(kImageBytes);
        ASSERT_TRUE(series.Read(0, files));
        ASSERT_EQ(files, image) << "step " << step;
        ASSERT_FALSE(std::filesystem::exists(series.FilePath(5))) << "step " << step;
        const auto shown = editor->Model.Buffer().Bytes().first(424);
        ASSERT_EQ(std::vector<uint8_t>(shown.begin(), shown.end()), pending) << "step " << step;
        ASSERT_EQ(editor->Model.HeldBlock(), held) << "step " << step;
        ASSERT_EQ(editor->BlockNumberEdit->text(), QString::number(held)) << "step " << step;
        const auto asked = std::count_if(messages.shown.begin(), messages.shown.end(),
                                         [](const RecordedMessage& m) { return m.text == kStoreQuestion; });
        ASSERT_EQ(asked, questions) << "step " << step;
        ASSERT_TRUE(messages.answers.empty()) << "step " << step;
        ASSERT_EQ(messages.shown.size(), std::size_t(questions)) << "step " << step;  // nothing else went wrong
    }
}

}  // namespace
