// Start-up on a program folder (a copy of the shipped library), the chip restore, the exit's settings,
// and the main window's chip-selection entry points.
#include "ui/startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "tests/platform/watched_node.h"
#include "ui/main_form.h"
#include "ui/load_dialog.h"
#include "ui/modal.h"
#include "ui/picture_stack.h"
#include "ui/select_ic_dialog.h"

namespace fs = std::filesystem;

namespace {

// The default chip's path relative to the program folder, in backslash form. It is appended to the
// folder's string to get the stored full name.
const char* const kDefaultChip = "\\INI\\HYNIX\\HY27UA081G1M(FBGA).INI";

// Each test runs in its own copy of the data folder, named after the process id under the temp
// directory. That copy is made both the current directory and the program folder, and its
// History_1.ini is the settings file.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tolvaren_startup_" + std::to_string(::getpid()));
        // A leftover copy from an earlier run with the same process id is removed first. Otherwise
        // fs::copy, having no overwrite option, would throw on files that already exist.
        fs::remove_all(dir);
        fs::copy(TOLVAREN_DATA_DIR, dir, fs::copy_options::recursive);
        previous = fs::current_path();
        fs::current_path(dir);
        SetAppDir(dir);
        settings = dir / "History_1.ini";
    }
    void TearDown() override {
        // The modal runner and the global dialog pointer are cleared before the dialog and form
        // are destroyed, so no global still refers to them. The working directory is restored
        // before the copy is deleted.
        SetModalRunner({});
        SelectICDialog = nullptr;
        dialog.reset();
        form.reset();
        fs::current_path(previous);
        SetAppDir({});
        fs::remove_all(dir);
    }
    std::string Setting(const char* section, const char* key) {
        // The "<absent>" default tells a missing key apart from an empty value.
        return ReadProfileString(settings, section, key, "<absent>");
    }
    // Start-up's steps up to the first showing of the main window.
    void Start() {
        // The settings are read before the form is built. The dialog is built on the form and
        // published through SelectICDialog before the form is first shown.
        ReadStartupSettings(settings, dir.string());
        form = std::make_unique<TMainForm>();
        dialog = std::make_unique<TSelectICDialog>(*form);
        SelectICDialog = dialog.get();
        form->show();
    }
    // Indices 0, 2, 3 and 4 correspond to E, P, V and S in the saved ProcessMode text, e.g.
    // {true,false,true,true,false,false} is saved as "+E+P+V".
    StepBoxes Boxes() const { return form->StepBoxStates(); }

    fs::path dir, previous, settings;
    ScopedMessages messages;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TSelectICDialog> dialog;
};

// The return value is the splash decision. A fresh settings file gets the default chip's
// manufacturer, type and full path written. Start then restores that chip, which has 8192 blocks
// of 16384 bytes.
TEST_F(StartupTest, FreshFolderGetsTheDefaultChipAndRestoresIt) {
    EXPECT_FALSE(ReadStartupSettings(settings, dir.string())) << "no splash without [System] Type";
    EXPECT_EQ(Setting("SelectDlg", "Manufacturer"), "HYNIX");
    EXPECT_EQ(Setting("SelectDlg", "TypeNum"), "HY27UA081G1M(FBGA)");
    EXPECT_EQ(Setting("SelectDlg", "IcFileName"), dir.string() + kDefaultChip);

    Start();
    EXPECT_EQ(form->SelectedType->item(0)->text(), "HYNIX");
    EXPECT_EQ(form->SelectedType->item(1)->text(), "HY27UA081G1M(FBGA)");
    EXPECT_EQ(form->Chip.IcFileName, dir.string() + kDefaultChip);
    EXPECT_EQ(form->State.LastIcFileName, dir.string() + kDefaultChip);
    EXPECT_EQ(form->Chip.MissingFileCount, 0);
    EXPECT_EQ(form->State.ChipRestored, 0);
    EXPECT_EQ(form->State.AutoRunArmed, 1);
    EXPECT_EQ(form->TotalBlockEdit->text(), "8192");
    EXPECT_EQ(form->BlockSizeEdit->text(), "16384");
    // The chip offers every step but protection: their boxes are ticked, Security is off.
    EXPECT_EQ(Boxes(), (StepBoxes{true, true, true, true, false, false}));
    EXPECT_FALSE(form->CheckBox5->isEnabled());
    EXPECT_FALSE(form->secur_n->Visible());
    EXPECT_TRUE(form->erace_n->Visible());
    EXPECT_TRUE(messages.shown.empty() || messages.shown[0].text == "Can't Open File") << "only the missing logo";
}

