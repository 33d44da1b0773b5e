// The main window's skinned buttons worked with the X server's own pointer under a real window manager, as
// an operator's hand works them: quick moves that land straight on the next button or leave the window,
// and clicks after a box was answered. The test runs on an X server and an Openbox of its own.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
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
#include <QListWidget>
#include <QProcess>

#include "tests/ui/operator_fixture.h"
#include "tests/ui/private_desktop.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/qt_services.h"
#include "ui/save_dialog.h"

namespace {

class DesktopMouseTest : public OperatorTest {
protected:
    void TearDown() override {
        SetMessageService(&messages);
        HoldAppDir(false);
        OperatorTest::TearDown();
    }
};

// A point beside the main window, where the pointer has left it.
QPoint OutOf(const TMainForm& form) { return {form.width() + 60, form.height() / 2}; }

// The pointer lands straight on each skinned button of a page in turn, as quick as an operator's hand, and
// goes from each out of the window: every button shows its hover look under the pointer, and none keeps
// it once the pointer has gone on to the next one or out of the window.
TEST_F(DesktopMouseTest, NoButtonKeepsItsHoverLookOnceThePointerHasLeftIt) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    ASSERT_NE(ChooseAndLoad(application, choices, RandomBytes(2 * 0x20000, 6)), nullptr);
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));
    struct Button {
        TPictureStack* stack;
        TImage* normal;
    };
    const std::vector<Button> frame{
        {form.SetupBtn, form.Setup}, {form.MultiBtn, form.Multi}, {form.HelpBtn, form.Help}, {form.ExitBtn, form.Exit}};
    const struct {
        const char* page;
        QWidget* panel;
        TPictureStack* opener;  // the button that brings the page up
        std::vector<Button> buttons;
    } pages[] = {
        {"Copy page", form.Copy_Panel, nullptr,
         {{form.CopyTypeBtn, form.type_n}, {form.Panel7, form.load_n}, {form.Panel8, form.save_n},
          {form.Panel9, form.edit_n}, {form.CopyEraseBtn, form.erace_n}, {form.CopyCheckBtn, form.check_n},
          {form.CopyProgramBtn, form.prog_n}, {form.CopyVerifyBtn, form.verify_n}, {form.CopyReadBtn, form.read_n},
          {form.AutoRunPanel, form.AutoRun}, {form.RunPanel, form.Run}, {form.StopPanel, form.Stop}}},
        {"Edit page", form.DumpEdit_Panel, form.Panel9,
         {{form.CheckSumBtn, form.CheckSum}, {form.BlockBtn, form.Block}, {form.FillBtn, form.Fill},
          {form.vBtn, form.v}, {form.xBtn, form.x}, {form.EditOkStack, form.EditOk_Image},
          {form.EditCancelStack, form.EditCancel_Image}}},
    };
    // The pictures of the window that are no button with a hover look: the backgrounds, the logo, the
    // status, the developer panel's hidden spot, the steps that never light (Confirm, Security) and the
    // searches, whose top picture lets the mouse through.
    const std::vector<const TPictureStack*> noHoverLook{
        form.MainBack,   form.SLogoStack,      form.CopyPageBack,    form.EditPageBack, form.StatusPanel,
        form.Image6Stack, form.CopyConfirmBtn, form.CopySecurityBtn, form.FindBtn,      form.FindNextBtn};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.page);
        if (page.opener) {
            ClickOn(page.opener);
            ASSERT_TRUE(PumpUntil([&page] { return page.panel->isVisible(); })) << "the page never came up";
        }
        std::vector<Button> buttons = frame;
        buttons.insert(buttons.end(), page.buttons.begin(), page.buttons.end());
        // Every skinned button the page shows is in the table.
        for (const TPictureStack* stack : form.findChildren<TPictureStack*>()) {
            const bool listed = std::any_of(buttons.begin(), buttons.end(), [stack](const Button& b) { return b.stack == stack; });
            const bool aside = std::find(noHoverLook.begin(), noHoverLook.end(), stack) != noHoverLook.end();
            EXPECT_TRUE(!stack->isVisible() || listed || aside) << stack->objectName().toStdString() << " is left out";
        }
        auto lit = [](const Button& button) {
            return PumpUntil([&button] { return button.stack->Top() != button.normal; });
        };
        auto unlit = [](const Button& button) {
            return PumpUntil([&button] { return button.stack->Top() == button.normal; });
        };
        // From each button straight onto the next one.
        const Button* left = nullptr;
        for (const Button& button : buttons) {
            ASSERT_TRUE(button.stack->isVisible()) << button.stack->objectName().toStdString();
            PointerOn(button.stack);
            EXPECT_TRUE(lit(button)) << button.stack->objectName().toStdString() << " shows no hover look";
            if (left) {
                EXPECT_TRUE(unlit(*left)) << left->stack->objectName().toStdString()
                                          << " keeps its hover look with the pointer on "
                                          << button.stack->objectName().toStdString();
            }
            left = &button;
        }
        // From each button out of the window.
        for (const Button& button : buttons) {
            PointerOn(button.stack);
            EXPECT_TRUE(lit(button)) << button.stack->objectName().toStdString() << " shows no hover look";
            PointerOn(&form, OutOf(form));
            EXPECT_TRUE(unlit(button)) << button.stack->objectName().toStdString()
                                       << " keeps its hover look out of the window";
        }
    }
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

