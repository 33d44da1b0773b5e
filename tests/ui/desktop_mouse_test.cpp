// The main window's skinned buttons worked with the X server's own pointer under a real window manager, as
// an operator's hand works them: quick moves that land straight on the next button or leave the window,
// and clicks after a box was answered. The test runs on an X server and an Openbox of its own.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>

#include "tests/ui/operator_fixture.h"
#include "tests/ui/private_desktop.h"
#include "platform/profile.h"
#include "ui/qt_services.h"
#include "ui/save_dialog.h"

namespace {

class DesktopMouseTest : public OperatorTest {
protected:
    void TearDown() override {
        SetMessageService(&messages);
        OperatorTest::TearDown();
    }
};

// The pointer crosses AutoRun, Run and Stop, landing straight on each, and leaves the window: none of the
// three keeps its hover look.
TEST_F(DesktopMouseTest, NoButtonKeepsItsHoverLookOnceTheMouseHasLeftIt) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    ASSERT_NE(ChooseAndLoad(application, choices, RandomBytes(2 * 0x20000, 6)), nullptr);
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));
    const struct {
        TPictureStack* button;
        TImage* normal;
    } buttons[] = {{form.AutoRunPanel, form.AutoRun}, {form.RunPanel, form.Run}, {form.StopPanel, form.Stop}};
    for (const auto& [button, normal] : buttons) {
        PointerOn(button);
        EXPECT_TRUE(PumpUntil([button = button, normal = normal] { return button->Top() != normal; }))
            << button->objectName().toStdString() << " shows no hover look";
    }
    PointerOn(&form, QPoint(form.width() + 60, form.height() / 2));  // out of the window
    for (const auto& [button, normal] : buttons)
        EXPECT_TRUE(PumpUntil([button = button, normal = normal] { return button->Top() == normal; }))
            << button->objectName().toStdString() << " keeps its hover look";
}

// Ten times over: the operator looks at Save, goes to Erase, whose step fails with a box (the programmer
// is gone), answers the box with a click on OK and clicks Save once. The Save File dialog opens each time.
TEST_F(DesktopMouseTest, OneClickOnSaveAfterABoxOpensTheSaveDialog) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    SimProgrammer* sim = ChooseAndLoad(application, choices, RandomBytes(2 * 0x20000, 6));
    ASSERT_NE(sim, nullptr);
    sim->Unplug();
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));
    QtMessageService programsBoxes;
    SetMessageService(&programsBoxes);
    int boxes = 0, saveDialogs = 0;
    SetModalRunner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);  // as a modal showing has it
        dialog.show();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            ++boxes;
            EXPECT_TRUE(PumpUntil([box] { return box->windowHandle()->isExposed() && Managed(*box); }));
            ClickOn(box->button(QMessageBox::Ok));
            EXPECT_TRUE(PumpUntil([box] { return !box->isVisible(); })) << "the click on OK did not answer the box";
        } else if (qobject_cast<TLoadSaveDlg*>(&dialog)) {
            ++saveDialogs;
            dialog.reject();
        }
        dialog.hide();
        return dialog.result();
    });
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE(attempt);
        PointerOn(form.Panel8);
        ASSERT_TRUE(PumpUntil([&form] { return form.Panel8->Top() == form.save_h; }));
        ClickOn(form.CopyEraseBtn);
        ASSERT_TRUE(PumpUntil([&] { return boxes == attempt && !form.OperationRunning(); })) << "no box";
        ClickOn(form.Panel8);
        EXPECT_TRUE(PumpUntil([&] { return saveDialogs == attempt; })) << "the first click on Save did nothing";
        // A second click opens what the first one did not, so the next attempt starts alike.
        if (saveDialogs != attempt) ClickOn(form.Panel8);
        PumpUntil([&] { return saveDialogs == attempt; });
    }
}

