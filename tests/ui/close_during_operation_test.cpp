// The operator's clicks and keys while a step runs: only Stop reaches the main window, nothing changes the
// image or the chip half way, and closing the window waits for the step (its image files stay until it
// ends).
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>

#include "buffer/chunk_series.h"
#include "buffer/input_filters.h"
#include "link/programmer_setup.h"
#include "tests/ui/operator_fixture.h"
#include "ui/block_dialog.h"
#include "ui/dump_edit.h"
#include "ui/dump_grid.h"
#include "ui/fill_data_dialog.h"
#include "ui/get_sum_dialog.h"
#include "ui/save_dialog.h"

namespace {

constexpr uint64_t kBlock = 0x20000;  // K9F1G08U0E: 2048-byte pages, 64 pages a block, no spare data
constexpr const char* kProgramRoutine = "49 (1000, 0500)";
constexpr const char* kVerifyRoutine = "49 (1000, 0100)";

std::vector<uint8_t> ImageBytes(uint64_t length) {
    std::vector<uint8_t> bytes(length);
    EXPECT_TRUE(ChunkSeries(kImagePrefix, ChunkLayout{kBlock, 0x2000, 1024}).Read(0, bytes));
    return bytes;
}

void Keystroke(QWidget* target, int key, const QString& text) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &event);
    }
}

