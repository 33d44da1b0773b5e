#pragma once
// A file-name combo box that can keep its list in a profile file as H0, H1, ... of one section.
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

private:
    QString IniPath() const;
};