// The program folder deleted under the running program: Run, AutoRun and Options refuse each click with
// the folder's message. The pointer rests on the button from its first click on, and the message is a box
// answered with Enter through the X server, or is printed without a window (as TOLVAREN_MESSAGES=stderr
// prints it). The second click, with no move before it, is refused again: it reached the button.
TEST_F(DesktopMouseTest, AClickAfterTheFoldersMessageReachesTheButtonUnderTheRestingPointer) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    ASSERT_NE(ChooseAndLoad(application, choices, RandomBytes(2 * 0x20000, 6)), nullptr);
    form.CheckBox1->setChecked(true);  // AutoRun has a step to run
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));
    HoldAppDir();  // as start-up does
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(OwnFolderGone());
    QtMessageService programsBoxes;
    std::vector<std::string> boxTexts;
    SetModalRunner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);  // as a modal showing has it
        dialog.show();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxTexts.push_back(box->text().toStdString());
            EXPECT_TRUE(PumpUntil([box] { return box->windowHandle()->isExposed() && Managed(*box) && box->isActiveWindow(); }))
                << "the box never had the keyboard";
            PressKey("Return");
            EXPECT_TRUE(PumpUntil([box] { return !box->isVisible(); })) << "Enter did not answer the box";
        }
        dialog.hide();
        return dialog.result();
    });
    const struct Row {
        const char* button;
        TPictureStack* stack;
        bool box;
    } rows[] = {{"Run", form.RunPanel, true},         {"AutoRun", form.AutoRunPanel, true},
                {"Options", form.SetupBtn, true},     {"Run", form.RunPanel, false},
                {"AutoRun", form.AutoRunPanel, false}, {"Options", form.SetupBtn, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.button) + (r.box ? ", box answered with Enter" : ", message without a window"));
        boxTexts.clear();
        messages.shown.clear();
        SetMessageService(r.box ? static_cast<MessageService*>(&programsBoxes) : &messages);
        const auto said = [&] {
            std::vector<std::string> texts = boxTexts;
            for (const RecordedMessage& m : messages.shown) texts.push_back(m.text);
            return texts;
        };
        const auto refused = [&](std::size_t times) {
            return PumpUntil([&] { return said().size() == times && !form.OperationRunning(); });
        };
        PointerOn(&form, OutOf(form));  // the pointer comes onto the button anew
        ClickOn(r.stack);
        ASSERT_TRUE(refused(1)) << "the first click was not refused";
        ClickWhereThePointerRests();
        EXPECT_TRUE(refused(2)) << "the second click did nothing";
        EXPECT_EQ(said(), std::vector<std::string>(said().size(), kOwnFolderGoneText));
    }
}

