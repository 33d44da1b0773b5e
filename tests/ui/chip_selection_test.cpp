// The chip in use through the Type step: the selection dialog opens on it, leaving the dialog any way but
// OK keeps it, and its file path survives a program folder of any length.
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/profile.h"
#include "tests/ui/operator_fixture.h"

namespace fs = std::filesystem;

namespace {

using ChipSelectionTest = OperatorTest;

// Counts the showings of the windows it watches.
struct ShowCounter : QObject {
    int shown = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shown;
        return false;
    }
};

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

// The Type panel, clicked with a real mouse on the widget under the point. Its frame shows the dialog
// without the chip load and copies the dialog's two texts into the Copy page's list after OK and after
// Cancel alike; its picture runs the Type step, which loads the chip after OK and keeps all after Cancel.
TEST_F(ChipSelectionTest, TheTypePanelsFrameChoosesWithoutALoadAndItsPictureRunsTheTypeStep) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    TSelectICDialog& dialog = application.SelectDialog();
    TPictureStack* panel = form.CopyTypeBtn;
    // The pictures stay in the row of the other file steps, at their size; the frame lies around them.
    EXPECT_EQ(panel->mapTo(form.Copy_Panel, panel->PictureArea().topLeft()).y(), form.Panel7->y());
    EXPECT_EQ(panel->PictureArea().size(), form.Panel7->size());
    ASSERT_GT(panel->Frame(), 0);
    const std::string inUse = form.Chip.IcFileName;
    const QString makerInUse = form.SelectedType->item(0)->text(), typeInUse = form.SelectedType->item(1)->text();

    ShowCounter showings;
    dialog.installEventFilter(&showings);
    const QPoint onFrame(panel->Frame() - 1, panel->height() / 2);
    const QPoint onPicture = panel->PictureArea().center();
    const struct Case {
        const char* what;
        QPoint at;
        const char *maker, *type;  // chosen in the dialog
        bool ok;
        const char *listedMaker, *listedType;  // nullptr: the chip in use
        bool loads;
    } cases[] = {
        {"picture, Cancel", onPicture, "AMD", "AM29F040B", false, nullptr, nullptr, false},
        {"frame, Cancel", onFrame, "AMD", "AM29F040B", false, "AMD", "AM29F040B", false},
        {"frame, OK", onFrame, "SAMSUNG", "K9F1G08U0E", true, "SAMSUNG", "K9F1G08U0E", false},
        {"picture, OK", onPicture, "SAMSUNG", "K9F1G08U0E", true, "SAMSUNG", "K9F1G08U0E", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetModalRunner([&](QDialog& d) {
            d.show();
            dialog.ManuEdit->setText(c.maker);
            dialog.IcTypeEdit->setText(c.type);
            (c.ok ? dialog.OKBtn : dialog.CancelBtn)->click();
            d.hide();
            return d.result();
        });
        showings.shown = 0;
        const QPoint at = panel->mapTo(&form, c.at);
        QWidget* under = form.childAt(at);
        ASSERT_EQ(under, panel);
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(&form, at));
        EXPECT_EQ(showings.shown, 1) << "the dialog showed once";
        EXPECT_EQ(form.SelectedType->item(0)->text(), c.listedMaker ? QString(c.listedMaker) : makerInUse);
        EXPECT_EQ(form.SelectedType->item(1)->text(), c.listedType ? QString(c.listedType) : typeInUse);
        if (c.loads) {
            EXPECT_NE(form.Chip.IcFileName.find(c.type), std::string::npos) << form.Chip.IcFileName;
        } else {
            EXPECT_EQ(form.Chip.IcFileName, inUse);
        }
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
