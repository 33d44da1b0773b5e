/*
 * Checks a combo box that keeps recent entries in an INI section under keys H0, H1 and onward. The
 * tests cover its default length of seven, writing the current text first without repeats, and
 * reading up to the first empty key. They also cover the dropped list's width within the screen
 * and the fallback to an INI file beside the program.
 */
#include "ui/history_combo.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QScreen>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/profile.h"

namespace {

// Collects the box's entries in order, to compare them with an expected list.
QStringList Items(const THistoryComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

TEST(HistoryComboBox, KeepsSevenEntriesByDefault) {
    THistoryComboBox box;
    EXPECT_EQ(box.MaxHistoryLength, 7);
    EXPECT_TRUE(box.IniSection.isEmpty());
}

// From the items b, a, c with edit text "a", writing gives a, b, c: the current text moves first
// and its repeat is dropped. With a maximum of 2 only a and b remain.
TEST(HistoryComboBox, WritesTheCurrentTextFirstWithoutRepeats) {
    struct Case {
        int max;
        QStringList written;
    };
    const Case cases[] = {{7, {"a", "b", "c"}}, {2, {"a", "b"}}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString ini = dir.filePath("h.ini");
        // The stale H9 key must be gone, since the key count has to equal the number of entries
        // written.
        WriteProfileString(ini.toStdString(), "Files", "H9", "stale");
        THistoryComboBox box;
        box.IniFileName = ini;
        box.IniSection = "Files";
        box.MaxHistoryLength = c.max;
        box.addItems({"b", "a", "c"});
        box.setEditText("a");
        box.WriteIniFile();
        const auto keys = ReadProfileKeys(ini.toStdString(), "Files");
        ASSERT_EQ(keys.size(), static_cast<size_t>(c.written.size()));
        for (int i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(ReadProfileString(ini.toStdString(), "Files", "H" + std::to_string(i), ""), c.written[i].toStdString());
        // The box's own list is reordered and trimmed the same way as the file.
        EXPECT_EQ(Items(box), c.written);
    }
}

// The empty H1 ends the reading, so "y" under H2 is never taken. Without a section, ReadIniFile
// keeps the existing items.
TEST(HistoryComboBox, ReadsUpToTheFirstEmptyEntry) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("h.ini");
    WriteProfileString(ini.toStdString(), "Files", "H0", "x");
    WriteProfileString(ini.toStdString(), "Files", "H1", "");
    WriteProfileString(ini.toStdString(), "Files", "H2", "y");
    THistoryComboBox box;
    box.IniFileName = ini;
    box.addItem("old");
    box.ReadIniFile();
    EXPECT_EQ(Items(box), QStringList{"old"}) << "no section, no reading";
    box.IniSection = "Files";
    box.ReadIniFile();
    EXPECT_EQ(Items(box), QStringList{"x"});
}

// For each case, the popup is at least as wide as the box and lies inside the screen's available
// area. whole says whether the longest entry's width fits the list's viewport; a 600-character
// entry cannot.
TEST(HistoryComboBox, TheDroppedDownListIsAsWideAsItsLongestEntryWithinTheScreen) {
    struct Case {
        const char* what;
        QString longest;
        bool whole;  // the longest entry fits the list
    } cases[] = {
        {"short entries", "a.bin", true},
        {"a long path", "/home/operator/images/2026/line-3/K9F1G08U0E_production_image_rev7.bin", true},
        {"wider than the screen", QString(600, QChar('x')), false},
    };
    for (const Case& c : cases) {
        THistoryComboBox box;
        box.resize(120, 24);
        box.addItems({"b.hex", c.longest});
        box.show();
        box.showPopup();
        QAbstractItemView* list = box.view();
        const QRect screen = box.screen()->availableGeometry();
        EXPECT_GE(list->window()->width(), box.width()) << c.what;
        EXPECT_TRUE(screen.contains(list->window()->geometry())) << c.what;
        EXPECT_EQ(list->sizeHintForColumn(0) <= list->viewport()->width(), c.whole) << c.what;
        box.hidePopup();
    }
}

TEST(HistoryComboBox, WithoutAFileNameUsesTheProgramsIniFile) {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // The fallback is the program's folder plus its base name plus ".INI"; for example, a program
    // /x/tests gives /x/tests.INI.
    const QString ini = program.path() + "/" + program.completeBaseName() + ".INI";
    // Removed before and after, so only this test's write is read and none is left behind.
    QFile::remove(ini);
    THistoryComboBox box;
    box.IniSection = "Files";
    box.setEditText("z");
    box.WriteIniFile();
    EXPECT_EQ(ReadProfileString(ini.toStdString(), "Files", "H0", ""), "z");
    QFile::remove(ini);
}

}  // namespace
