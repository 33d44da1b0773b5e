/*
 * Tests the save dialog on the buffer-tool fixture: the name history and stored settings, the
 * default range, writing the image in a chosen format, the overwrite question, refusals and the
 * ways out. Some tests build a TLoadSaveDlg and press its buttons directly. Others script the
 * shown dialog through WhileShown and run it with the static SaveFileClick, which the tests expect
 * to return 1 after a save and 0 after any other way out. The fixture's message and progress
 * recorders collect what the dialog shows, and Setting reads back what it stored.
 */
#include "ui/save_dialog.h"

#include <QPushButton>

#include "tests/ui/buffer_tool_fixture.h"
#include "ui/history_combo.h"

namespace {

namespace fs = std::filesystem;

using SaveDialogTest = BufferToolTest;

// Sizes the vector from fs::file_size and reads everything in one fread, so a short read fails the
// test instead of leaving zeros unnoticed.
std::vector<uint8_t> FileBytes(const fs::path& file) {
    std::vector<uint8_t> bytes(fs::file_size(file));
    std::FILE* f = std::fopen(file.c_str(), "rb");
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

// fputs writes the text without its terminator, so "old" leaves a 3-byte file whose unchanged size
// later shows it was not overwritten.
void WriteFile(const fs::path& file, const std::string& text) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// The first dialog sits in its own scope and is destroyed before the second is built, so the
// second can only get the name from the stored setting.
TEST_F(SaveDialogTest, TheNameComesFromBrowseOnlyAndTheRangeStartsAsTheIcRange) {
    {
        TLoadSaveDlg dialog(Host());
        EXPECT_EQ(dialog.NameEdit->currentText(), "None");
        EXPECT_EQ(dialog.NameEdit->count(), 0);
        EXPECT_EQ(dialog.SourceSAdd->text(), "0000000000");
        EXPECT_EQ(dialog.SourceEAdd->text(), "000000FFFF");
        // Replaces the file browser so pressing BitBtn1 takes this path with no real file window.
        dialog.BrowseFile = [this] { return QString::fromStdString((Dir() / "chosen.bin").string()); };
        dialog.BitBtn1->click();
        EXPECT_EQ(dialog.NameEdit->currentText().toStdString(), (Dir() / "chosen.bin").string());
        EXPECT_EQ(Setting("SaveDlg", "Name"), (Dir() / "chosen.bin").string());
        // A typed name with start and end both 0 is refused as a range error; the stored name must
        // still be the browsed one.
        dialog.NameEdit->setCurrentText("typed.bin");
        dialog.SourceEAdd->setText("0");
        dialog.BitBtn2->click();  // refused, but Save never writes the name
        EXPECT_EQ(Setting("SaveDlg", "Name"), (Dir() / "chosen.bin").string());
    }
    TLoadSaveDlg next(Host());
    EXPECT_EQ(next.NameEdit->currentText().toStdString(), (Dir() / "chosen.bin").string());
}

TEST_F(SaveDialogTest, SaveWritesTheChosenFormatAndCloses) {
    // Bytes 0x00..0x3F at address 0, so each format's first bytes can be predicted.
    std::vector<uint8_t> data(0x40);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
    ASSERT_TRUE(Image().Write(0, data));
    const struct {
        int format;
        const char* name;
        const char* end;
        std::string expectedStart;  // the output's first bytes
        std::size_t size;
    } cases[] = {
        {0, "image.bin", "3F", std::string("\x00\x01\x02\x03", 4), std::size_t(kBlockBytes)},  // the whole block
        {1, "image.hex", "3", ":0400000000010203F6\r\n:00000001FF\r\n", 34},
        {5, "image.tek", "1", "/00000202000101\r\n/00000000\r\n", 28},
    };
    // Binary writes a whole block even though the end is 3F. HEX with end 3 gives one 4-byte data
    // record (04+01+02+03 = 0x0A, two's complement F6) and the end record: 21 + 13 = 34 bytes. Tek
    // with end 1 gives 17 + 11 = 28 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = Dir() / c.name;
        WhileShown([&](QDialog& shown) {
            auto& dialog = static_cast<TLoadSaveDlg&>(shown);
            dialog.NameEdit->setCurrentText(QString::fromStdString(out.string()));
            dialog.SetFormat(c.format);
            dialog.SourceEAdd->setText(c.end);
            dialog.BitBtn2->click();
        });
        // The scripted Save closes the dialog, so SaveFileClick returns 1 only if the write
        // succeeded.
        EXPECT_EQ(TLoadSaveDlg::SaveFileClick(Host(), nullptr), 1);
        const auto bytes = FileBytes(out);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + long(c.expectedStart.size())), c.expectedStart);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(progress.captions.back(), "Save Data...");
    }
}