// "1" and "-3" show the splash, while "0", "abc" and the empty text do not. A chip already stored
// is kept, and no manufacturer is added for it.
TEST_F(StartupTest, SplashDecisionAndAnExistingChipStays) {
    struct Case {
        const char* type;
        bool splash;
    } cases[] = {{"0", false}, {"1", true}, {"-3", true}, {"abc", false}, {"", false}};
    const std::string chosen = dir.string() + "\\INI\\SAMSUNG\\K9F1G08U0E.INI";
    WriteProfileString(settings, "SelectDlg", "IcFileName", chosen);
    for (const Case& c : cases) {
        WriteProfileString(settings, "System", "Type", c.type);
        EXPECT_EQ(ReadStartupSettings(settings, dir.string()), c.splash) << c.type;
    }
    EXPECT_EQ(Setting("SelectDlg", "IcFileName"), chosen);
    EXPECT_EQ(Setting("SelectDlg", "Manufacturer"), "<absent>");
}

TEST_F(StartupTest, BrokenChipFileAtRestoreIsReportedAndALaterSelectionLoads) {
    const std::string broken = dir.string() + "\\INI\\HYNIX\\BROKEN.INI";
    // The chip file names an FPGA file that does not exist but still gives a block count of 12.
    // The restore reports the missing file, counts it, and still shows 12 blocks.
    std::ofstream(dir / "INI/HYNIX/BROKEN.INI") << "[QX_37ExternValue]\nFPGAFile=NOSUCH.FPG\nBlockCount=12\n";
    WriteProfileString(settings, "SelectDlg", "IcFileName", broken);
    WriteProfileString(settings, "SelectDlg", "Manufacturer", "HYNIX");
    Start();
    EXPECT_FALSE(messages.shown.empty());
    EXPECT_NE(form->Chip.MissingFileCount, 0) << "the chip is not ready";
    EXPECT_EQ(form->State.ChipRestored, 0);
    EXPECT_EQ(form->TotalBlockEdit->text(), "12");

    // The operator picks a chip: OK, then the load and the chip's note.
    messages.shown.clear();
    // Stands in for the dialog's modal run: fills in both texts, presses OK and returns 1 as the
    // result.
    SetModalRunner([&](QDialog&) {
        dialog->ManuEdit->setText("SAMSUNG");
        dialog->IcTypeEdit->setText("K9F1G08U0E");
        dialog->OKBtnClick();
        return 1;
    });
    form->Image14Click();
    EXPECT_EQ(form->Chip.MissingFileCount, 0);
    EXPECT_EQ(form->Chip.IcFileName, dir.string() + "\\INI\\SAMSUNG\\K9F1G08U0E.INI");
    EXPECT_EQ(form->SelectedType->item(0)->text(), "SAMSUNG");
    EXPECT_EQ(form->SelectedType->item(1)->text(), "K9F1G08U0E");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("K9F1G08U0E 1Gbit NAND flash"), std::string::npos) << "the chip's note";
}

// After Cancel the chip and the panel are unchanged. CopyTypeBtnClick then copies the dialog's
// manufacturer text into the panel without loading a chip. The stored OK flag is "0".
TEST_F(StartupTest, CancelLeavesTheChipButTheTypePanelCopiesTheTexts) {
    Start();
    const std::string before = form->Chip.IcFileName;
    SetModalRunner([&](QDialog&) {
        dialog->ManuEdit->setText("AMD");
        dialog->CancelBtnClick();
        return 0;
    });
    form->Image14Click();
    EXPECT_EQ(form->Chip.IcFileName, before);
    EXPECT_EQ(form->SelectedType->item(0)->text(), "HYNIX");
    form->CopyTypeBtnClick();
    EXPECT_EQ(form->Chip.IcFileName, before);
    EXPECT_EQ(form->SelectedType->item(0)->text(), "AMD");
    EXPECT_EQ(Setting("SelectDlg", "OK"), "0");
}