// The History box worked with the X server's keyboard: a text that is no entry ("Q") puts the first entry
// back; Tab then leaves the box and Enter does nothing: the chip in use stays, the dialog stays open for the
// keys that follow, and Escape cancels it.
TEST_F(DesktopMouseTest, AfterATextWasPutBackTabAndEnterInTheHistoryBoxChooseNothing) {
    std::ofstream(dir / "SelIcHst.ini") << "[HISTORY]\r\n1=HYNIX_IC_HY27UA081G1M(FBGA)\r\n2=SAMSUNG_IC_K9F1G08U0E\r\n"
                                           "Current=2\r\nLast=SAMSUNG_IC_K9F1G08U0E\r\n";
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    TSelectICDialog& select = application.SelectDialog();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", {}, FileFormat::Binary, 0};
    AnswerWindows(application, choices);
    Press(form.CopyTypeBtn);  // the chip in use
    const std::string inUse = form.Chip.IcFileName;
    ASSERT_NE(inUse.find("K9F1G08U0E"), std::string::npos);
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));

    const QString first = "HYNIX_IC_HY27UA081G1M(FBGA)";
    int edits = 0;  // texts the keyboard made in the box
    QObject::connect(select.HistCBox->lineEdit(), &QLineEdit::textEdited, [&edits] { ++edits; });
    std::string makerAfterTab, typeAfterTab;
    int indexAfterTab = 0;
    bool openAfterEnter = false;
    // Clicks into the box and types a Q, which is no entry: the first entry comes back.
    auto typeQ = [&] {
        ClickOn(select.HistCBox, QPoint(8, select.HistCBox->height() / 2));
        ASSERT_TRUE(PumpUntil([&select] { return select.HistCBox->hasFocus(); })) << "the box has no keyboard";
        const int before = edits;
        TypeText("Q");
        ASSERT_TRUE(PumpUntil([&] { return edits > before; })) << "the Q did not arrive";
        ASSERT_EQ(select.HistCBox->currentText(), first);
    };
    SetModalRunner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        EXPECT_TRUE(PumpUntil([&dialog] { return dialog.windowHandle()->isExposed() && Managed(dialog); }));
        if (&dialog == &select) {
            typeQ();
            PressKey("Tab");
            EXPECT_TRUE(PumpUntil([&select] { return !select.HistCBox->hasFocus(); })) << "Tab did not leave the box";
            makerAfterTab = select.CurrentMaker;
            typeAfterTab = select.CurrentType;
            indexAfterTab = select.HistCBox->currentIndex();
            typeQ();
            PressKey("Return");
            const int before = edits;
            TypeText("Q");  // reaches the box after Enter, in the order typed
            EXPECT_TRUE(PumpUntil([&] { return edits > before; })) << "the Q after Enter did not arrive";
            openAfterEnter = dialog.isVisible();
            PressKey("Escape");
            EXPECT_TRUE(PumpUntil([&dialog] { return !dialog.isVisible(); }));
        }
        dialog.hide();
        return dialog.result();
    });
    ClickOn(form.CopyTypeBtn);  // the Type step
    ASSERT_TRUE(PumpUntil([&] { return !makerAfterTab.empty() && !select.isVisible(); }));
    EXPECT_EQ(makerAfterTab, "SAMSUNG");
    EXPECT_EQ(typeAfterTab, "K9F1G08U0E");
    EXPECT_EQ(indexAfterTab, -1) << "no entry chosen in the list";
    EXPECT_TRUE(openAfterEnter) << "Enter answered the dialog";
    EXPECT_EQ(select.Cancelled, 1u);
    EXPECT_EQ(select.CurrentMaker, "SAMSUNG");
    EXPECT_EQ(form.Chip.IcFileName, inUse);
    EXPECT_EQ(form.SelectedType->item(0)->text(), "SAMSUNG");
    EXPECT_EQ(ReadProfileString(dir / "SelIcHst.ini", "HISTORY", "Last", ""), "SAMSUNG_IC_K9F1G08U0E");
    EXPECT_EQ(ReadProfileString(dir / "History_1.ini", "SelectDlg", "TypeNum", ""), "K9F1G08U0E");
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
    // The pictures taken so far; each is taken once the screen shows its window as the window draws itself.
    std::vector<std::string> shots;
    auto shotOf = [&](QWidget& window, const char* name) {
        EXPECT_TRUE(PumpUntil([&window] { return OnScreenAsDrawn(window); })) << name << ": the screen never showed it";
        shot(name);
        shots.push_back(name);
    };
    const char* nextBox = "box_long_image_name";
    bool historyShown = false;
    SetModalRunner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        EXPECT_TRUE(PumpUntil([&dialog] {
            return dialog.windowHandle()->isExposed() && Managed(dialog) && dialog.isActiveWindow();
        })) << dialog.windowTitle().toStdString() << " never had the keyboard";
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            if (nextBox) shotOf(*box, nextBox);
            nextBox = nullptr;
            ClickOn(box->button(QMessageBox::Ok));
            EXPECT_TRUE(PumpUntil([box] { return !box->isVisible(); })) << "the click on OK did not answer the box";
        } else if (&dialog == &application.SelectDialog() && !historyShown) {
            historyShown = true;
            TSelectICDialog& select = application.SelectDialog();
            shotOf(dialog, "history_box");
            ClickOn(select.HistCBox, QPoint(select.HistCBox->width() - 8, select.HistCBox->height() / 2));
            QAbstractItemView* list = select.HistCBox->view();
            EXPECT_TRUE(PumpUntil([list] { return list->isVisible(); })) << "the History list never opened";
            ClickOn(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
            EXPECT_TRUE(PumpUntil([list] { return !list->isVisible(); })) << "the History list never closed";
            select.OKBtn->setFocus();
            shotOf(dialog, "history_chosen");
            AnswerChipOrFile(application, choices, dialog);
        } else if (qobject_cast<TLoadSaveDlg*>(&dialog)) {
            shotOf(dialog, "save_dialog_after_a_box");
            dialog.reject();
        } else {
            AnswerChipOrFile(application, choices, dialog);
        }
        dialog.hide();
        return dialog.result();
    });
    ClickOn(form.CopyTypeBtn);  // the History box, then the chip whose image has a long name
    ASSERT_TRUE(PumpUntil([&] { return nextBox == nullptr && !form.OperationRunning(); }))
        << "the box of the long image name";
    choices.type = "K9F1G08U0E";
    ClickOn(form.CopyTypeBtn);  // the chip of 8388608 blocks, all of them processed
    ASSERT_TRUE(PumpUntil([&form] { return form.TotalBlockEdit->text() == "8388608" && !form.OperationRunning(); }))
        << "the chip of 8388608 blocks";
    // The keys go where the keyboard is: to the field once the window has it and the field has it in the
    // window, and the typed count replaces the field's whole text once the field has it selected.
    ClickOn(form.ProcessBlockEdit);
    ASSERT_TRUE(PumpUntil([&form] { return form.isActiveWindow() && form.ProcessBlockEdit->hasFocus(); }))
        << "Process Blocks never had the keyboard";
    PressKey("ctrl+a");
    ASSERT_TRUE(PumpUntil([&form] { return form.ProcessBlockEdit->selectedText() == form.ProcessBlockEdit->text(); }))
        << "Process Blocks' text never selected";
    TypeText("8388608");
    EXPECT_TRUE(PumpUntil([&form] { return form.ProcessSizeEdit->text() == "0x10000000000"; }))
        << "Process Blocks shows " << form.ProcessBlockEdit->text().toStdString();
    PointerOn(&form, OutOf(form));
    shotOf(form, "big_chip");

    for (const auto& [button, lit] : {std::pair{form.AutoRunPanel, form.AutoRun_Hint},
                                      std::pair{form.RunPanel, form.Run_Hint}, std::pair{form.StopPanel, form.Stop_Hint}}) {
        PointerOn(button);
        EXPECT_TRUE(PumpUntil([button = button, lit = lit] { return button->Top() == lit; }))
            << button->objectName().toStdString() << " never lit";
        if (button == form.RunPanel) shotOf(form, "run_button_lit");
    }
    PointerOn(&form, OutOf(form));
    EXPECT_TRUE(PumpUntil([&form] {
        return form.AutoRunPanel->Top() == form.AutoRun && form.RunPanel->Top() == form.Run &&
               form.StopPanel->Top() == form.Stop;
    })) << "a run button kept its hover look";
    shotOf(form, "run_buttons_left");

    auto* sim = dynamic_cast<SimProgrammer*>(CurrentDeviceBackend());
    ASSERT_NE(sim, nullptr);
    sim->Unplug();
    nextBox = "box_before_save";
    PointerOn(form.Panel8);
    EXPECT_TRUE(PumpUntil([&form] { return form.Panel8->Top() == form.save_h; })) << "Save never lit";
    ClickOn(form.CopyEraseBtn);
    EXPECT_TRUE(PumpUntil([&] { return nextBox == nullptr && !form.OperationRunning(); })) << "the box before Save";
    ClickOn(form.Panel8);
    EXPECT_TRUE(PumpUntil([&shots] { return shots.back() == "save_dialog_after_a_box"; }))
        << "one click on Save after the box opened no Save File dialog";
}

