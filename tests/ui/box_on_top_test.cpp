// Message boxes under a real window manager: a box comes up whole above every window of the program, the
// ones that stay on top included, within the screen, and takes the keyboard itself, whichever window had
// the focus when the box was asked for (the window manager gives a new window none); a name selected in a
// box pastes as written. The test runs on an X server and an Openbox of its own, as an offscreen platform
// stacks nothing, focuses nothing and has no selection to paste.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/programmer_requests.h"
#include "platform/profile.h"
#include "tests/ui/drawn_picture.h"
#include "tests/ui/operator_fixture.h"
#include "tests/ui/private_desktop.h"
#include "ui/application_look.h"
#include "ui/qt_services.h"
#include "ui/save_dialog.h"

namespace {

namespace fs = std::filesystem;

// Whether the screen shows the whole box as it draws itself (nothing lies over any part of it) and the
// box has the keyboard.
bool WholeOnTopWithTheFocus(QWidget& box) { return QApplication::activeWindow() == &box && OnScreenAsDrawn(box); }

// What a box showed and whether it came up whole on top with the focus.
struct SeenBox {
    std::string text;
    bool wholeOnTop;
    const QWidget* owner;  // the window it belongs to, over which it comes up
    bool operator==(const SeenBox& other) const { return text == other.text && wholeOnTop == other.wholeOnTop; }
};

void PrintTo(const SeenBox& box, std::ostream* out) {
    *out << "{\"" << box.text << "\", " << (box.wholeOnTop ? "whole on top" : "covered or without the focus") << "}";
}

// The program's own boxes, asked for while the window manager has left the focus on another window than
// the one on top (it gives the focus in its own time: to the window just shown, back to a dialog whose box
// was just answered).
class BoxesWithTheFocusElsewhere : public MessageService {
public:
    QWidget* focusLeftOn = nullptr;
    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons) override {
        if (focusLeftOn) QApplication::setActiveWindow(focusLeftOn);
        return boxes_.Show(text, caption, icon, buttons);
    }

private:
    QtMessageService boxes_;
};

class BoxOnTopTest : public OperatorTest {
protected:
    void TearDown() override {
        SetMessageService(&messages);
        OperatorTest::TearDown();
    }

    // The program's boxes from now on, with the focus left on the main window; each is looked at as it
    // comes up, then answered OK (or Yes). The selection and load dialogs are answered as the operator
    // fixture does, every other window by `other`.
    void AnswerWithTheProgramsBoxes(Application& application, OperatorChoices& choices,
                                    std::function<void(QDialog&)> other = {}) {
        boxes.focusLeftOn = &application.MainForm();
        SetMessageService(&boxes);
        SetModalRunner([this, &application, &choices, other](QDialog& dialog) {
            dialog.setWindowModality(Qt::ApplicationModal);  // as a modal showing has it
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                dialog.show();
                // The text as written (the box keeps a closing mark with its word by a no-break space, and
                // lets a long name break by zero-width spaces).
                const std::string text = box->text().replace(QChar(0x00A0), ' ').remove(QChar(0x200B)).toStdString();
                seen.push_back({text, PumpUntil([box] { return WholeOnTopWithTheFocus(*box); }),
                                box->parentWidget() ? box->parentWidget()->window() : nullptr});
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                (ok ? ok : box->button(QMessageBox::Yes))->click();
                return dialog.result();
            }
            if (other && &dialog != &application.SelectDialog() && &dialog != &application.LoadDialog()) {
                other(dialog);
                return dialog.result();
            }
            dialog.show();
            AnswerChipOrFile(application, choices, dialog);
            dialog.hide();
            return dialog.result();
        });
    }

    BoxesWithTheFocusElsewhere boxes;
    std::vector<SeenBox> seen;
};