// The exit saves only the ticked steps. On the next start the four boxes this chip offers are
// ticked whatever was saved, and Security is ticked only where "+S" was saved. The second history
// entry is stored as H1.
TEST_F(StartupTest, ExitSavesTheStepsAndTheNextStartAppliesThemBeforeTheRefresh) {
    struct Case {
        StepBoxes atExit;
        const char* saved;
        StepBoxes atStart;
    } cases[] = {
        {{true, false, false, false, true, false}, "+E+S", {true, true, true, true, true, false}},
        {{true, false, true, true, false, false}, "+E+P+V", {true, true, true, true, false, false}},
    };
    for (const Case& c : cases) {
        // This chip offers protection too, so the Security box is enabled and can be kept.
        WriteProfileString(dir / "INI/HYNIX/HY27UA081G1M(FBGA).INI", "QX_37ExternValue", "prot_mode", "1");
        Start();
        std::vector<std::string> history{"/data/a.bin", "/data/b.hex"};
        form->GetLoadFileHistory = [&] { return history; };
        form->SetStepBoxStates(c.atExit);
        messages.answers.push_back(MsgAnswer::Yes);
        form->ExitClick();
        EXPECT_EQ(Setting("SelectDlg", "ProcessMode"), c.saved);
        EXPECT_EQ(Setting("LoadFileHistory", "H1"), "/data/b.hex");
        // Both windows are destroyed so that the second Start builds new ones, with nothing
        // carried over but the settings file.
        dialog.reset();
        form.reset();

        std::vector<std::string> restored;
        Start();
        EXPECT_EQ(Boxes(), c.atStart) << c.saved;
        form->SetLoadFileHistory = [&](const std::vector<std::string>& h) { restored = h; };
        form->ReadLoadFileHistory();
        EXPECT_EQ(restored, history);
        dialog.reset();
        form.reset();
    }
}

std::string FileText(const fs::path& file) {
    // Reads the file's bytes unchanged. A file that cannot be opened, such as a dangling link,
    // gives an empty text.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A settings file the program cannot write is not rewritten at exit, whatever made it so: each write
// fails and says so, as where the file cannot be written at all, and nothing is created through a link,
// which is named once.
TEST_F(StartupTest, ExitLeavesASettingsFileItCannotWriteAndSaysSo) {
    const fs::path nowhere = dir / "Moved.ini";  // in a folder that exists: a write could make it
    const struct {
        const char* what;
        std::function<void()> make;
        bool asAnotherUser;  // root's file, written as nobody, in a folder where nobody could replace it
        std::string named = {};  // the box that names what the writes refused
    } cases[] = {
        {"made read-only by the operator",
         [&] { fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read); },
         false},
        {"another owner's", [&] { fs::permissions(dir, fs::perms::all); }, true},
        {"a link whose target does not exist",
         [&] {
             // The settings file is replaced by a link to Moved.ini, which does not exist, in the
             // program folder.
             fs::remove(settings);
             fs::create_symlink(nowhere, settings);
         },
         false,
         "Cannot write through the symbolic link " + settings.string() + " : its target " + nowhere.string() +
             " does not exist !"},
    };
    // A case that needs root is passed over, and the skip is reported only after the remaining
    // cases have run.
    bool skipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asAnotherUser && ::geteuid() != 0) {
            skipped = true;
            continue;
        }
        Start();
        // before is the file as the program wrote it, used to put it back after the case. made is
        // the file after the change, which the exit must leave untouched.
        const std::string before = FileText(settings);
        c.make();
        const std::string made = FileText(settings);
        form->GetLoadFileHistory = [] { return std::vector<std::string>{"/data/a.bin"}; };
        messages.shown.clear();
        messages.answers.push_back(MsgAnswer::Yes);
        if (c.asAnotherUser) {
            // Switches to the effective user id 65534 for the exit only and back to root
            // afterwards.
            ASSERT_EQ(::seteuid(65534), 0);
        }
        form->ExitClick();
        if (c.asAnotherUser) {
            ASSERT_EQ(::seteuid(0), 0);
        }
        std::vector<std::string> texts;
        for (const RecordedMessage& m : messages.shown) texts.push_back(m.text);
        // The exit question comes first, then one "Can't Write File" per failed write. For the
        // link case, the message naming the link comes right after the question.
        std::vector<std::string> expected{"Do you want to exit ?", "Can't Write File", "Can't Write File"};
        if (!c.named.empty()) expected.insert(expected.begin() + 1, c.named);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(FileText(settings), made);
        EXPECT_FALSE(fs::exists(nowhere));
        dialog.reset();
        form.reset();
        // The link or read-only file is removed first, so that the old text is written into a new
        // plain file rather than through a link.
        fs::remove(settings);
        std::ofstream(settings, std::ios::binary) << before;
    }
    if (skipped) GTEST_SKIP() << "not root: another owner's file was not tried";
}