// Under the window manager, for a look: the selection dialog on the chip named in Big5 with its note in
// the panel, and the chip's note box after OK; not part of the test run.
TEST_F(DesktopMouseTest, DISABLED_ScreenshotBig5Note) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    auto shot = [out](const char* name) {
        QProcess::execute("import", {"-window", "root", QString(out) + "/wm_" + name + ".png"});
    };
    AddBig5Chip(dir);
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    TSelectICDialog& select = application.SelectDialog();
    ASSERT_TRUE(PumpUntil([&form] { return form.windowHandle()->isExposed() && Managed(form); }));
    QtMessageService programsBoxes;
    SetMessageService(&programsBoxes);
    bool noteShown = false;
    SetModalRunner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        PumpUntil([&dialog] { return dialog.windowHandle()->isExposed() && Managed(dialog); });
        PumpUntil([&dialog] { return dialog.isActiveWindow(); });
        if (&dialog == &select) {
            select.ManuEdit->setText("測試");
            select.OKBtn->setFocus();
            PumpUntil([] { return false; }, 500);
            shot("big5_panel");
            ClickOn(select.OKBtn);
            PumpUntil([&dialog] { return !dialog.isVisible(); });
        } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            PumpUntil([] { return false; }, 500);
            shot("big5_note");
            noteShown = true;
            ClickOn(box->button(QMessageBox::Ok));
            PumpUntil([box] { return !box->isVisible(); });
        }
        dialog.hide();
        return dialog.result();
    });
    ClickOn(form.CopyTypeBtn);  // the Type step
    EXPECT_TRUE(PumpUntil([&] { return noteShown; }));
}

}  // namespace

int main(int argc, char** argv) { return RunTestsOnPrivateDesktop(argc, argv); }
