/*
 * Keeps an editable combo box's history in a profile file, one entry per key H0, H1 and so on
 * under IniSection, with nothing read or written while IniSection is empty. ReadIniFile replaces
 * the list with the stored entries. WriteIniFile rewrites the section with the current text first
 * and then refills the list from what it stored. showPopup widens the drop-down to fit its widest
 * entry.
 */
#include "ui/history_combo.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScreen>
#include <algorithm>

#include "platform/profile.h"

THistoryComboBox::THistoryComboBox(QWidget* owner) : QComboBox(owner) {
    setEditable(true);
    MaxHistoryLength = kDefaultMaxHistoryLength;
}

QString THistoryComboBox::IniPath() const {
    if (!IniFileName.isEmpty()) return IniFileName;
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // For example, a program at /opt/tool/prog.bin gives /opt/tool/prog.INI; completeBaseName
    // drops only the last suffix, so prog.v2.bin gives prog.v2.INI.
    return program.path() + "/" + program.completeBaseName() + ".INI";
}

static std::string Key(int i) { return "H" + std::to_string(i); }

void THistoryComboBox::ReadIniFile() {
    if (IniSection.isEmpty()) return;
    const ProfileFile file(IniPath().toStdString());
    const std::string section = IniSection.toStdString();
    clear();
    for (int i = 0; i < MaxHistoryLength; ++i) {
        const std::string value = file.ReadString(section, Key(i), "");
        // Reading stops at the first missing or empty key, so entries after a gap are never
        // loaded, and an entry stored as an empty string reads as the end of the list.
        if (value.empty()) break;
        addItem(QString::fromStdString(value));
    }
}

void THistoryComboBox::WriteIniFile() {
    if (IniSection.isEmpty()) return;
    const std::string path = IniPath().toStdString();
    const std::string section = IniSection.toStdString();
    // The section is erased first so that keys from a longer earlier list, such as H6 when only
    // three entries remain, do not survive the rewrite.
    EraseProfileSection(path, section);
    const QString text = currentText();
    QStringList entries;
    if (!text.isEmpty()) entries << text;
    for (int i = 0; i < count(); ++i) {
        // Only copies of the current text are skipped; other entries keep their order behind it.
        if (!text.isEmpty() && itemText(i) == text) continue;
        entries << itemText(i);
    }
    while (entries.size() > MaxHistoryLength) entries.removeLast();
    // The list shows what was stored.
    clear();
    addItems(entries);
    setEditText(text);
    for (int i = 0; i < entries.size(); ++i) WriteProfileString(path, section, Key(i), entries[i].toStdString());
}

void THistoryComboBox::showPopup() {
    QComboBox::showPopup();
    QAbstractItemView* list = view();
    QWidget* popup = list->window();
    // The list's frame and scroll bar stay as they are; its text area grows to the widest entry.
    const int needed = popup->width() - list->viewport()->width() + list->sizeHintForColumn(0);
    if (popup->width() >= needed) return;
    const QRect screenArea = popup->screen()->availableGeometry();
    QRect area = popup->geometry();
    area.setWidth(std::min(needed, screenArea.width()));
    // The width is already capped at the screen's width, so moving the right edge back onto the
    // screen keeps the whole popup visible.
    if (area.right() > screenArea.right()) area.moveRight(screenArea.right());
    popup->setGeometry(area);
}