// sound_setup "0" turns sound off, "1" turns it on, and "abc" turns it on while showing a
// conversion message. page_size 512 gives ECC position 6, 2048 gives 8 and 4096 gives 0. The other
// spare settings do not depend on the file.
TEST_F(StartupTest, ConstructionReadsOptionsLogoAndChipValues) {
    struct Case {
        const char* soundSetup;
        uint8_t soundOn;
        const char* pageSize;
        uint32_t eccPos;
        bool conversionMessage;
    } cases[] = {{"0", 0, "512", 6, false}, {"1", 1, "2048", 8, false}, {"abc", 1, "4096", 0, true}};
    for (const Case& c : cases) {
        WriteProfileString(settings, "Option", "sound_setup", c.soundSetup);
        WriteProfileString(dir / "INI/HYNIX/HY27UA081G1M(FBGA).INI", "QX_37ExternValue", "page_size", c.pageSize);
        ReadStartupSettings(settings, dir.string());
        messages.shown.clear();
        TMainForm fresh;
        EXPECT_EQ(fresh.State.SoundOn, c.soundOn) << c.soundSetup;
        EXPECT_EQ(fresh.State.SpareEccPos, c.eccPos) << c.pageSize;
        EXPECT_EQ(fresh.State.SpareSetupMode, 1);
        EXPECT_EQ(fresh.State.SpareFillValue, 0xFFu);
        EXPECT_EQ(fresh.State.SpareCheckPos, 5u);
        EXPECT_EQ(fresh.State.SpareCheckValue, 0xFFu);
        EXPECT_EQ(fresh.State.VerifySizeLow, 0x3FFFu);
        EXPECT_EQ(fresh.State.HotKeyActive, 1);
        const bool shown = std::any_of(messages.shown.begin(), messages.shown.end(), [](const RecordedMessage& m) {
            return m.text == "'abc' is not a valid integer value";
        });
        EXPECT_EQ(shown, c.conversionMessage);
    }
}

TEST_F(StartupTest, LogoShowsOnlyWithSymbolOneAndItsBitmapGoesAway) {
    // A small .cue logo in the current (program) folder.
    QImage logo(120, 30, QImage::Format_RGB888);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(QString::fromStdString((dir / "logo.bmp").string()), "BMP"));
    std::ifstream in(dir / "logo.bmp", std::ios::binary);
    const std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Temp0.cue holds the bitmap with its first 54 bytes, the BMP file and info headers, moved to
    // the end.
    std::ofstream(dir / "Temp0.cue", std::ios::binary) << bmp.substr(54) + bmp.substr(0, 54);

    // With Symbol "0" the logo stays hidden and a 0.bmp is left in the folder. With "1" the logo
    // shows the red picture and 0.bmp is gone afterwards.
    for (const char* symbol : {"0", "1"}) {
        WriteProfileString(settings, "System", "Symbol", symbol);
        TMainForm fresh;
        const bool on = std::string(symbol) == "1";
        EXPECT_EQ(fresh.SLogo->Visible(), on) << symbol;
        EXPECT_EQ(fs::exists(dir / "0.bmp"), !on) << symbol;
        if (on) {
            EXPECT_EQ(fresh.SLogo->Pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
        }
    }
}

