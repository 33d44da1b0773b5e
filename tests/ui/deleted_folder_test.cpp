// The program folder deleted under the running program (or moved to another disk, which copies and deletes
// it): every step and tool that needs it refuses at each click, FAIL first where the step has it, then the
// folder's one message, and nothing is made anywhere. Those that need no folder go on as before.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/ui/operator_fixture.h"
#include "ui/about_box.h"
#include "ui/block_dialog.h"
#include "ui/dump_edit.h"
#include "ui/fill_data_dialog.h"
#include "ui/get_sum_dialog.h"
#include "ui/hardware_option.h"
#include "ui/load_dialog.h"
#include "ui/qt_services.h"
#include "ui/save_dialog.h"
#include "ui/select_ic_dialog.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kBlock = 0x20000;  // K9F1G08U0E: 2048-byte pages, 64 pages a block

// Every entry under `folder` with its size and inode: a file made, removed or rewritten shows.
std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        entries[entry.path().lexically_relative(folder).string()] =
            std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtime);
    }
    return entries;
}

// The program folder lies alone in a parent of its own, so anything made beside it or under its old name
// shows in the parent's listing. The chip offers every step, Security included.
class DeletedFolderTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        parent = dir.string() + "_parent";
        fs::remove_all(parent);
        fs::create_directory(parent);
        fs::rename(dir, parent / "app");
        dir = parent / "app";
        fs::current_path(dir);
        SetAppDir(dir);
        HoldAppDir();  // as start-up does: its files are opened through the current folder
        const fs::path chip = dir / "INI" / "SAMSUNG" / "K9F1G08U0E.INI";
        ASSERT_TRUE(WriteProfileString(chip, kChipSection, "prot_mode", "1"));
    }
    void TearDown() override {
        HoldAppDir(false);
        OperatorTest::TearDown();
        fs::remove_all(parent);
    }

    // The chip chosen and an image loaded from a file beside the folder, the Edit page shown when asked;
    // then the folder is deleted. Dialogs opened from then on are recorded and cancelled.
    void StartThenDeleteFolder(Application& application, bool editPage) {
        application.Show();
        OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", parent / "image.bin", FileFormat::Binary, 0};
        ChooseAndLoad(application, choices, RandomBytes(2 * kBlock, 3));
        TMainForm& form = application.MainForm();
        form.CheckBox1->setChecked(true);  // AutoRun has a step to run
        if (editPage) Press(form.Panel9);
        ASSERT_TRUE(messages.shown.empty()) << messages.shown.front().text;
        fs::remove_all(dir);
        ASSERT_TRUE(OwnFolderGone());
        before = Listing(parent);
        SetModalRunner([this](QDialog& dialog) {
            opened.push_back(dialog.objectName().isEmpty() ? dialog.windowTitle().toStdString()
                                                           : dialog.objectName().toStdString());
            return int(QDialog::Rejected);
        });
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const RecordedMessage& m : messages.shown) texts.push_back(m.text);
        return texts;
    }

    fs::path parent;
    std::map<std::string, std::string> before;  // the parent's listing once the folder is gone
    std::vector<std::string> opened;            // the dialogs that came up
};

struct Control {
    const char* name;
    TPictureStack* TMainForm::*button;
    bool editPage;  // the button lies on the Edit page
    bool step;      // a step: FAIL on the big status picture
};

class EveryControl : public DeletedFolderTest, public ::testing::WithParamInterface<Control> {};

TEST_P(EveryControl, RefusesEachTimeWithFailAndTheFoldersMessageAlone) {
    const Control& c = GetParam();
    Application application;
    ASSERT_NO_FATAL_FAILURE(StartThenDeleteFolder(application, c.editPage));
    TMainForm& form = application.MainForm();
    TPictureStack* button = form.*c.button;
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE("click " + std::to_string(click));
        if (c.step) {
            form.Fail->Hide();  // whatever the last click left up: this click must put FAIL up itself
            form.Pass->Show();
        }
        const TImage* status = form.StatusPanel->Top();
        Press(button);
        EXPECT_EQ(Texts(), std::vector<std::string>{kOwnFolderGoneText});
        EXPECT_TRUE(opened.empty()) << opened.front();
        if (c.step)
            EXPECT_EQ(form.StatusPanel->Top(), form.Fail);
        else
            EXPECT_EQ(form.StatusPanel->Top(), status);
        EXPECT_EQ(form.DumpEdit_Panel->isVisible(), c.editPage) << "the page changed";
        messages.shown.clear();
        opened.clear();
    }
    EXPECT_EQ(Listing(parent), before);
}

