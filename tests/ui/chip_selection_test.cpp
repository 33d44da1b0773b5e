// The chip in use through the Type step: the selection dialog opens on it, leaving the dialog any way but
// OK keeps it, and its file path survives a program folder of any length.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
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

// A chip whose maker, type, note and information are in Big5: the Type step shows their characters in the
// dialog, the note box and the Copy page's list, and chooses, loads and remembers the chip by the bytes
// its library has; the next start shows it alike.
TEST_F(ChipSelectionTest, ABig5ChipShowsItsCharactersAndIsChosenByItsBytes) {
    AddBig5Chip(dir);
    const std::string chipFile = dir.string() + "\\INI\\" + kBig5Maker + "\\CHIP.INI";
    {
        Application application;
        application.Show();
        TMainForm& form = application.MainForm();
        TSelectICDialog& dialog = application.SelectDialog();
        QString makerListed, noteShown;
        SetModalRunner([&](QDialog& d) {
            d.show();
            dialog.ManuEdit->setText("測試");  // typed as the operator reads it
            makerListed = dialog.MaunListBox->currentItem()->text();
            noteShown = dialog.NoteLabel->text();
            dialog.OKBtn->click();
            d.hide();
            return d.result();
        });
        messages.shown.clear();
        Press(form.CopyTypeBtn);  // the Type step: the dialog, the chip load, the note
        EXPECT_EQ(makerListed, "測試");
        EXPECT_EQ(noteShown, "Note : 測試 晶片");
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "IC Information : \n測試 晶片\n");
        EXPECT_EQ(form.Chip.IcFileName, chipFile);
        EXPECT_EQ(form.Chip.MissingFileCount, 0);
        EXPECT_EQ(form.SelectedType->item(0)->text(), "測試");
        EXPECT_EQ(form.SelectedType->item(1)->text(), "晶片");
        const ProfileFile settings(dir / "History_1.ini");
        EXPECT_EQ(settings.ReadString("SelectDlg", "Manufacturer", ""), kBig5Maker);
        EXPECT_EQ(settings.ReadString("SelectDlg", "TypeNum", ""), kBig5Type);
        EXPECT_EQ(ReadProfileString(dir / "SelIcHst.ini", "HISTORY", "Last", ""), kBig5Maker + "_IC_" + kBig5Type);

        // Browsed elsewhere, the dialog opens on the chip in use again: the list's names find it.
        dialog.ManuEdit->setText("AMD");
        SetModalRunner([&](QDialog& d) {
            makerListed = dialog.MaunListBox->currentItem()->text();
            return d.result();
        });
        Press(form.CopyTypeBtn);
        EXPECT_EQ(makerListed, "測試");
        EXPECT_EQ(dialog.CurrentType, kBig5Type);
    }
    Application next;
    next.Show();
    EXPECT_EQ(next.MainForm().SelectedType->item(0)->text(), "測試");
    EXPECT_EQ(next.MainForm().SelectedType->item(1)->text(), "晶片");
    EXPECT_EQ(next.MainForm().Chip.IcFileName, chipFile);
    EXPECT_EQ(next.MainForm().Chip.MissingFileCount, 0);
    EXPECT_EQ(next.SelectDialog().HistCBox->currentText(), "測試_IC_晶片");
}

// The selection dialog on the chip named in Big5, with its note in the panel, for a look; not part of the
// test run.
TEST_F(ChipSelectionTest, DISABLED_Screenshot) {
    const char* out = std::getenv("TOLVAREN_SCREENSHOT_DIR");
    if (!out) GTEST_SKIP();
    AddBig5Chip(dir);
    Application application;
    application.Show();
    TSelectICDialog& dialog = application.SelectDialog();
    dialog.show();
    dialog.ManuEdit->setText("測試");
    dialog.OKBtn->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(QString(out) + "/big5_panel.png"));
    dialog.hide();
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
