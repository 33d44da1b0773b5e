#pragma once
// Texts of the chip library and of the settings that keep its names (makers, types, history entries,
// notes) in the windows: shown decoded (ASCII as is, other bytes as Big5), kept as written. A list item or
// a box entry carries the bytes its text came from, which every lookup and every write takes, so a name
// that shows as Big5 still finds its chip and is written back unchanged.
#include <QString>
#include <string>
#include <string_view>

class QComboBox;
class QListWidget;
class QListWidgetItem;

QString ShownText(std::string_view written);

// A list item showing `written`, and the bytes it shows. An item whose text was set otherwise (by the
// operator's hand, by code that knows no bytes) gives its text as UTF-8.
void SetWrittenText(QListWidgetItem* item, const std::string& written);
void AddWrittenItem(QListWidget* list, const std::string& written);
std::string WrittenText(const QListWidgetItem* item);

// The same for the entries of a combo box.
void AddWrittenItem(QComboBox* box, const std::string& written);
std::string WrittenText(const QComboBox* box, int index);