// AutoRun with the programmer pulled out during its Program: the program routine's box, then the
// no-programmer box of the socket watcher, which finds the programmer gone while the red Insert Test
// window (it stays on top) waits for the next chip.
TEST_F(BoxOnTopTest, TheNoProgrammerBoxComesUpOverTheWaitingInsertTestWindow) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    WriteBytes(choices.file, RandomBytes(3 * 0x20000, 9));
    AnswerWithTheProgramsBoxes(application, choices);
    Press(form.CopyTypeBtn);
    Press(form.Panel7);
    auto* sim = dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
    ASSERT_NE(sim, nullptr);
    form.SetStepBoxStates({true, false, true, true, false, false});
    sim->UnplugAtRequest(ReqRunRoutine, DriverAddress, OpProgram);
    seen.clear();

    Press(form.AutoRunPanel);
    EXPECT_TRUE(PumpUntil([&] { return !form.AutoRunWaiting(); }));

    EXPECT_EQ(seen, (std::vector<SeenBox>{{"Error 49! USB Program Command Fail !", true, nullptr},
                                          {form.State.DemoMessage, true, {}}}));
}

// A Save onto an existing file that cannot be written whole (as on a full disk): the question and the
// error come up over the Save File dialog, which stays on top.
TEST_F(BoxOnTopTest, TheSaveErrorComesUpOverTheSaveDialog) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    WriteBytes(choices.file, RandomBytes(2 * 0x20000, 4));
    const fs::path output = dir / "out.bin";
    WriteBytes(output, {1, 2, 3});
    bool saved = false;
    const QWidget* saveDialog = nullptr;
    AnswerWithTheProgramsBoxes(application, choices, [&](QDialog& dialog) {
        dialog.show();
        if (auto* save = qobject_cast<TLoadSaveDlg*>(&dialog)) {
            PumpUntil([save] { return save->frameGeometry() != save->geometry(); });  // framed and placed
            saveDialog = save;
            save->NameEdit->setCurrentText(QString::fromStdString(output.string()));
            // Files past a few bytes cannot be written while Save runs.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit before{};
            getrlimit(RLIMIT_FSIZE, &before);
            rlimit limit = before;
            limit.rlim_cur = 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            save->BitBtn2->click();
            setrlimit(RLIMIT_FSIZE, &before);
            saved = true;
            save->BitBtn3->click();
        }
        dialog.hide();
    });
    Press(form.CopyTypeBtn);
    Press(form.Panel7);
    seen.clear();

    Press(form.Panel8);  // the mouse on Save brings up its second look, whose click saves

    ASSERT_TRUE(saved) << "no Save File dialog";
    ASSERT_EQ(seen.size(), 2u) << testing::PrintToString(seen);
    EXPECT_EQ(seen[0], (SeenBox{"File is Exist ! Are sure to save ?", true, nullptr}));
    EXPECT_NE(seen[1].text.find("File too large"), std::string::npos) << seen[1].text;
    EXPECT_TRUE(seen[1].wholeOnTop) << "the error box is covered or has no focus";
    // Both belong to the dialog they answer for, so they come up over it, where the operator looks, not
    // over the main window the focus was left on. (Where exactly is the window manager's to settle: under
    // load it may still be moving the dialog when a box comes up.)
    for (const SeenBox& box : seen) EXPECT_EQ(box.owner, saveDialog) << box.text << " belongs to another window";
    EXPECT_EQ(fs::file_size(output), 3u) << "the old file stays";
}

// The operator types a block number out of range: the "Out of Range !" box comes up, takes the keyboard
// itself (the window manager gives a new window no focus), and Enter answers it. The box is shown as a
// plain window here: a modal window is also activated by Qt on its own, which would hide a box that
// never asks.
TEST_F(BoxOnTopTest, ABoxTakesTheKeyboardItselfSoEnterAnswersIt) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    QtMessageService programsBoxes;
    SetMessageService(&programsBoxes);
    struct Answered {
        std::string text;
        bool hadTheKeyboard, byEnter;
    };
    std::vector<Answered> answered;
    SetModalRunner([&answered](QDialog& dialog) {
        dialog.setWindowModality(Qt::NonModal);  // a message box is modal unless told otherwise
        dialog.show();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            const bool keyboard = PumpUntil([box] { return QApplication::activeWindow() == box; });
            PressKey("Return");
            const bool byEnter = PumpUntil([box] { return !box->isVisible(); });
            answered.push_back({box->text().replace(QChar(0x00A0), ' ').toStdString(), keyboard, byEnter});
        }
        dialog.hide();
        return dialog.result();
    });
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));
    // The window has the keyboard, as the operator's click on it gives it, and the edit has it.
    form.activateWindow();
    ASSERT_TRUE(PumpUntil([&form] { return form.isActiveWindow(); }));
    form.StartBlockEdit->setFocus();
    ASSERT_TRUE(PumpUntil([&form] { return form.StartBlockEdit->hasFocus(); }));
    TypeText("9999");  // past the chip's 8192 blocks

    ASSERT_TRUE(PumpUntil([&answered] { return !answered.empty(); })) << "no box";
    EXPECT_EQ(answered[0].text, "Out of Range !");
    EXPECT_TRUE(answered[0].hadTheKeyboard) << "the box did not take the keyboard";
    EXPECT_TRUE(answered[0].byEnter) << "Enter did not answer the box";
}