INSTANTIATE_TEST_SUITE_P(
    DeletedFolder, EveryControl,
    ::testing::Values(Control{"Erase", &TMainForm::CopyEraseBtn, false, true},
                      Control{"Check", &TMainForm::CopyCheckBtn, false, true},
                      Control{"Program", &TMainForm::CopyProgramBtn, false, true},
                      Control{"Verify", &TMainForm::CopyVerifyBtn, false, true},
                      Control{"Read", &TMainForm::CopyReadBtn, false, true},
                      Control{"Confirm", &TMainForm::CopyConfirmBtn, false, true},
                      Control{"Protect", &TMainForm::CopySecurityBtn, false, true},
                      Control{"Run", &TMainForm::RunPanel, false, true},
                      Control{"AutoRun", &TMainForm::AutoRunPanel, false, true},
                      Control{"Type", &TMainForm::CopyTypeBtn, false, false},
                      Control{"Load", &TMainForm::Panel7, false, false},
                      Control{"Save", &TMainForm::Panel8, false, false},
                      Control{"Edit", &TMainForm::Panel9, false, false},
                      Control{"Options", &TMainForm::SetupBtn, false, false},
                      Control{"Sum", &TMainForm::CheckSumBtn, true, false},
                      Control{"Fill", &TMainForm::FillBtn, true, false},
                      Control{"Block", &TMainForm::BlockBtn, true, false}),
    [](const ::testing::TestParamInfo<Control>& info) { return std::string(info.param.name); });

// With real boxes, answered by a mouse click on their button as an operator answers them, and clicks that
// come through the window system: after the folder's box, one click on the next button does what a click
// there does. Edit page buttons first, then the title bar's Exit, whose question is answered No.
TEST_F(DeletedFolderTest, OneClickAfterTheFoldersBoxReachesTheNextButton) {
    Application application;
    ASSERT_NO_FATAL_FAILURE(StartThenDeleteFolder(application, true));
    TMainForm& form = application.MainForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QtMessageService boxes;
    SetMessageService(&boxes);
    std::vector<std::string> shown;
    SetModalRunner([&](QDialog& dialog) {
        dialog.show();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            // The box keeps " ?" on its word with a no-break space; the words are what the test reads.
            shown.push_back(box->text().replace(QChar(0xA0), ' ').toStdString());
            QAbstractButton* answer = box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok);
            QTest::mouseClick(answer, Qt::LeftButton);
        } else {
            shown.push_back("window " + dialog.objectName().toStdString());
            dialog.reject();
        }
        dialog.hide();
        return dialog.result();
    });
    auto click = [&](QWidget* button) {
        QTest::mouseMove(button, button->rect().center());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    const std::string gone = kOwnFolderGoneText;
    click(form.FillBtn);
    click(form.BlockBtn);
    click(form.CheckSumBtn);
    click(form.ExitBtn);
    SetMessageService(&messages);
    EXPECT_EQ(shown, (std::vector<std::string>{gone, gone, gone, "Do you want to exit ?"}));
    EXPECT_TRUE(form.isVisible());
}

// Exit asks as ever and, on Yes, leaves: no settings, history or temp clearing where the folder was, and
// no message after the question. The program has run before: its load history has an entry to keep.
TEST_F(DeletedFolderTest, ExitAsksThenLeavesWritingNothing) {
    ASSERT_TRUE(WriteProfileString(dir / "History_1.ini", "LoadFileHistory", "H0", (parent / "image.bin").string()));
    Application application;
    ASSERT_NO_FATAL_FAILURE(StartThenDeleteFolder(application, false));
    ASSERT_EQ(application.LoadDialog().NameEdit->count(), 1);
    TMainForm& form = application.MainForm();
    messages.answers = {MsgAnswer::Yes};
    Press(form.ExitBtn);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Do you want to exit ?"});
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Listing(parent), before);
}

// What needs no folder goes on: About opens and closes without a word about the folder (no chip is sent
// after it), and Stop says what it always says.
TEST_F(DeletedFolderTest, AboutAndStopNeedNoFolder) {
    Application application;
    ASSERT_NO_FATAL_FAILURE(StartThenDeleteFolder(application, false));
    TMainForm& form = application.MainForm();
    SetModalRunner([this](QDialog& dialog) {
        opened.push_back(dialog.objectName().toStdString());
        dialog.reject();  // the box's OK
        return int(QDialog::Rejected);
    });
    Press(form.HelpBtn);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    Press(form.StopPanel);
    EXPECT_EQ(Texts(), std::vector<std::string>{"User Stop"});
    EXPECT_EQ(Listing(parent), before);
}