TEST_F(SaveDialogTest, ExistingOutputsAreAskedAboutOnceBeforeAnythingIsWritten) {
    // A 4 GiB chip lets the range reach past one chunk file, so a second output file is written.
    chipBytes = 4ull << 30;
    const fs::path name = Dir() / "big.bin";
    const struct {
        const char* what;
        std::vector<const char*> existing;
        MsgAnswer answer;
        bool asked;
    } cases[] = {
        {"none exists", {}, MsgAnswer::Cancel, false},
        {"only the second output exists", {"1"}, MsgAnswer::Cancel, true},
        {"both exist", {"", "1"}, MsgAnswer::Cancel, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes both outputs before each case, so only the files the case lists exist.
        for (const char* suffix : {"", "1"}) fs::remove(name.string() + suffix);
        for (const char* suffix : c.existing) WriteFile(name.string() + suffix, "old");
        messages.shown.clear();
        // The one queued answer is Cancel, so nothing may be written after the single question.
        messages.answers = {c.answer};
        TLoadSaveDlg dialog(Host());
        dialog.show();
        dialog.NameEdit->setCurrentText(QString::fromStdString(name.string()));
        dialog.SourceEAdd->setText("40000000");  // blocks 0..65536: two chunk files' worth
        // With no existing output, one block is written at once and no question is asked.
        if (!c.asked) {
            dialog.SourceEAdd->setText("3FFF");  // one block, written at once
            dialog.BitBtn2Click();
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(fs::file_size(name), kBlockBytes);
            continue;
        }
        // One question even when both outputs exist: the files are checked together before any
        // write.
        dialog.BitBtn2Click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "File is Exist ! Are sure to save ?");
        EXPECT_EQ(messages.shown[0].caption, "Save File");
        EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OkCancel);
        EXPECT_TRUE(dialog.isVisible());
        // After Cancel, outputs that existed still hold their 3 bytes and the others were never
        // created.
        for (const char* suffix : {"", "1"}) {
            const bool existed = std::find_if(c.existing.begin(), c.existing.end(), [suffix](const char* s) {
                                     return std::string(s) == suffix;
                                 }) != c.existing.end();
            EXPECT_EQ(fs::exists(name.string() + suffix), existed) << suffix;
            if (existed) {
                EXPECT_EQ(fs::file_size(name.string() + suffix), 3u);
            }
        }
    }
}

TEST_F(SaveDialogTest, RefusalsWriteNothingAndKeepTheDialogOpen) {
    const struct {
        const char* what;
        std::string name;
        int format;
        const char *start, *end;
        const char* message;
    } cases[] = {
        {"no name", "", 0, "0", "FF", "No File Name!!"},
        {"start equal to end", "a.bin", 0, "10", "10", "Range Error!!"},
        {"past the chip", "a.bin", 0, "0", "100000", "The range ends at 0000100000"},
        {"past Motorola S1", "a.s19", 2, "0", "10000", "Motorola S1 records reach address 000000FFFF at most"},
        {"into the temp folder", "temp/temp0.bin", 0, "0", "FF", "Cannot save into the temp folder"},
        {"empty end", "a.bin", 0, "0", "", "'' is not a valid integer value"},
        {"no folder for the output", "none/a.bin", 1, "0", "FF", "Cannot create file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        TLoadSaveDlg dialog(Host());
        dialog.show();
        // An empty name stays empty instead of becoming the scratch folder's path.
        const std::string name = c.name.empty() ? "" : (Dir() / c.name).string();
        dialog.NameEdit->setCurrentText(QString::fromStdString(name));
        dialog.SetFormat(c.format);
        dialog.SourceSAdd->setText(c.start);
        dialog.SourceEAdd->setText(c.end);
        dialog.BitBtn2Click();
        ASSERT_EQ(messages.shown.size(), 1u);
        // rfind at position 0 tests for a prefix, because some messages go on with a path or a
        // value.
        EXPECT_EQ(messages.shown[0].text.rfind(c.message, 0), 0u) << messages.shown[0].text;
        // Nothing was under way, so the message speaks of no unfinished save.
        EXPECT_EQ(messages.shown[0].text.find("save was not completed"), std::string::npos) << messages.shown[0].text;
        EXPECT_TRUE(dialog.isVisible());
        if (!name.empty()) {
            EXPECT_FALSE(fs::exists(name));
        }
    }
    // No refusal left a file behind in the temp folder.
    EXPECT_TRUE(fs::is_empty(Temp()));
}

TEST_F(SaveDialogTest, EveryWayOutButSaveIsCancel) {
    for (WayOut way : {WayOut::Cancel, WayOut::Escape, WayOut::CloseBox}) {
        SCOPED_TRACE(int(way));
        // Sets the OK flag to 1 before each way out, so the test can see it reset to 0.
        WriteProfileString(Settings(), "SaveDlg", "OK", "1");
        WhileShown([this, way](QDialog& shown) {
            auto& dialog = static_cast<TLoadSaveDlg&>(shown);
            dialog.NameEdit->setCurrentText(QString::fromStdString((Dir() / "out.bin").string()));
            Leave(dialog, dialog.BitBtn3, way);
        });
        EXPECT_EQ(TLoadSaveDlg::SaveFileClick(Host(), nullptr), 0);
        EXPECT_EQ(Setting("SaveDlg", "OK"), "0");
        EXPECT_FALSE(fs::exists(Dir() / "out.bin"));
    }
}

TEST_F(SaveDialogTest, IsDrawnWhole) {
    TLoadSaveDlg dialog(Host());
    EXPECT_EQ(dialog.windowTitle(), "Save File");
    // Checks that the dialog draws completely at this size.
    ExpectDrawnWhole(dialog, QSize(424, 262));
}

}  // namespace
