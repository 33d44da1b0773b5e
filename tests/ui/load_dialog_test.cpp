#include "ui/load_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/profile.h"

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
        LoadFormat expected;
    };
    std::string longIntel = IntelHex(64, "\r\n");
    longIntel += "garbage S: after the 65th line start is not looked at";
    const Case cases[] = {
        {"Intel, 65 lines CR LF", IntelHex(64, "\r\n"), LoadFormat::IntelHex},
        {"Intel, LF line ends", IntelHex(64, "\n"), LoadFormat::IntelHex},
        {"Intel, a short file", IntelHex(2, "\r\n"), LoadFormat::IntelHex},
        {"Intel, only the end record", IntelHex(0, "\r\n"), LoadFormat::IntelHex},
        {"Intel, anything after 64 line starts", longIntel, LoadFormat::IntelHex},
        {"Motorola, lower-case marks", Lines("s1130000FF", 66), LoadFormat::MotorolaHex},
        {"Motorola, upper-case marks", Lines("S1130000FF", 66, "\n"), LoadFormat::MotorolaHex},
        {"Tektronix", Lines("/00000001FF01", 66), LoadFormat::TektronixHex},
        {"Extended Tektronix", Lines("%1A6E04000000000", 66), LoadFormat::TektronixHex},
        // Two formats' marks on the line starts: no format wins.
        {"mixed marks", IntelHex(3, "\r\n") + "S1130000FF\r\n", LoadFormat::Binary},
        // A second mark byte not at a line start makes it binary data.
        {"stray mark", ":0100000000FF\r\n:01S0000000FF\r\n:00000001FF\r\n", LoadFormat::Binary},
        {"binary without marks", std::string("\x01\x02\x03\r\n\x04", 6), LoadFormat::Binary},
        {"binary with marks inside", "ab:cd/ef", LoadFormat::Binary},
        {"text not starting with a mark", "hello\r\n:00000001FF\r\n", LoadFormat::Binary},
        {"empty file", "", LoadFormat::Binary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("detect.bin", c.bytes);
        EXPECT_EQ(DetectFileFormat(file, file), c.expected);
    }
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(LoadDialogTest, DetectionOfANameThatNamesNothing) {
    struct Case {
        std::string name;
        bool message;
    };
    const Case cases[] = {{"", false}, {(Dir() / "missing.hex").string(), true}, {"NULL", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.shown.clear();
        TLoadDlg dialog(Settings());
        EXPECT_EQ(dialog.DetectLoadFormat(c.name), int(LoadFormat::AutoDetect));
        ASSERT_EQ(messages_.shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages_.shown[0].text, "Format Error !");
        }
    }
}

TEST_F(LoadDialogTest, LoadChecksTheEntriesAndWritesNothingOnARefusal) {
    const std::string file = Write("data.bin", std::string(16, '\x5A'));
    const std::string tiny = Write("tiny.bin", "x");
    struct Case {
        const char* what;
        std::string name;
        const char *start, *end, *destination;
        const char* caption;  // nullptr: accepted
    };
    const Case cases[] = {
        {"whole file", file, "0", "F", "0", nullptr},
        {"destination just below the limit", file, "4", "8", "EFFFFF", nullptr},
        {"end not after start", file, "8", "8", "0", "Error"},
        {"one-byte file", tiny, "0", "0", "0", "Error"},
        {"end past the file", file, "0", "10", "0", "ERROR"},
        {"start past the file", file, "10", "11", "0", "ERROR"},
        {"destination at the fixed limit", file, "0", "F", "F00000", "ERROR"},
        {"saturated end", file, "0", "FFFFFFFFFF", "0", "ERROR"},
        {"missing file", (Dir() / "gone.bin").string(), "0", "F", "0", "ERROR"},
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
        LoadFormat format;
        bool rangeEnabled;
        bool fillTicked;
    };
    const Case cases[] = {
        {LoadFormat::Binary, true, false},    {LoadFormat::AutoDetect, false, false},
        {LoadFormat::IntelHex, false, true},  {LoadFormat::Binary, true, true},
        {LoadFormat::MsDosExe, true, true},   {LoadFormat::Pof, false, true},
        {LoadFormat::MsDosCom, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        dialog.FormatButtons->button(int(c.format))->click();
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
    EXPECT_EQ(dialog.FormatIndex(), int(LoadFormat::MotorolaHex));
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
    dialog.SetFormatIndex(int(LoadFormat::Binary));  // the address edits take keys only while enabled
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
}

}  // namespace