// A tool's window open when the folder goes (the chip selection, the load dialog and Options included): what
// its buttons would do with the folder's files (OK, the "File" range, Browse, Connect To Web, Options' Exit
// and self test) is refused with the folder's message alone, no window opens from it, and its way out after
// that writes nothing anywhere.
struct OpenWindow {
    const char* name;
    TPictureStack* TMainForm::*button;
    void (*press)(QDialog&);           // the operator's clicks once the folder has gone
    QPushButton* (*cancel)(QDialog&);  // the way out, when the window is still open after them
    bool closes = false;       // the clicks close the window: they say nothing themselves
    bool reloadsChip = false;  // closed, the window has the chip in use reloaded from its file: that names the
                               // folder once more, after the clicks' own refusal
    void (*prepare)(QDialog&) = nullptr;  // what the operator did in the window before the folder went
};

class EveryOpenWindow : public DeletedFolderTest, public ::testing::WithParamInterface<OpenWindow> {};

TEST_P(EveryOpenWindow, RefusesOkWithTheFoldersMessageAndCancelWritesNothing) {
    const OpenWindow& w = GetParam();
    Application application;
    application.Show();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", parent / "image.bin", FileFormat::Binary, 0};
    ChooseAndLoad(application, choices, RandomBytes(2 * kBlock, 3));
    TMainForm& form = application.MainForm();
    Press(form.Panel9);
    if (w.button != &TMainForm::Panel8) Press(form.xBtn);  // Save lies on the Copy page
    Press(form.Panel9);
    if (w.button == &TMainForm::Panel8) Press(form.xBtn);
    messages.shown.clear();
    std::vector<std::string> afterPress;
    int showings = 0;
    SetModalRunner([&](QDialog& dialog) {
        if (showings > 0) {  // a window the refused clicks opened (a file browser)
            opened.push_back(dialog.windowTitle().toStdString());
            return int(QDialog::Rejected);
        }
        ++showings;
        dialog.show();
        if (auto* save = dynamic_cast<TLoadSaveDlg*>(&dialog))
            save->NameEdit->setCurrentText(QString::fromStdString((parent / "saved.bin").string()));
        if (auto* load = dynamic_cast<TLoadDlg*>(&dialog))
            load->NameEdit->setCurrentText(QString::fromStdString((parent / "image.bin").string()));
        if (w.prepare) w.prepare(dialog);
        messages.shown.clear();
        fs::remove_all(dir);
        before = Listing(parent);
        w.press(dialog);
        afterPress = Texts();
        if (dialog.isVisible()) w.cancel(dialog)->click();
        dialog.hide();
        return dialog.result();
    });
    Press(form.*w.button);
    EXPECT_EQ(showings, 1);
    EXPECT_TRUE(opened.empty()) << opened.front();
    std::vector<std::string> refused;
    if (!w.closes) refused.push_back(kOwnFolderGoneText);
    EXPECT_EQ(afterPress, refused);
    if (w.reloadsChip) refused.push_back(kOwnFolderGoneText);
    EXPECT_EQ(Texts(), refused) << "the window's way out added a message";
    EXPECT_EQ(Listing(parent), before);
}

template <typename Dialog, QPushButton* Dialog::*Button>
QPushButton* ButtonOf(QDialog& dialog) {
    return dynamic_cast<Dialog&>(dialog).*Button;
}

template <typename Dialog, QPushButton* Dialog::*Button>
void Click(QDialog& dialog) {
    ButtonOf<Dialog, Button>(dialog)->click();
}

// A maker with a web document chosen: its Connect To Web button takes clicks.
void ShowMakerWithDocument(QDialog& dialog) {
    auto& select = dynamic_cast<TSelectICDialog&>(dialog);
    select.MaunListBox->setCurrentItem(select.MaunListBox->findItems("HYNIX", Qt::MatchExactly).value(0));
    select.MaunListBoxClick();
    ASSERT_TRUE(select.ConnetWEBBitBtn->isEnabled());
}

// A self test run: the chip record holds the self-test definition until the window closes.
void RunSelfTest(QDialog& dialog) {
    auto& options = dynamic_cast<THardWare_Option&>(dialog);
    options.Self_OK->click();
    ASSERT_EQ(options.StaticText19->text(), "Completed!");
}

// Sound turned off, then Exit, which stores the sound settings.
void NoSoundThenExit(QDialog& dialog) {
    auto& options = dynamic_cast<THardWare_Option&>(dialog);
    options.No_sound->click();
    options.Hard_Cancel->click();
}