// A box whose text holds a long name of a file comes up within the screen, whole and on top, and shows the
// name to its last character: the screen shows another box for a name with another last character.
TEST_F(BoxOnTopTest, ABoxWithALongNameComesUpWithinTheScreenAndShowsItWhole) {
    Application application;
    application.Show();
    ASSERT_TRUE(PumpUntil([&application] { return application.MainForm().windowHandle()->isExposed(); }));
    const std::string name =
        QString("K9F1G08U0E_FPGA_production_image_for_the_second_line_of_the_bench_").repeated(3).left(151).toStdString();
    QtMessageService programsBoxes;
    SetMessageService(&programsBoxes);
    struct Seen {
        QRect framed;
        bool wholeOnTop;
        QImage screen;  // what the screen shows where the box lies
    };
    std::vector<Seen> seen;
    SetModalRunner([&seen](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        const bool wholeOnTop = PumpUntil([&dialog] { return WholeOnTopWithTheFocus(dialog); });
        const QRect at = dialog.geometry();
        seen.push_back({dialog.frameGeometry(), wholeOnTop,
                        QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage()});
        dialog.hide();
        return dialog.result();
    });
    for (const char* last : {"1.FPG", "8.FPG"}) ShowMessage("No found " + name + last);
    ASSERT_EQ(seen.size(), 2u);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const Seen& box : seen) {
        EXPECT_TRUE(box.wholeOnTop);
        EXPECT_TRUE(screen.contains(box.framed))
            << box.framed.x() << "," << box.framed.y() << " " << box.framed.width() << "x" << box.framed.height();
    }
    ASSERT_EQ(seen[0].screen.size(), seen[1].screen.size());
    EXPECT_NE(seen[0].screen, seen[1].screen) << "the name's last characters are not on the screen";
}

// The operator selects a long name in a box with the mouse, answers the box and pastes the name with a
// middle click into a field (to look for the file): the X selection carries the message's own characters,
// without the invisible break points that wrap the name in the box.
TEST(BoxTextSelection, AMiddleClickPastesTheSelectedNameAsWritten) {
    const QString text = "No found " + QString("K9F1G08U0E_FPGA_production_image_").repeated(5) + ".FPG";
    QLineEdit elsewhere;
    elsewhere.setWindowTitle("Elsewhere");
    elsewhere.setGeometry(20, 20, 600, 30);
    elsewhere.show();
    const auto box = MakeMessageBox(text.toStdString(), "ERROR", MsgIcon::Error, MsgButtons::Ok, nullptr);
    box->show();
    ASSERT_TRUE(PumpUntil([&] { return Managed(elsewhere) && Managed(*box) && WholeOnTopWithTheFocus(*box); }));
    ASSERT_FALSE(box->frameGeometry().intersects(elsewhere.frameGeometry())) << "the box covers the field";
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->text().contains(QChar(0x200B))) << "the name is laid out with break points";

    // A drag from the first character to past the last selects the whole text.
    const QRect lines = label->contentsRect();
    DragOn(label, lines.topLeft() + QPoint(1, 4), lines.bottomRight() - QPoint(1, 1));
    ASSERT_TRUE(PumpUntil([label] { return label->selectedText().size() == label->text().size(); }))
        << "selected: " << label->selectedText().toStdString();
    ASSERT_TRUE(QApplication::clipboard()->supportsSelection());
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection).toStdString(), text.toStdString());

    // The box answered, the name goes into the field.
    ClickOn(box->button(QMessageBox::Ok));
    ASSERT_TRUE(PumpUntil([&box] { return !box->isVisible(); })) << "the click on OK did not answer the box";
    ClickOn(&elsewhere, elsewhere.rect().center(), Qt::MiddleButton);
    ASSERT_TRUE(PumpUntil([&elsewhere] { return !elsewhere.text().isEmpty(); })) << "nothing pasted";
    EXPECT_EQ(elsewhere.text().toStdString(), text.toStdString());
}