// What is left under the logo bitmap's name when its .cue picture is missing and is not the program's own
// file is not shown: a device or FIFO is refused by its name and never opened, a link is not followed.
TEST_F(StartupTest, ALogoBitmapLeftAsADeviceFifoOrLinkIsNotShown) {
    WriteProfileString(settings, "System", "Symbol", "1");
    QImage elsewhere(120, 30, QImage::Format_RGB888);
    elsewhere.fill(Qt::red);
    ASSERT_TRUE(elsewhere.save(QString::fromStdString((dir / "elsewhere.bmp").string()), "BMP"));
    // The relative target resolves inside the program folder, so the link leads to a readable
    // bitmap that must still not be shown.
    fs::create_symlink("elsewhere.bmp", dir / "0.bmp");
    {
        TMainForm fresh;
        EXPECT_FALSE(fresh.SLogo->Visible()) << "a link";
    }
    fs::remove(dir / "0.bmp");
    // A special file that cannot be made here is skipped. Each kind that is made must produce
    // "Can't Open File" without ever being opened.
    for (const SpecialKind kind : kSpecialKinds) {
        SpecialFile special(kind, dir / "0.bmp");
        if (!special.Made()) continue;  // a device needs root
        SCOPED_TRACE(special.What());
        messages.shown.clear();
        TMainForm fresh;
        EXPECT_FALSE(fresh.SLogo->Visible());
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown[0].text, "Can't Open File");
        EXPECT_FALSE(special.Opened());
        fs::remove(special.Path());
    }
}

// Loading definition 0 switches to the self-test chip and remembers the operator's chip in
// LastIcFileName. Loading 1 goes back to it and clears SelfTestChipLoaded.
TEST_F(StartupTest, SelfTestDefinitionAndBack) {
    Start();
    const std::string selfTest = dir.string() + "\\INI\\MORVEL\\HARDTEST.INI";
    const std::string operatorChip = form->Chip.IcFileName;
    form->State.LastIcFileName.clear();
    form->LoadDeviceDefinition(0);
    EXPECT_EQ(form->Chip.IcFileName, selfTest);
    EXPECT_EQ(form->State.LastIcFileName, operatorChip);
    EXPECT_EQ(form->State.SelfTestChipLoaded, 1u);
    EXPECT_EQ(form->State.BugListEnabled, 0);
    form->LoadDeviceDefinition(0);  // a second time remembers the operator's chip only once
    EXPECT_EQ(form->State.LastIcFileName, operatorChip);
    form->LoadDeviceDefinition(1);
    EXPECT_EQ(form->Chip.IcFileName, operatorChip);
    EXPECT_EQ(form->State.SelfTestChipLoaded, 0u);

    // With no chip remembered at all the self-test file is loaded again and Load and Read show as off.
    form->Chip.IcFileName.clear();
    form->State.LastIcFileName.clear();
    form->LoadDeviceDefinition(1);
    EXPECT_EQ(form->Chip.IcFileName, selfTest);
    EXPECT_EQ(form->Panel7->Top(), form->load_o);
    EXPECT_EQ(form->CopyReadBtn->Top(), form->read_o);
}

TEST_F(StartupTest, ApplicationCreatesItsWindowsAndKeepsTheFileHistoryAcrossARun) {
    // Selects the simulated programmer for this test. The variable is removed at the end.
    qputenv("TOLVAREN_PROGRAMMER", "sim");
    WriteProfileString(settings, "LoadFileHistory", "H0", "/data/first.bin");
    WriteProfileString(settings, "LoadFileHistory", "H1", "/data/second.hex");
    {
        // The application publishes its selection dialog through SelectICDialog and clears it
        // again when destroyed. With no [System] Type it has no splash. The history H0 and H1
        // fills the load dialog's name list.
        Application application;
        EXPECT_EQ(SelectICDialog, &application.SelectDialog());
        EXPECT_EQ(application.Splash(), nullptr);
        application.Show();
        EXPECT_EQ(application.MainForm().Chip.IcFileName, dir.string() + kDefaultChip);
        QComboBox* history = application.LoadDialog().NameEdit;
        ASSERT_EQ(history->count(), 2);
        EXPECT_EQ(history->itemText(1), "/data/second.hex");
        // The new entry goes on top, so saving at close stores it as H0 and moves
        // "/data/second.hex" down to H2.
        history->insertItem(0, "/data/newest.s19");
        // Answers Yes to the exit question so that closing the main window goes through.
        messages.answers.push_back(MsgAnswer::Yes);
        application.MainForm().close();
        EXPECT_FALSE(application.MainForm().isVisible());
    }
    EXPECT_EQ(SelectICDialog, nullptr);
    EXPECT_EQ(Setting("LoadFileHistory", "H0"), "/data/newest.s19");
    EXPECT_EQ(Setting("LoadFileHistory", "H2"), "/data/second.hex");
    EXPECT_TRUE(fs::is_directory(dir / "temp"));
    qunsetenv("TOLVAREN_PROGRAMMER");
}

}  // namespace
