#pragma once
// A history combo box (file names, chosen chips) that can keep its list in a profile file as H0, H1, ...
// of one section.
#include <QComboBox>
#include <QString>

class THistoryComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxHistoryLength = 7;
    explicit THistoryComboBox(QWidget* owner = nullptr);

    QString IniFileName;  // empty: the program file's name with ".INI"
    QString IniSection;   // empty: the history is neither read nor written
    int MaxHistoryLength = kDefaultMaxHistoryLength;

    void ReadIniFile();
    // Stores the list with the current text first, without repeats, at most MaxHistoryLength entries.
    void WriteIniFile();

    // The dropped-down list is at least as wide as its longest entry (as far as the screen allows), so a
    // narrow box still shows whole entries.
    void showPopup() override;

private:
    QString IniPath() const;
};
