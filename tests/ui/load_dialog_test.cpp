#include "ui/load_dialog.h"
#include "ui/save_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/message_box.h"
#include "buffer/chunk_series.h"
#include "buffer/hex_formats.h"
#include "chiplib/chip_record.h"
#include "platform/profile.h"
#include "ui/history_combo.h"
#include "ui/modal.h"
#include "tests/platform/watched_node.h"

namespace {

namespace fs = std::filesystem;

class LoadDialogTest : public ::testing::Test {
protected:
    fs::path Dir() const { return fs::path(dir_.path().toStdString()); }
    fs::path Settings() const { return Dir() / "History_1.ini"; }
    std::string Setting(const char* key) const { return ReadProfileString(Settings(), "LoadDlg", key, "<none>"); }

    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path file = Dir() / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

    std::string Fifo(const std::string& name) const {
        const fs::path file = Dir() / name;
        EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
        return file.string();
    }

    QTemporaryDir dir_;
    ScopedMessages messages_;
};

// n records of an Intel HEX file, ended by its end record, with the given line end.
std::string IntelHex(int dataLines, const std::string& eol) {
    std::string text;
    for (int i = 0; i < dataLines; ++i) text += ":0100000000FF" + eol;
    return text + ":00000001FF" + eol;
}

std::string Lines(const std::string& line, int count, const std::string& eol = "\r\n") {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + eol;
    return text;
}

TEST_F(LoadDialogTest, DetectsTheFormatFromTheLineStarts) {
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    };
    std::string longIntel = IntelHex(64, "\r\n");
    longIntel += "garbage S: after the 65th line start is not looked at";
    const Case cases[] = {
        {"Intel, 65 lines CR LF", IntelHex(64, "\r\n"), int(FileFormat::IntelHex)},
        {"Intel, LF line ends", IntelHex(64, "\n"), int(FileFormat::IntelHex)},
        {"Intel, a short file", IntelHex(2, "\r\n"), int(FileFormat::IntelHex)},
        {"Intel, only the end record", IntelHex(0, "\r\n"), int(FileFormat::IntelHex)},
        {"Intel, anything after 64 line starts", longIntel, int(FileFormat::IntelHex)},
        {"Motorola, lower-case marks", Lines("s1130000FF", 66), int(FileFormat::MotorolaHex)},
        {"Motorola, upper-case marks", Lines("S1130000FF", 66, "\n"), int(FileFormat::MotorolaHex)},
        {"Tektronix", Lines("/00000001FF01", 66), int(FileFormat::TektronixHex)},
        {"Extended Tektronix", Lines("%1A6E04000000000", 66), int(FileFormat::TektronixHex)},
        // Two formats' marks on the line starts: no format wins.
        {"mixed marks", IntelHex(3, "\r\n") + "S1130000FF\r\n", int(FileFormat::Binary)},
        // A second mark byte not at a line start makes it binary data.
        {"stray mark", ":0100000000FF\r\n:01S0000000FF\r\n:00000001FF\r\n", int(FileFormat::Binary)},
        {"binary without marks", std::string("\x01\x02\x03\r\n\x04", 6), int(FileFormat::Binary)},
        {"binary with marks inside", "ab:cd/ef", int(FileFormat::Binary)},
        {"text not starting with a mark", "hello\r\n:00000001FF\r\n", int(FileFormat::Binary)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("detect.bin", c.bytes);
        EXPECT_EQ(TLoadDlg::DetectLoadFormat(file), c.expected);
    }
    EXPECT_TRUE(messages_.shown.empty());
}

// Preselection looks at the file's first 64 KB only. A file of `size` bytes of hex digits whose first line
// and the lines starting at `starts` (each after CR LF) begin with ':'; `stray` puts a ':' inside a line.
std::string MarkedFile(std::size_t size, const std::vector<std::size_t>& starts, std::size_t stray = 0) {
    std::string bytes(size, '0');
    bytes[0] = ':';
    for (std::size_t at : starts) {
        bytes[at - 2] = '\r';
        bytes[at - 1] = '\n';
        bytes[at] = ':';
    }
    if (stray) bytes[stray] = ':';
    return bytes;
}

TEST_F(LoadDialogTest, DetectionReadsTheFirst64KBAndNotOneBytePast) {
    constexpr std::size_t kWindow = 65536;
    std::vector<std::size_t> starts;  // 63 line starts well inside the window
    for (std::size_t i = 1; i <= 63; ++i) starts.push_back(i * 1000);
    const auto with = [&starts](std::size_t last) {
        std::vector<std::size_t> all = starts;
        all.push_back(last);
        return all;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int expected;
    };
    const Case cases[] = {
        // The window's last byte is the 64th line start: a full window of Intel lines.
        {"64th line start on the last byte of a 64 KB file", MarkedFile(kWindow, with(kWindow - 1)),
         int(FileFormat::IntelHex)},
        // The window holds the whole file, so 63 lines are a short Intel file, unless its last byte is a
        // second mark inside a line.
        {"63 line starts, the whole file in the window", MarkedFile(kWindow, starts), int(FileFormat::IntelHex)},
        {"63 line starts, a stray mark on the last byte", MarkedFile(kWindow, starts, kWindow - 1),
         int(FileFormat::Binary)},
        // One byte longer: the 64th line start lies just past the window, which no longer holds the file.
        {"64th line start one byte past the window", MarkedFile(kWindow + 1, with(kWindow)), int(FileFormat::Binary)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Write("window.hex", c.bytes);
        EXPECT_EQ(TLoadDlg::DetectLoadFormat(file), c.expected);
    }
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(LoadDialogTest, DetectionOfANameThatNamesNothing) {
    struct Case {
        std::string name;
        const char* message;  // nullptr: none
        const char* caption;
    };
    const Case cases[] = {
        {"", nullptr, nullptr},
        {(Dir() / "missing.hex").string(), "Format Error !", ""},
        {"NULL", nullptr, nullptr},
        {Write("empty.bin", ""), "Lock File Error !", "Error"},
        // Put in the file's place after the dialog's check: refused at once, never waited on.
        {Fifo("fifo.hex"), "Format Error !", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.shown.clear();
        EXPECT_EQ(TLoadDlg::DetectLoadFormat(c.name), int(FileFormat::AutoDetect));
        ASSERT_EQ(messages_.shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages_.shown[0].text, c.message);
            EXPECT_EQ(messages_.shown[0].caption, c.caption);
        }
    }
    // Showing the dialog with an empty file remembered preselects nothing, after that message.
    WriteProfileString(Settings(), "LoadDlg", "Name", (Dir() / "empty.bin").string());
    messages_.shown.clear();
    TLoadDlg dialog(Settings());
    dialog.SetFormatIndex(int(FileFormat::Binary));
    dialog.FormShow();
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, "Lock File Error !");
    EXPECT_EQ(dialog.FormatIndex(), int(FileFormat::AutoDetect));
}

// A device or FIFO named as the data file is looked at by its name only, wherever the dialog looks at the
// file: the name typed in, the remembered name at its showing, the format check and OK.
TEST_F(LoadDialogTest, ADeviceOrFifoNamedIsNeverOpened) {
    for (const SpecialKind kind : kSpecialKinds) {
        SpecialFile special(kind, Dir() / "data.bin");
        if (!special.Made()) continue;  // a device needs root
        SCOPED_TRACE(special.What());
        const std::string name = special.Path().string();
        messages_.shown.clear();
        WriteProfileString(Settings(), "LoadDlg", "Name", name);
        TLoadDlg dialog(Settings());
        dialog.FormShow();
        dialog.NameEdit->setCurrentText(QString::fromStdString(name));
        EXPECT_EQ(dialog.SourceEAdd->text(), "") << "no end address for what holds no file";
        EXPECT_EQ(TLoadDlg::DetectLoadFormat(name), int(FileFormat::AutoDetect));
        int accepted = 0;
        dialog.OnLoadAccepted = [&accepted] { ++accepted; };
        dialog.BitBtn2Click();
        EXPECT_EQ(accepted, 0);
        ASSERT_EQ(messages_.shown.size(), 2u);
        for (const auto& shown : messages_.shown) EXPECT_EQ(shown.text, "Format Error !");
        EXPECT_FALSE(special.Opened());
        fs::remove(special.Path());
    }
}

TEST_F(LoadDialogTest, LoadChecksTheEntriesAndWritesNothingOnARefusal) {
    const std::string file = Write("data.bin", std::string(16, '\x5A'));
    const std::string tiny = Write("tiny.bin", "x");
    const std::string pair = Write("pair.bin", "xy");
    const std::string empty = Write("empty.bin", "");
    struct Case {
        const char* what;
        std::string name;
        const char *start, *end, *destination;
        const char* caption;  // nullptr: accepted
        const char* message;
    };
    constexpr const char* kValueError = "Input Value Error !";
    const Case cases[] = {
        {"whole file", file, "0", "F", "0", nullptr, nullptr},
        {"destination just below the limit", file, "4", "8", "EFFFFF", nullptr, nullptr},
        // The end must lie after the start: start + 1 is the least range taken, start = end is refused.
        {"end one past start", file, "8", "9", "0", nullptr, nullptr},
        {"end equal to start", file, "8", "8", "0", "Error", kValueError},
        {"end before start", file, "8", "7", "0", "Error", kValueError},
        // So two bytes are the least file that loads through the dialog; one byte says why it does not.
        {"two-byte file", pair, "0", "1", "0", nullptr, nullptr},
        {"one-byte file", tiny, "0", "0", "0", "Error", kValueError},
        // Auto Detect finds nothing in it: "Lock File Error !" alone.
        {"empty file", empty, "0", "", "0", "Error", "Lock File Error !"},
        {"end past the file", file, "0", "10", "0", "ERROR", kValueError},
        {"start past the file", file, "10", "11", "0", "ERROR", kValueError},
        // The load checks the destination against the chip it must fit, not a fixed limit.
        {"destination past 15 MiB", file, "0", "F", "FF00000000", nullptr, nullptr},
        {"saturated end", file, "0", "FFFFFFFFFF", "0", "ERROR", kValueError},
        {"missing file", (Dir() / "gone.bin").string(), "0", "F", "0", "ERROR", "Not Found File ! "},
        {"a FIFO", Fifo("fifo.bin"), "0", "F", "0", "", "Format Error !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Settings());
        messages_.shown.clear();
        TLoadDlg dialog(Settings());
        int accepted = 0;
        dialog.OnLoadAccepted = [&accepted] { ++accepted; };
        dialog.NameEdit->setCurrentText(QString::fromStdString(c.name));
        dialog.SourceSAdd->setText(c.start);
        dialog.SourceEAdd->setText(c.end);
        dialog.DistSAdd->setText(c.destination);
        dialog.BitBtn2Click();
        if (c.caption) {
            ASSERT_EQ(messages_.shown.size(), 1u);
            EXPECT_EQ(messages_.shown[0].text, c.message);
            EXPECT_EQ(messages_.shown[0].caption, c.caption);
            EXPECT_EQ(accepted, 0);
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            EXPECT_FALSE(fs::exists(Settings()));
        } else {
            EXPECT_TRUE(messages_.shown.empty());
            EXPECT_EQ(accepted, 1);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(Setting("OK"), "1");
        }
    }
}

TEST_F(LoadDialogTest, LoadStoresTheValuesAndCancelKeepsThem) {
    const std::string file = Write("code.hex", IntelHex(3, "\r\n"));
    TLoadDlg dialog(Settings());
    dialog.NameEdit->setCurrentText(QString::fromStdString(file));
    dialog.SourceSAdd->setText("2");
    dialog.DistSAdd->setText("100");
    dialog.UserFill->setText("a5");
    dialog.UnuserFillCheck->setChecked(false);
    dialog.BitBtn2Click();
    // Auto Detect is stored as what the detection found.
    const std::pair<const char*, std::string> expected[] = {
        {"SourceSAdd", "2"}, {"SourceEAdd", std::to_string(fs::file_size(file) - 1)},
        {"DistSAdd", "256"}, {"UserFill", "165"}, {"FileLength", std::to_string(fs::file_size(file))},
        {"Format", "4"}, {"UnuserFillCheck", "0"}, {"Name", file}, {"OK", "1"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(Setting(key), value) << key;

    TLoadDlg again(Settings());
    again.BitBtn3Click();
    EXPECT_EQ(Setting("OK"), "0");
    EXPECT_EQ(Setting("DistSAdd"), "256");
    EXPECT_EQ(again.result(), QDialog::Rejected);
}

TEST_F(LoadDialogTest, FormatChoiceEnablesTheRangeEditsForBinaryFormatsOnly) {
    TLoadDlg dialog(Settings());
    dialog.UnuserFillCheck->setChecked(false);
    // In this order: a hex format ticks "Fill unused with", and a binary format afterwards leaves it ticked.
    struct Case {
        int format;
        bool rangeEnabled;
        bool fillTicked;
    };
    const Case cases[] = {
        {int(FileFormat::Binary), true, false},    {int(FileFormat::AutoDetect), false, false},
        {int(FileFormat::IntelHex), false, true},  {int(FileFormat::Binary), true, true},
        {int(FileFormat::MsDosExe), true, true},   {int(FileFormat::Pof), false, true},
        {int(FileFormat::MsDosCom), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        dialog.FormatButtons->button(c.format)->click();
        EXPECT_EQ(dialog.SourceSAdd->isEnabled(), c.rangeEnabled);
        EXPECT_EQ(dialog.SourceEAdd->isEnabled(), c.rangeEnabled);
        EXPECT_EQ(dialog.DistSAdd->isEnabled(), c.rangeEnabled);
        EXPECT_EQ(dialog.UnuserFillCheck->isChecked(), c.fillTicked);
        EXPECT_TRUE(dialog.UserFill->isEnabled());
    }
}

TEST_F(LoadDialogTest, ShowingRestoresTheRememberedFile) {
    const std::string file = Write("code.s19", Lines("S1130000FF", 3));
    WriteProfileString(Settings(), "LoadDlg", "Name", file);
    WriteProfileString(Settings(), "LoadDlg", "UserFill", "18");
    WriteProfileString(Settings(), "LoadDlg", "UnuserFillCheck", "0");
    WriteProfileString(Settings(), "LoadDlg", "DistSAdd", "4096");  // never restored
    TLoadDlg dialog(Settings());
    dialog.DistSAdd->setText("1234");
    dialog.FormShow();
    EXPECT_EQ(dialog.FileName().toStdString(), file);
    EXPECT_EQ(dialog.SourceSAdd->text(), "0000000000");
    EXPECT_EQ(dialog.SourceEAdd->text(), QString::asprintf("%010X", unsigned(fs::file_size(file) - 1)));
    EXPECT_EQ(dialog.DistSAdd->text(), "0000000000");
    EXPECT_EQ(dialog.FormatIndex(), int(FileFormat::MotorolaHex));
    EXPECT_EQ(dialog.UserFill->text(), "12");
    EXPECT_FALSE(dialog.UnuserFillCheck->isChecked());

    // A remembered file that is gone changes nothing.
    WriteProfileString(Settings(), "LoadDlg", "Name", (Dir() / "gone.bin").string());
    dialog.DistSAdd->setText("1234");
    dialog.FormShow();
    EXPECT_EQ(dialog.FileName().toStdString(), file);
    EXPECT_EQ(dialog.DistSAdd->text(), "1234");
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(LoadDialogTest, HexEditsTakeOnlyHexDigits) {
    TLoadDlg dialog(Settings());
    dialog.SetFormatIndex(int(FileFormat::Binary));  // the address edits take keys only while enabled
    const auto type = [](QLineEdit* edit, const QString& keys) {
        for (QChar c : keys) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    };
    struct Case {
        QLineEdit* TLoadDlg::*edit;
        const char* typed;
        const char* pasted;
        const char* expected;
    };
    const Case cases[] = {
        {&TLoadDlg::DistSAdd, "1g-x c", nullptr, "1C"},
        {&TLoadDlg::DistSAdd, nullptr, "12G4", "12"},
        {&TLoadDlg::SourceEAdd, nullptr, "123456789ABC", "123456789A"},
        {&TLoadDlg::UserFill, "abc", nullptr, "AB"},
        {&TLoadDlg::UserFill, nullptr, "7F", "7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        QLineEdit* edit = dialog.*c.edit;
        edit->clear();
        if (c.typed) type(edit, c.typed);
        if (c.pasted) edit->setText(c.pasted);
        EXPECT_EQ(edit->text(), c.expected);
    }
}

TEST_F(LoadDialogTest, BrowsePutsTheChoiceOnTopOnceAndShowsItsRange) {
    const std::string a = Write("a.bin", std::string(0x20, '\0'));
    const std::string b = Write("b.bin", std::string(0x300, '\0'));
    TLoadDlg dialog(Settings());
    QString next;
    dialog.BrowseFile = [&next] { return next; };
    for (const std::string& pick : {a, b, a}) {
        next = QString::fromStdString(pick);
        dialog.BitBtn1Click();
    }
    next.clear();  // the operator gave up: nothing changes
    dialog.BitBtn1Click();
    ASSERT_EQ(dialog.NameEdit->count(), 2);
    EXPECT_EQ(dialog.NameEdit->itemText(0).toStdString(), a);
    EXPECT_EQ(dialog.NameEdit->itemText(1).toStdString(), b);
    EXPECT_EQ(dialog.FileName().toStdString(), a);
    EXPECT_EQ(dialog.SourceEAdd->text(), "000000001F");
}

TEST_F(LoadDialogTest, TheSpareSwitchRunsItsHandlerWhenSetFromCode) {
    TLoadDlg dialog(Settings());
    std::vector<bool> seen;
    dialog.OnIncludeSpareChanged = [&seen](bool on) { seen.push_back(on); };
    dialog.IncludeSpareCheckBox->setChecked(true);
    dialog.IncludeSpareCheckBox->setChecked(true);  // no change, no run
    dialog.IncludeSpareCheckBox->setChecked(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

}  // namespace

TEST_F(LoadDialogTest, TheLoadCommandReplacesTheImageOnlyWhenTheNewFileLoaded) {
    SetTempFolder(Dir() / "temp");
    ChipRecord chip;  // no page geometry: 64 KB blocks, 1 MiB of them
    SetParam16(chip.DeviceParamBlock, param::max_address_Mid, 0x000F);
    SetParam16(chip.DeviceParamBlock, param::max_address_Low, 0xFFFF);
    MainWindowState state;
    DataBufferStore buffer;
    const std::string first(100, '\x11');
    const std::string firstFile = Write("first.bin", first);
    // Chosen as Intel HEX, a file that is none must be refused before anything is replaced.
    const std::string broken = Write("broken.hex", ":0100000011\r\n:zz\r\n");
    struct Step {
        const char* what;
        std::string file;
        int format;
        bool load;  // Load, or Cancel
        int result;
    };
    const Step steps[] = {
        {"a binary file", firstFile, int(FileFormat::Binary), true, 1},
        {"a broken hex file", broken, int(FileFormat::IntelHex), true, 0},
        {"cancelled", broken, int(FileFormat::Binary), false, 0},
    };
    TLoadDlg dialog(Settings());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        SetModalRunner([&s, &dialog](QDialog& shown) {
            EXPECT_EQ(&shown, &dialog);
            dialog.show();
            dialog.NameEdit->setCurrentText(QString::fromStdString(s.file));
            dialog.SetFormatIndex(s.format);
            (s.load ? dialog.BitBtn2 : dialog.BitBtn3)->click();
            return dialog.result();
        });
        LoadOutcome outcome;
        EXPECT_EQ(dialog.LoadFileClick(chip, state, buffer, 0, outcome), s.result);
        SetModalRunner({});
        ChunkSeries image(TempFolder(), "temp", GeometryForChip(chip, state, false).Layout());
        std::vector<std::uint8_t> bytes(first.size());
        ASSERT_TRUE(image.Read(0, bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), first);
    }
    EXPECT_EQ(Setting("OK"), "0");
    SetTempFolder({});
}

namespace {

// Draws the window for tools/screenshots_copy.sh; not part of the test run.
TEST_F(LoadDialogTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    const std::string file = Write("firmware.hex", IntelHex(80, "\r\n"));
    WriteProfileString(Settings(), "LoadDlg", "Name", file);
    TLoadDlg dialog(Settings());
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(QString(out) + "/load_dialog.png"));
    // Browse's chooser on a folder with a raw dump that has no extension.
    Write("dump", "raw");
    QFileDialog chooser(&dialog, "Open", QString::fromStdString(Dir().string()));
    SetUpBrowseFile(chooser);
    chooser.show();
    for (int i = 0; i < 100; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_TRUE(chooser.grab().save(QString(out) + "/load_dialog_browse.png"));
}

}  // namespace

namespace {

TEST_F(LoadDialogTest, ObjcopyTektronixWithSymbolsIsPreselectedAsTektronix) {
    if (std::system("command -v objcopy >/dev/null 2>&1") != 0) GTEST_SKIP() << "objcopy missing";
    // Symbol records name sections and symbols with '.', 's', '/' and other characters.
    Write("small.bin", std::string(300, '\x5A'));
    const std::string object = (Dir() / "small.o").string(), tek = (Dir() / "small.tek").string();
    ASSERT_EQ(std::system(("cd " + Dir().string() + " && objcopy -I binary -O elf32-little small.bin small.o && "
                           "objcopy -O tekhex small.o small.tek")
                              .c_str()),
              0);
    EXPECT_EQ(TLoadDlg::DetectLoadFormat(tek), int(FileFormat::TektronixHex));
    EXPECT_EQ(IsTektronixHexFile(0, tek, fs::file_size(tek)), 1) << "the validator agrees";
}

TEST_F(LoadDialogTest, BrowseListsFilesWithoutAnExtensionUnderAllFiles) {
    Write("dump", "raw dump");
    Write("code.bin", "binary");
    QFileDialog chooser(nullptr, "Open", QString::fromStdString(Dir().string()));
    SetUpBrowseFile(chooser);
    const auto* types = chooser.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
    EXPECT_EQ(shown, QStringList({"All File (*.*)", "Binary (*.bin)", "Hex (*.hex)", "MS-DOS fn.com", "MS-DOS fn.exe", "POF"}));
    auto* model = chooser.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    chooser.show();
    const QString folder = QString::fromStdString(Dir().string());
    for (int i = 0; i < 500 && model->rowCount(model->index(folder)) < 2; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    for (const char* name : {"dump", "code.bin"}) {
        const QModelIndex file = model->index(folder + "/" + name);
        ASSERT_TRUE(file.isValid()) << name;
        EXPECT_TRUE(model->flags(file) & Qt::ItemIsEnabled) << name << " is listed for choosing";
    }
}

// Browse's chooser, the load dialog's and the save dialog's, shows a file's size, type and date whole, and
// its name beside them: each column is at least as wide as its header and as the file's cell asks, and
// every column lies inside the list.
TEST_F(LoadDialogTest, BrowseShowsAFilesNameSizeTypeAndDateWhole) {
    const struct {
        const char* dialog;
        void (*setUp)(QFileDialog&);
    } choosers[] = {{"load", SetUpBrowseFile}, {"save", SetUpSaveBrowseFile}};
    for (const auto& which : choosers) {
        SCOPED_TRACE(which.dialog);
        const std::string name = "K9F1G08U0E_full_image.txt";
        const QString file = QString::fromStdString(Write(name, std::string(1'234'567, 'x')));
        // A browser as on a fresh machine: Qt's own settings, where a browser keeps its last column layout,
        // are the test's.
        struct OwnQtSettings {
            explicit OwnQtSettings(const QString& folder) {
                QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
            }
            ~OwnQtSettings() {
                QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                                   QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
            }
        } ownSettings(QString::fromStdString((Dir() / "qt_settings").string()));
        QFileDialog chooser(nullptr, "Open", QString::fromStdString(Dir().string()));
        which.setUp(chooser);
        auto* model = chooser.findChild<QFileSystemModel*>();
        auto* details = chooser.findChild<QTreeView*>("treeView");
        ASSERT_TRUE(model && details);
        chooser.show();
        // The folder is read in the background: wait until the file's row and its details have arrived.
        auto arrived = [&] { return model->index(file).isValid() && !model->index(file, 3).data().toString().isEmpty(); };
        for (int i = 0; i < 500 && !arrived(); ++i) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        ASSERT_TRUE(arrived());
        QApplication::processEvents();  // the columns follow what arrived
        const QHeaderView* header = details->header();
        for (int column = 0; column < 4; ++column) {
            const QModelIndex cell = model->index(file, column);
            SCOPED_TRACE(cell.data().toString().toStdString());
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
            EXPECT_GE(header->sectionSize(column), details->sizeHintForIndex(cell).width());
            EXPECT_GE(header->sectionViewportPosition(column), 0);
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), details->viewport()->width());
        }
    }
}

// Makes the process act as a user without special rights for a scope (the tests may run as root, who
// may read any file).
class WithoutRootRights {
public:
    WithoutRootRights() : root_(::geteuid() == 0) {
        if (root_) {
            EXPECT_EQ(::seteuid(65534), 0);
        }
    }
    ~WithoutRootRights() {
        if (root_) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }

private:
    bool root_;
};

TEST_F(LoadDialogTest, AFileThatCannotBeReadIsRefusedAsUnopenable) {
    const std::string file = Write("locked.bin", std::string(64, '\x11'));
    fs::permissions(Dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(file, fs::perms::none);
    TLoadDlg dialog(Settings());
    dialog.NameEdit->setCurrentText(QString::fromStdString(file));
    dialog.SetFormatIndex(int(FileFormat::Binary));
    dialog.SourceEAdd->setText("3F");
    {
        WithoutRootRights user;
        dialog.BitBtn2Click();
    }
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, "Format Error !");
    EXPECT_EQ(messages_.shown[0].caption, "");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(Settings()));
}

constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
constexpr std::uint64_t kMiB = 1 << 20;

// A file of that size holding only the bytes written (it takes no disk for the rest).
void SparseFile(const fs::path& file, std::uint64_t size, std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
    { std::ofstream create(file, std::ios::binary); }
    fs::resize_file(file, size);
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(at));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = std::uint8_t((i * 167 + seed) ^ (i >> 11));
    return bytes;
}

// A chip of blockCount blocks of 512 KiB.
ChipRecord SizedChip(const fs::path& folder, const char* name, int blockCount) {
    const fs::path file = folder / name;
    std::ofstream(file, std::ios::binary) << "[QX_37ExternValue]\r\npage_size=4096\r\nPageOfBlock=128\r\nBlockCount="
                                           << blockCount << "\r\n";
    ChipRecord chip;
    chip.IcFileName = file.string();
    return chip;
}

TEST_F(LoadDialogTest, FilesPast4GiBLoadInFullOrAreRefused) {
    SetTempFolder(Dir() / "temp");
    fs::create_directories(Dir() / "temp");
    // 4 GiB + 100 bytes with 1 MiB of data across the 4 GiB mark; a larger one with 1 MiB past it.
    const fs::path big = Dir() / "big.bin", bigger = Dir() / "bigger.bin";
    const auto across = Pattern(kMiB, 3), past = Pattern(kMiB, 8);
    SparseFile(big, k4GiB + 100, k4GiB + 100 - kMiB, across);
    SparseFile(bigger, k4GiB + 2 * kMiB, k4GiB + 0x10, past);
    const ChipRecord gigabyte = SizedChip(Dir(), "ONEGIB.INI", 2048);
    const ChipRecord large = SizedChip(Dir(), "EIGHTGIB.INI", 16384);
    MainWindowState state;
    TLoadDlg dialog(Settings());
    struct Case {
        const char* what;
        fs::path file;
        std::uint64_t start, end, destination;
        const ChipRecord* chip;
        const std::vector<std::uint8_t>* expected;  // nullptr: refused
        std::size_t from;                           // where the expected bytes start in it
    };
    const Case cases[] = {
        {"1 MiB across 4 GiB", big, k4GiB + 100 - kMiB, k4GiB + 99, 0, &gigabyte, &across, 0},
        {"1 MiB above 4 GiB", bigger, k4GiB + 0x10, k4GiB + 0x10 + kMiB - 1, 0, &gigabyte, &past, 0},
        {"the last bytes above 4 GiB", big, k4GiB + 4, k4GiB + 99, 0, &gigabyte, &across, kMiB - 96},
        {"to a destination above 4 GiB", big, k4GiB + 100 - kMiB, k4GiB + 99, k4GiB, &large, &across, 0},
        {"the whole file on a 1 GiB chip", big, 0, k4GiB + 99, 0, &gigabyte, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.shown.clear();
        SetModalRunner([&](QDialog&) {
            dialog.show();
            dialog.NameEdit->setCurrentText(QString::fromStdString(c.file.string()));
            dialog.SetFormatIndex(int(FileFormat::Binary));
            dialog.SourceSAdd->setText(QString::number(c.start, 16).toUpper());
            dialog.SourceEAdd->setText(QString::number(c.end, 16).toUpper());
            dialog.DistSAdd->setText(QString::number(c.destination, 16).toUpper());
            dialog.BitBtn2->click();
            return dialog.result();
        });
        DataBufferStore buffer;
        LoadOutcome outcome;
        const int result = dialog.LoadFileClick(*c.chip, state, buffer, 0, outcome);
        SetModalRunner({});
        // What the dialog kept and the loader read back: the values in full.
        EXPECT_EQ(Setting("FileLength"), std::to_string(fs::file_size(c.file)));
        EXPECT_EQ(Setting("SourceSAdd"), std::to_string(c.start));
        EXPECT_EQ(Setting("SourceEAdd"), std::to_string(c.end));
        EXPECT_EQ(Setting("DistSAdd"), std::to_string(c.destination));
        const LoadRequest request = dialog.MakeLoadRequest();
        EXPECT_EQ(request.fileLength, fs::file_size(c.file));
        EXPECT_EQ(request.sourceEnd, c.end);
        if (c.expected == nullptr) {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(messages_.shown.size(), 1u);
            EXPECT_EQ(messages_.shown[0].text, "Data at address 0x0040000000 lies beyond the chip (0x0040000000 bytes) !");
            continue;
        }
        ASSERT_EQ(result, 1);
        const std::size_t n = std::size_t(c.end - c.start + 1);
        const std::vector<std::uint8_t> want(c.expected->begin() + long(c.from), c.expected->begin() + long(c.from + n));
        ChunkSeries image(TempFolder(), "temp", GeometryForChip(*c.chip, state, false).Layout());
        std::vector<std::uint8_t> got(n);
        ASSERT_TRUE(image.Read(c.destination, got));
        EXPECT_TRUE(got == want);
        EXPECT_EQ(outcome.sum, std::accumulate(want.begin(), want.end(), std::uint64_t{0}));
        // Only the destination's chunk file was written.
        EXPECT_EQ(fs::exists(TempFolder() / "temp0.bin"), c.destination == 0);
    }
    SetTempFolder({});
}

}  // namespace