// What the operator sees under the window manager, for a look, the whole screen each time: the History
// box at the dialog's opening and after a choice, the box of a chip file naming an image of 156
// characters, a chip of 8388608 blocks, the run buttons after the pointer crossed them and left the
// window, a box and the Save File dialog that one click on Save opened after it; not part of the test run.
TEST_F(DesktopMouseTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    auto shot = [out](const char* name) {
        QProcess::execute("import", {"-window", "root", QString(out) + "/wm_" + name + ".png"});
    };
    // A history whose last entry is wider than the box; a chip of 8388608 blocks; a chip whose FPGA image
    // has a name of 156 characters.
    std::ofstream(dir / "SelIcHst.ini") << "[HISTORY]\r\n1=SAMSUNG_IC_K9F1G08U0E\r\n2=HYNIX_IC_HY27UA081G1M(FBGA)\r\n"
                                           "Current=2\r\nLast=HYNIX_IC_HY27UA081G1M(FBGA)\r\n";
    const std::string chip = (dir / "INI" / "SAMSUNG" / "K9F1G08U0E.INI").string();
    ASSERT_TRUE(WriteProfileString(chip, "QX_37ExternValue", "BlockCount", "8388608"));
    std::filesystem::copy_file(chip, dir / "INI" / "SAMSUNG" / "K9FLONG.INI");
    const std::string longName =
        QString("K9F1G08U0E_FPGA_production_image_for_the_second_line_of_the_bench_").repeated(3).left(152).toStdString() +
        ".FPG";
    ASSERT_TRUE(WriteProfileString(dir / "INI" / "SAMSUNG" / "K9FLONG.INI", "QX_37ExternValue", "FPGAFile", longName));
    ASSERT_TRUE(WriteProfileString(dir / "Select.ini", "SAMSUNG", "Value", "4"));
    ASSERT_TRUE(WriteProfileString(dir / "Select.ini", "SAMSUNG", "0004", "K9FLONG"));
    ASSERT_TRUE(WriteProfileString(dir / "Select.ini", "SAMSUNG", "K9FLONG", "SAMSUNG\\K9FLONG.INI"));

    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));
    QtMessageService programsBoxes;
    SetMessageService(&programsBoxes);
    OperatorChoices choices{"SAMSUNG", "K9FLONG", dir / "image.bin", FileFormat::Binary, 0};
    WriteBytes(choices.file, RandomBytes(2 * 0x20000, 7));
    const char* nextBox = "box_long_image_name";
    bool historyShown = false;
    SetModalRunner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        PumpUntil([&dialog] { return dialog.windowHandle()->isExposed() && Managed(dialog); });
        PumpUntil([&dialog] { return dialog.isActiveWindow(); });
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            if (nextBox) shot(nextBox);
            nextBox = nullptr;
            ClickOn(box->button(QMessageBox::Ok));
            PumpUntil([box] { return !box->isVisible(); });
        } else if (&dialog == &application.SelectDialog() && !historyShown) {
            historyShown = true;
            TSelectICDialog& select = application.SelectDialog();
            shot("history_box");
            ClickOn(select.HistCBox, QPoint(select.HistCBox->width() - 8, select.HistCBox->height() / 2));
            QAbstractItemView* list = select.HistCBox->view();
            PumpUntil([list] { return list->isVisible(); });
            ClickOn(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
            PumpUntil([list] { return !list->isVisible(); });
            select.OKBtn->setFocus();
            PumpUntil([] { return false; }, 500);
            shot("history_chosen");
            AnswerChipOrFile(application, choices, dialog);
        } else if (qobject_cast<TLoadSaveDlg*>(&dialog)) {
            shot("save_dialog_after_a_box");
            dialog.reject();
        } else {
            AnswerChipOrFile(application, choices, dialog);
        }
        dialog.hide();
        return dialog.result();
    });
    ClickOn(form.CopyTypeBtn);  // the History box, then the chip whose image has a long name
    ASSERT_TRUE(PumpUntil([&] { return nextBox == nullptr; })) << "the box of the long image name";
    choices.type = "K9F1G08U0E";
    ClickOn(form.CopyTypeBtn);  // the chip of 8388608 blocks, all of them processed
    ASSERT_TRUE(PumpUntil([&form] { return form.TotalBlockEdit->text() == "8388608"; })) << "the chip of 8388608 blocks";
    ClickOn(form.ProcessBlockEdit);
    PumpUntil([&form] { return form.ProcessBlockEdit->hasFocus(); }, 3000);
    PressKey("ctrl+a");
    TypeText("8388608");
    EXPECT_TRUE(PumpUntil([&form] { return form.ProcessSizeEdit->text() == "0x10000000000"; }));
    PointerOn(&form, QPoint(form.width() + 60, form.height() / 2));
    PumpUntil([] { return false; }, 500);
    shot("big_chip");

    for (TPictureStack* button : {form.AutoRunPanel, form.RunPanel, form.StopPanel}) {
        PointerOn(button);
        PumpUntil([] { return false; }, 300);
        if (button == form.RunPanel) shot("run_button_lit");
    }
    PointerOn(&form, QPoint(form.width() + 60, form.height() / 2));
    PumpUntil([] { return false; }, 500);
    shot("run_buttons_left");

    auto* sim = dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
    ASSERT_NE(sim, nullptr);
    sim->Unplug();
    nextBox = "box_before_save";
    PointerOn(form.Panel8);
    PumpUntil([] { return false; }, 300);
    ClickOn(form.CopyEraseBtn);
    EXPECT_TRUE(PumpUntil([&] { return nextBox == nullptr && !form.OperationRunning(); })) << "the box before Save";
    ClickOn(form.Panel8);
    PumpUntil([] { return false; }, 1000);
}

}  // namespace

int main(int argc, char** argv) { return RunTestsOnPrivateDesktop(argc, argv); }
