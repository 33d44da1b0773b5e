// The chip in use through the Type step: the selection dialog opens on it, leaving the dialog any way but
// OK keeps it, and its file path survives a program folder of any length.
#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/profile.h"
#include "tests/ui/operator_fixture.h"

namespace fs = std::filesystem;

namespace {

using ChipSelectionTest = OperatorTest;

// The dialog shows the chip in use, so OK at once keeps it; browsing elsewhere and leaving by Escape, the
// close box or Alt+F4 is Cancel: the chip, its names and the settings stay.
TEST_F(ChipSelectionTest, TheDialogOpensOnTheChipInUseAndOnlyOkChangesIt) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    TSelectICDialog& dialog = application.SelectDialog();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", {}, FileFormat::Binary, 0};
    AnswerWindows(application, choices);
    Press(form.CopyTypeBtn);
    const std::string inUse = form.Chip.IcFileName;
    ASSERT_NE(inUse.find("K9F1G08U0E"), std::string::npos);

    std::string makerShown, typeShown, pinShown;
    SetModalRunner([&](QDialog& d) {
        d.show();
        makerShown = dialog.MaunListBox->currentItem() ? dialog.MaunListBox->currentItem()->text().toStdString() : "";
        typeShown = dialog.NumListBox->currentItem() ? dialog.NumListBox->currentItem()->text().toStdString() : "";
        pinShown = dialog.PinLabel->text().toStdString();
        dialog.OKBtn->click();
        d.hide();
        return d.result();
    });
    // Another chip browsed to last time, then the program shows it again.
    dialog.ManuEdit->setText("AMD");
    messages.shown.clear();
    Press(form.CopyTypeBtn);
    EXPECT_EQ(makerShown, "SAMSUNG");
    EXPECT_EQ(typeShown, "K9F1G08U0E");
    EXPECT_EQ(pinShown, "PIN : 48");
    EXPECT_EQ(form.Chip.IcFileName, inUse);
    EXPECT_EQ(form.SelectedType->item(1)->text(), "K9F1G08U0E");

    const std::pair<const char*, std::function<void(QDialog&)>> ways[] = {
        {"close box or Alt+F4", [](QDialog& d) { d.close(); }},
        {"Escape", [](QDialog& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        SetModalRunner([&, leave = leave](QDialog& d) {
            d.show();
            dialog.ManuEdit->setText("AMD");
            dialog.IcTypeEdit->setText("AM29F040B");
            leave(d);
            EXPECT_FALSE(d.isVisible());
            return d.result();
        });
        messages.shown.clear();
        Press(form.CopyTypeBtn);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(form.Chip.IcFileName, inUse);
        EXPECT_EQ(form.SelectedType->item(0)->text(), "SAMSUNG");
        EXPECT_EQ(form.SelectedType->item(1)->text(), "K9F1G08U0E");
        const ProfileFile settings(dir / "History_1.ini");
        EXPECT_EQ(settings.ReadString("SelectDlg", "TypeNum", ""), "K9F1G08U0E");
        EXPECT_EQ(settings.ReadString("SelectDlg", "IcFileName", ""), inUse);
        EXPECT_EQ(settings.ReadString("SelectDlg", "OK", ""), "0");
    }
}

// A program folder whose path is longer than any text field: the restored chip file keeps its whole
// path, and reloading it (as the options dialog does) finds it.
TEST_F(ChipSelectionTest, ALongProgramFolderPathIsNeverCut) {
    const fs::path folder = dir / std::string(100, 'a') / std::string(100, 'b');
    fs::create_directories(folder);
    fs::copy(TOLVAREN_DATA_DIR, folder, fs::copy_options::recursive);
    fs::current_path(folder);
    SetAppDir(folder);
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    const std::string chipFile = folder.string() + "\\INI\\HYNIX\\HY27UA081G1M(FBGA).INI";
    ASSERT_GT(chipFile.size(), 200u);
    EXPECT_EQ(form.State.LastIcFileName, chipFile);
    messages.shown.clear();
    form.ReloadDevice();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(form.Chip.IcFileName, chipFile);
    EXPECT_EQ(form.Chip.MissingFileCount, 0);
}

}  // namespace