// A left click in the middle of any widget.
void Click(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    for (auto [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                              std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

void MoveOnto(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent event(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A double click in the middle of a widget, in the order the window system delivers it.
void DoubleClick(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    for (auto [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                              std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)},
                              std::pair{QEvent::MouseButtonDblClick, Qt::MouseButtons(Qt::LeftButton)},
                              std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

// One notch of the wheel turned towards the operator, over the middle of a widget.
void WheelDown(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// The right button's context menu request over the middle of a widget.
void ContextMenu(QWidget* target) {
    const QPoint at(target->width() / 2, target->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
}

// Counts the paint events a widget gets.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

// Steps pump messages while they run, as in the program.
class CloseDuringOperationTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        SetEventPump([] { QCoreApplication::processEvents(); });
    }
    void TearDown() override {
        SetEventPump({});
        OperatorTest::TearDown();
    }
};

TEST_F(CloseDuringOperationTest, ProgramRunsToItsEnd) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    const std::vector<uint8_t> data = RandomBytes(0x80000, 3);
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    SimProgrammer* sim = ChooseAndLoad(application, choices, data);
    ASSERT_NE(sim, nullptr);

    // The operator closes the window (and says Yes, were they asked) while Program runs.
    bool closedDuring = false;
    QTimer::singleShot(0, &form, [&] {
        messages.answers.push_back(MsgAnswer::Yes);
        closedDuring = form.close();
    });
    Press(form.CopyProgramBtn);
    EXPECT_FALSE(closedDuring);
    EXPECT_EQ(form.CopyProgramBtn->Top()->Name(), "prog_p");
    EXPECT_EQ(sim->ReadChip(0, uint32_t(data.size())), data);
    for (const RecordedMessage& m : messages.shown) ADD_FAILURE() << "unexpected message: " << m.text;

    // Once the step has ended, closing asks and goes as ever.
    messages.answers.push_back(MsgAnswer::Yes);
    EXPECT_TRUE(form.close());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Do you want to exit ?");
}

// Half way through a Program (the Copy page's step, and Run's), the operator clicks, double-clicks, turns
// the wheel, asks for context menus and types everywhere on the main window; an operator who goes ahead
// answers every window that opens. Nothing of it may run:
// the image, the editor's waiting value, the controls and the chip keep what they held. Stop still
// gets through and stops Run before its Verify.
TEST_F(CloseDuringOperationTest, OnlyStopReachesTheWindowWhileAProgramRuns) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    TMainEdit* editor = form.MainEdit;
    ASSERT_NE(editor, nullptr);
    constexpr uint64_t kBytes = 4 * kBlock;
    const std::vector<uint8_t> data = RandomBytes(kBytes, 11);
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    SimProgrammer* sim = ChooseAndLoad(application, choices, data);
    ASSERT_NE(sim, nullptr);
    // A programmer on a real bus, so the Program takes its time.
    sim->SetTransferRate(16e6, std::chrono::microseconds(50));

    // A value typed in the editor waits for its store question.
    Press(form.Panel9);
    editor->HexCodeSG8bit->setCurrentIndex(editor->HexCodeSG8bit->model()->index(0, 0));
    Keystroke(editor->HexCodeSG8bit, Qt::Key_A, "a");
    Keystroke(editor->HexCodeSG8bit->CellEditor(), Qt::Key_B, "b");
    Press(form.xBtn);
    ASSERT_TRUE(editor->Model.Modified());
    ASSERT_EQ(editor->Model.Buffer().Bytes()[0], 0xAB);
    ASSERT_TRUE(form.Copy_Panel->isVisible());
    form.SetStepBoxStates({true, false, true, true, false, false});  // Run erases, programs and verifies

    const auto saved = dir / "saved.bin";
    std::vector<std::string> opened;
    SetModalRunner([&](QDialog& dialog) {
        opened.push_back(dialog.metaObject()->className());
        dialog.show();
        if (&dialog == &application.FillTool()) {
            application.FillTool().SetPattern(1);
            application.FillTool().FillRange({IntToHex10(0), IntToHex10(kBytes - 1), IntToHex10(0),
                                              IntToHex10(kBytes / 2 - 1)});
            application.FillTool().FillBtn->click();
        } else if (&dialog == &application.BlockTool()) {
            application.BlockTool().FillRange({IntToHex10(0), IntToHex10(0xF), IntToHex10(0), IntToHex10(7)});
            application.BlockTool().DistSAdd8->setText(QString::fromStdString(IntToHex10(3 * kBlock)));
            application.BlockTool().GetSumBtn->click();
        } else if (&dialog == &application.SumTool()) {
            application.SumTool().GetSumBtn->click();
        } else if (auto* save = dynamic_cast<TLoadSaveDlg*>(&dialog)) {
            save->NameEdit->setCurrentText(QString::fromStdString(saved.string()));
            save->BitBtn2->click();
        }
        dialog.hide();
        return dialog.result();
    });

    DumpGridView* grid = editor->HexCodeSG8bit;
    const struct Input {
        const char* name;
        std::function<void()> give;
    } inputs[] = {
        {"the mouse over the Copy page", [&] { MoveOnto(form.CopyPageBack); }},
        {"Edit", [&] { Press(form.Panel9); }},
        {"Ok, which stores the waiting value", [&] { Press(form.vBtn); }},
        {"Ok's caption", [&] { Click(form.Label27); }},
        {"digits typed over a byte",
         [&] {
             grid->setCurrentIndex(grid->model()->index(0, 5));
             Keystroke(grid, Qt::Key_1, "1");
             Keystroke(grid->CellEditor() ? static_cast<QWidget*>(grid->CellEditor()) : grid, Qt::Key_2, "2");
         }},
        {"a block number typed in the editor", [&] { Keystroke(editor->BlockNumberEdit, Qt::Key_2, "2"); }},
        {"the wheel over the editor's bytes", [&] { WheelDown(grid->viewport()); }},
        {"Next Block", [&] { Click(editor->NextBlockButton); }},
        {"Sum", [&] { Press(form.CheckSumBtn); }},
        {"Fill", [&] { Press(form.FillBtn); }},
        {"Fill's caption", [&] { Click(form.Label26); }},
        {"Block", [&] { Press(form.BlockBtn); }},
        {"Save, uncovered and clicked", [&] {
             Press(form.Panel8);
             Press(form.Panel8);
         }},
        {"Type", [&] { Press(form.CopyTypeBtn); }},
        {"Load", [&] { Press(form.Panel7); }},
        {"the spare-area box", [&] { Click(form.ReadWithEccCheckBox); }},
        {"Space on an AutoRun step box", [&] { Keystroke(form.CheckBox1, Qt::Key_Space, " "); }},
        {"a digit in Process Blocks", [&] { Keystroke(form.ProcessBlockEdit, Qt::Key_9, "9"); }},
        {"the context menu of Process Blocks", [&] { ContextMenu(form.ProcessBlockEdit); }},
        {"a double click on the developer panel's spot", [&] { DoubleClick(form.Image6Stack); }},
        // Whatever else may reach them: the handlers refuse by themselves.
        {"the Edit page's handlers and the panel's Open, called",
         [&] {
             form.edit_nClick();
             form.v_HintClick();
             form.CheckSumClick();
             form.FillClick();
             form.BlockClick();
             form.save_hClick();
             form.Button4Click();
         }},
    };

    const QString sum = form.SumEdit->text(), processBlocks = form.ProcessBlockEdit->text();
    const StepBoxes boxes = form.StepBoxStates();
    auto expectNothingChanged = [&] {
        EXPECT_EQ(opened, std::vector<std::string>{});
        for (const RecordedMessage& m : messages.shown) ADD_FAILURE() << "unexpected message: " << m.text;
        EXPECT_TRUE(ImageBytes(kBytes) == data) << "the image changed";
        EXPECT_TRUE(editor->Model.Modified());
        EXPECT_EQ(editor->Model.Buffer().Bytes()[0], 0xAB);
        EXPECT_EQ(editor->Model.Buffer().Bytes()[5], data[5]);
        EXPECT_TRUE(form.Copy_Panel->isVisible());
        EXPECT_TRUE(form.StopPanel->isVisible());
        EXPECT_EQ(form.SumEdit->text(), sum);
        EXPECT_EQ(form.ProcessBlockEdit->text(), processBlocks);
        EXPECT_TRUE(form.StepBoxStates() == boxes);
        EXPECT_FALSE(form.ReadWithEccCheckBox->isChecked());
        EXPECT_FALSE(std::filesystem::exists(saved));
        EXPECT_EQ(grid->currentIndex().row(), 0) << "the editor's cursor moved";
        EXPECT_TRUE(form.Panel4->isHidden()) << "the developer panel showed";
        if (QWidget* menu = QApplication::activePopupWidget()) {
            ADD_FAILURE() << "a menu opened";
            menu->close();
        }
    };

    const struct Operation {
        const char* name;
        TPictureStack* button;
    } operations[] = {{"the Program step", form.CopyProgramBtn}, {"Run", form.RunPanel}};
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        messages.shown.clear();
        opened.clear();
        sim->ClearTranscript();
        // Once two blocks are programmed, the next message pumping delivers the operator's input.
        int programmed = 0;
        bool given = false;
        sim->SetTransferObserver([&](const SimTransfer& t) { programmed += t.Text() == kProgramRoutine; });
        SetEventPump([&] {
            if (!given && programmed == 2) {
                given = true;
                ASSERT_TRUE(form.OperationRunning());
                ASSERT_EQ(form.CopyProgramBtn->Top()->Name(), "prog_w");
                const QImage programLook = form.CopyProgramBtn->grab().toImage();  // as the operation draws it
                for (const Input& input : inputs) {
                    SCOPED_TRACE(input.name);
                    input.give();
                    expectNothingChanged();
                    EXPECT_TRUE(form.CopyProgramBtn->grab().toImage() == programLook) << "the Program button changed";
                    messages.shown.clear();
                    opened.clear();
                }
                Press(form.StopPanel);
            }
            QCoreApplication::processEvents();
        });
        PaintCount painted(form.ProgressBar2);
        Press(operation.button);
        sim->SetTransferObserver({});
        EXPECT_GT(painted.count, 0);  // the window is painted all along
        SetEventPump([] { QCoreApplication::processEvents(); });

        ASSERT_TRUE(given);
        EXPECT_FALSE(form.OperationRunning());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "User Stop");
        EXPECT_TRUE(form.Fail->Visible());
        messages.shown.clear();
        expectNothingChanged();
        // The Program ran to its end from the image as it was; Stop kept Run from its Verify.
        EXPECT_TRUE(sim->ReadChip(0, uint32_t(kBytes)) == data) << "the chip differs from the image";
        const std::vector<std::string> transcript = sim->TranscriptText();
        EXPECT_EQ(std::count(transcript.begin(), transcript.end(), kVerifyRoutine), 0);
    }
}

// The left button held on the window's background and the mouse moved: the window follows, also while a
// Program runs. Nothing else changes: the title bar button the mouse lit before keeps its look.
TEST_F(CloseDuringOperationTest, TheWindowIsDraggedAlsoWhileAProgramRuns) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    SimProgrammer* sim = ChooseAndLoad(application, choices, RandomBytes(4 * kBlock, 6));
    ASSERT_NE(sim, nullptr);
    sim->SetTransferRate(16e6, std::chrono::microseconds(50));
    auto drag = [&form](QPoint by) {
        const QPoint from(300, 12);  // the title bar's free stretch
        const struct {
            QEvent::Type type;
            QPoint at;
            Qt::MouseButtons held;
        } events[] = {{QEvent::MouseButtonPress, from, Qt::LeftButton},
                      {QEvent::MouseMove, from + by, Qt::LeftButton},
                      {QEvent::MouseButtonRelease, from + by, Qt::NoButton}};
        for (const auto& e : events) {
            QMouseEvent event(e.type, QPointF(e.at), QPointF(form.MainBack->mapToGlobal(e.at)), Qt::LeftButton, e.held,
                              Qt::NoModifier);
            QApplication::sendEvent(form.MainBack, &event);
        }
        QCoreApplication::processEvents();
    };

    for (bool programming : {false, true}) {
        SCOPED_TRACE(programming ? "while a Program runs" : "with nothing running");
        MoveOnto(form.SetupBtn);  // the Options button lit
        ASSERT_EQ(form.SetupBtn->Top(), form.Setup_Hint);
        const QPoint before = form.pos();
        const QPoint by(40, 25);
        bool dragged = false;
        if (programming) {
            int programmed = 0;
            sim->SetTransferObserver([&](const SimTransfer& t) { programmed += t.Text() == kProgramRoutine; });
            SetEventPump([&] {
                if (!dragged && programmed == 2) {
                    dragged = true;
                    ASSERT_TRUE(form.OperationRunning());
                    drag(by);
                    EXPECT_EQ(form.pos(), before + by);
                    EXPECT_EQ(form.SetupBtn->Top(), form.Setup_Hint) << "the lit button changed its look";
                }
                QCoreApplication::processEvents();
            });
            Press(form.CopyProgramBtn);
            sim->SetTransferObserver({});
            SetEventPump([] { QCoreApplication::processEvents(); });
            EXPECT_EQ(form.CopyProgramBtn->Top()->Name(), "prog_p");
        } else {
            drag(by);
            dragged = true;
            EXPECT_EQ(form.pos(), before + by);
            EXPECT_EQ(form.SetupBtn->Top(), form.Setup) << "the background brings the lit button back";
        }
        EXPECT_TRUE(dragged);
    }
}

// The windows a step opens are windows of their own: the operator's clicks reach them while the step
// runs.
TEST_F(CloseDuringOperationTest, TheWindowsAStepOpensTakeTheOperatorsClicks) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    SimProgrammer* sim = ChooseAndLoad(application, choices, RandomBytes(2 * kBlock, 4));
    ASSERT_NE(sim, nullptr);
    int answered = 0;
    SetModalRunner([&](QDialog& dialog) {
        dialog.show();
        EXPECT_TRUE(form.OperationRunning());
        ++answered;
        if (&dialog == form.ScanDeviceForm()) {
            Click(form.ScanDeviceForm()->StartButton);
            Click(form.ScanDeviceForm()->ExitButton);
        } else if (&dialog == &application.InsertTest()) {
            Click(application.InsertTest().p_Ignore);
        }
        dialog.hide();
        return dialog.result();
    });
    // The Check step's Scan Device window: a scan started and left.
    Press(form.CopyCheckBtn);
    EXPECT_EQ(form.CopyCheckBtn->Top()->Name(), "check_p");
    EXPECT_EQ(answered, 1);
    // Erase with the chip's pins found open: the Insert Test window, answered Ignore, lets the erase run.
    sim->ScriptSocket({SocketState::BadPins});
    Press(form.CopyEraseBtn);
    EXPECT_EQ(form.CopyEraseBtn->Top()->Name(), "erace_p");
    EXPECT_EQ(answered, 2);
}

}  // namespace