// The no-programmer box over the waiting Insert Test window as the operator sees it, for a look: the whole
// screen at each box, the clicks given through the X server by xdotool; not part of the test run.
TEST_F(BoxOnTopTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    auto* sim = ChooseAndLoad(application, choices, RandomBytes(3 * 0x20000, 9));
    ASSERT_NE(sim, nullptr);
    form.SetStepBoxStates({true, false, true, true, false, false});
    sim->SetTransferRate(8e6, std::chrono::microseconds(100));  // a Program that takes its time
    sim->UnplugAtRequest(ReqRunRoutine, DriverAddress, OpProgram);
    int shot = 0;
    QtMessageService programsBoxes;
    SetMessageService(&programsBoxes);
    SetModalRunner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            EXPECT_TRUE(PumpUntil([box] { return WholeOnTopWithTheFocus(*box); })) << box->text().toStdString();
            const QString file = QString(out) + "/wm_box_on_top_" + QString::number(++shot) + ".png";
            QProcess::execute("import", {"-window", "root", file});
            ClickOn(box->button(QMessageBox::Ok));
            EXPECT_TRUE(PumpUntil([box] { return !box->isVisible(); })) << "the click on OK did not answer the box";
        }
        dialog.hide();
        return dialog.result();
    });
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));
    ClickOn(form.AutoRunPanel);
    EXPECT_TRUE(PumpUntil([&] { return shot == 2 && !form.AutoRunWaiting(); }));
}