INSTANTIATE_TEST_SUITE_P(
    DeletedFolder, EveryOpenWindow,
    ::testing::Values(
        OpenWindow{"Sum", &TMainForm::CheckSumBtn, Click<TGetSumDialog, &TGetSumDialog::GetSumBtn>,
                   ButtonOf<TGetSumDialog, &TGetSumDialog::ExitBtn>},
        OpenWindow{"Fill", &TMainForm::FillBtn, Click<TFillDataDialog, &TFillDataDialog::FillBtn>,
                   ButtonOf<TFillDataDialog, &TFillDataDialog::CancelBtn>},
        OpenWindow{"Block", &TMainForm::BlockBtn, Click<TBlockDialog, &TBlockDialog::GetSumBtn>,
                   ButtonOf<TBlockDialog, &TBlockDialog::ExitBtn>},
        OpenWindow{"Save", &TMainForm::Panel8, Click<TLoadSaveDlg, &TLoadSaveDlg::BitBtn2>,
                   ButtonOf<TLoadSaveDlg, &TLoadSaveDlg::BitBtn3>},
        OpenWindow{"Load", &TMainForm::Panel7, Click<TLoadDlg, &TLoadDlg::BitBtn2>,
                   ButtonOf<TLoadDlg, &TLoadDlg::BitBtn3>},
        OpenWindow{"Type", &TMainForm::CopyTypeBtn, Click<TSelectICDialog, &TSelectICDialog::OKBtn>,
                   ButtonOf<TSelectICDialog, &TSelectICDialog::CancelBtn>},
        // The "File" range is the file last given to Load, which the settings name.
        OpenWindow{"SumFile", &TMainForm::CheckSumBtn, Click<TGetSumDialog, &TGetSumDialog::FillFileRange>,
                   ButtonOf<TGetSumDialog, &TGetSumDialog::ExitBtn>},
        OpenWindow{"FillFile", &TMainForm::FillBtn, Click<TFillDataDialog, &TFillDataDialog::FillFileRangeBtn>,
                   ButtonOf<TFillDataDialog, &TFillDataDialog::CancelBtn>},
        OpenWindow{"BlockFile", &TMainForm::BlockBtn, Click<TBlockDialog, &TBlockDialog::FillFileRange>,
                   ButtonOf<TBlockDialog, &TBlockDialog::ExitBtn>},
        OpenWindow{"SaveFile", &TMainForm::Panel8, Click<TLoadSaveDlg, &TLoadSaveDlg::FillFileBtn>,
                   ButtonOf<TLoadSaveDlg, &TLoadSaveDlg::BitBtn3>},
        // The file browser keeps its own settings in the home folder when it closes.
        OpenWindow{"SaveBrowse", &TMainForm::Panel8, Click<TLoadSaveDlg, &TLoadSaveDlg::BitBtn1>,
                   ButtonOf<TLoadSaveDlg, &TLoadSaveDlg::BitBtn3>},
        OpenWindow{"LoadBrowse", &TMainForm::Panel7, Click<TLoadDlg, &TLoadDlg::BitBtn1>,
                   ButtonOf<TLoadDlg, &TLoadDlg::BitBtn3>},
        // The makers' documents lie in the folder.
        OpenWindow{"TypeWeb", &TMainForm::CopyTypeBtn, Click<TSelectICDialog, &TSelectICDialog::ConnetWEBBitBtn>,
                   ButtonOf<TSelectICDialog, &TSelectICDialog::CancelBtn>, false, false, ShowMakerWithDocument},
        // Options stores the sound settings at Exit, and its self test loads a chip file of the folder's. Every
        // way out of it brings the chip in use back from its file.
        OpenWindow{"OptionsExit", &TMainForm::SetupBtn, NoSoundThenExit,
                   ButtonOf<THardWare_Option, &THardWare_Option::Hard_Cancel>, true, true},
        OpenWindow{"OptionsSelfTestCancel", &TMainForm::SetupBtn,
                   Click<THardWare_Option, &THardWare_Option::Shelf_Cancel>,
                   ButtonOf<THardWare_Option, &THardWare_Option::Shelf_Cancel>, true, true},
        OpenWindow{"OptionsExitAfterASelfTest", &TMainForm::SetupBtn, NoSoundThenExit,
                   ButtonOf<THardWare_Option, &THardWare_Option::Hard_Cancel>, true, true, RunSelfTest},
        OpenWindow{"OptionsSelfTest", &TMainForm::SetupBtn, Click<THardWare_Option, &THardWare_Option::Self_OK>,
                   ButtonOf<THardWare_Option, &THardWare_Option::Shelf_Cancel>, false, true}),
    [](const ::testing::TestParamInfo<OpenWindow>& info) { return std::string(info.param.name); });

}  // namespace