// Three steps that fail with a message after an earlier PASS, as the operator sees them under a window
// manager: Program on a block past 4 GiB, Erase with the socket emptied, Read whose chip file names a
// driver image that is gone. The whole screen at each box into TOLVAREN_SCREENSHOT_DIR (wm_fail_*.png),
// and once more after the first box, which lies over the Program button; FAIL and the step's fail
// picture are drawn under each. Not part of the test run.
TEST_F(BoxOnTopTest, DISABLED_ScreenshotFailUnderTheBoxes) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    // The NAND chip with 8388608 blocks of 128 KB: block 32768 starts at 4 GiB.
    {
        std::ifstream in(dir / "INI" / "SAMSUNG" / "K9F1G08U0E.INI", std::ios::binary);
        std::ofstream big(dir / "INI" / "SAMSUNG" / "BIG1.INI", std::ios::binary);
        for (std::string line; std::getline(in, line);)
            big << (line.rfind("BlockCount=", 0) == 0 ? std::string("BlockCount=8388608\r") : line) << "\n";
        const fs::path index = dir / "Select.ini";
        ASSERT_TRUE(WriteProfileString(index, "SAMSUNG", "0004", "BIG1") &&
                    WriteProfileString(index, "SAMSUNG", "BIG1", "SAMSUNG\\BIG1.INI") &&
                    WriteProfileString(index, "SAMSUNG", "Value", "4"));
    }
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "BIG1", dir / "image.bin", FileFormat::Binary, 0};
    auto* sim = ChooseAndLoad(application, choices, RandomBytes(0x20000, 5));
    ASSERT_NE(sim, nullptr);
    // A click reaches the program through the X server: it is done when `done` holds and no step runs.
    auto clickUntil = [&](QWidget* widget, const std::function<bool()>& done) {
        ClickOn(widget);
        return PumpUntil([&] { return done() && !form.OperationRunning(); });
    };
    std::string shot;  // the name of the next box's picture; empty: the box is only answered
    std::vector<std::string> shots;
    QtMessageService programsBoxes;
    SetMessageService(&programsBoxes);
    SetModalRunner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            if (!shot.empty()) {
                EXPECT_TRUE(PumpUntil([box] { return WholeOnTopWithTheFocus(*box); })) << box->text().toStdString();
                EXPECT_TRUE(DrawnAs(form.StatusPanel, form.Fail)) << shot;
                QProcess::execute("import", {"-window", "root", QString(out) + "/wm_fail_" + QString::fromStdString(shot) + ".png"});
                shots.push_back(shot + ": " + box->text().replace(QChar(0x00A0), ' ').toStdString());
                shot.clear();
                // The pointer leaves the step it clicked: back on the button once the box goes, it would
                // bring up the button's hover look, as any move over it does.
                QProcess::execute("xdotool", {"mousemove", "0", "0"});
            }
            box->button(QMessageBox::Ok)->click();
        } else {
            AnswerChipOrFile(application, choices, dialog);
        }
        dialog.hide();
        return dialog.result();
    });
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));

    // Program passes on block 0, then is clicked again for block 32768.
    form.StartBlockEdit->setText("0");
    form.ProcessBlockEdit->setText("1");
    ASSERT_TRUE(clickUntil(form.CopyProgramBtn, [&] { return form.CopyProgramBtn->Top() == form.prog_p; }));
    ASSERT_TRUE(form.Pass->Visible());
    form.StartBlockEdit->setText("32768");
    shot = "4gib_program";
    EXPECT_TRUE(clickUntil(form.CopyProgramBtn, [&] { return shots.size() == 1; }));
    EXPECT_TRUE(DrawnAs(form.CopyProgramBtn, form.prog_f));
    // The box lay over the step buttons: the Program button once it is answered and the screen shows it.
    EXPECT_TRUE(PumpUntil([&] {
        const QPoint at = form.CopyProgramBtn->mapToGlobal(QPoint(0, 0));
        const QImage wanted = form.prog_f->Pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, at.x(), at.y(), wanted.width(), wanted.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < wanted.height(); ++y)
            for (int x = 0; x < wanted.width(); ++x)
                if (qAlpha(wanted.pixel(x, y)) == 255 && screen.pixel(x, y) != wanted.pixel(x, y)) return false;
        return true;
    }));
    QProcess::execute("import", {"-window", "root", QString(out) + "/wm_fail_4gib_program_answered.png"});

    // Erase passes on the 1 Gbit chip; the chip is pulled out (the pin scan still saw it) and Erase is
    // clicked again.
    choices.type = "K9F1G08U0E";
    ASSERT_TRUE(clickUntil(form.CopyTypeBtn, [&] { return form.Chip.IcFileName.find("K9F1G08U0E") != std::string::npos; }));
    ASSERT_TRUE(clickUntil(form.CopyEraseBtn, [&] { return form.CopyEraseBtn->Top() == form.erace_p; }));
    ASSERT_TRUE(form.Pass->Visible());
    sim->ScriptSocket({SocketState::Seated});
    sim->SetSocketEmpty(true);
    shot = "id_code_erase";
    EXPECT_TRUE(clickUntil(form.CopyEraseBtn, [&] { return shots.size() == 2; }));
    EXPECT_TRUE(DrawnAs(form.CopyEraseBtn, form.erace_f));
    sim->SetSocketEmpty(false);
    sim->ScriptSocket({});

    // Read passes; the driver image its chip file names is deleted and Read is clicked again.
    ASSERT_TRUE(clickUntil(form.CopyReadBtn, [&] { return form.CopyReadBtn->Top() == form.read_p; }));
    ASSERT_TRUE(form.Pass->Visible());
    fs::remove(dir / "FPGA" / "NAND.DRV");
    shot = "no_found_read";
    EXPECT_TRUE(clickUntil(form.CopyReadBtn, [&] { return shots.size() == 3; }));
    EXPECT_TRUE(DrawnAs(form.CopyReadBtn, form.read_f));
    EXPECT_EQ(shots, (std::vector<std::string>{"4gib_program: Byte addresses of this chip go beyond 4 GiB: operation refused",
                                               "id_code_erase: ID Code Error !", "no_found_read: No found NAND.DRV"}));
}

}  // namespace

int main(int argc, char** argv) { return RunTestsOnPrivateDesktop(argc, argv); }
