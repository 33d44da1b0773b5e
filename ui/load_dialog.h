#pragma once
// The "Load File" dialog: names the data file for the next load and how to take it (format, file
// range, buffer address, fill byte), checks the entries and keeps them in [LoadDlg] of the settings file.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The format list; the index is what [LoadDlg] Format stores and what the loader receives.
enum class LoadFormat : int {
    AutoDetect = 0,
    MsDosExe = 1,
    MsDosCom = 2,
    Binary = 3,
    IntelHex = 4,
    MotorolaHex = 5,
    TektronixHex = 6,
    Pof = 7,
};

// The format a file looks like from its first 64 KB: Intel, Motorola or Tektronix hex when the line
// starts all carry that format's mark, Binary otherwise; AutoDetect when the file cannot be read
// (after "Format Error !", unless the name is "NULL") or the name is empty.
LoadFormat DetectFileFormat(const std::filesystem::path& file, const std::string& name);

// The hexadecimal edits: keys other than hex digits are dropped (a-f typed as A-F), and the text is cut
// to `digits` characters and at its first character that is no hex digit.
void InstallHexEdit(QLineEdit* edit, int digits);
// Hex text as a 32-bit value; more than 8 significant digits saturate to 0xFFFFFFFF.
std::uint32_t HexTextToValue(const QString& text);
// 1 when value(a) > value(b); else "Input Value Error !" (caption "Error") when `show`.
bool CheckHexOrder(const QString& a, const QString& b, bool show);
// 1 and `value` set when value(text) < limit; else "Input Value Error !" (caption "ERROR") when `show`.
bool CheckHexBelow(const QString& text, std::uint64_t limit, bool show, std::uint32_t& value);
// Whether a file of that name exists; an empty name never does. "Not Found File ! " when `show`.
bool CheckFileExists(const std::string& name, bool show);

class TLoadDlg : public QDialog {
    Q_OBJECT
public:
    // `settingsIni` is the program folder's History_1.ini, where [LoadDlg] lives.
    explicit TLoadDlg(std::filesystem::path settingsIni, QWidget* parent = nullptr);

    // Result 0 (nothing to detect), 3, 4, 5 or 6: the format index to preselect for `fileName`.
    int DetectLoadFormat(const std::string& fileName);

    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void FormatGroupClick();
    void IncludeSpareCheckBoxClick();

    // Run after a successful Load, before the dialog closes: the main window refreshes its steps.
    std::function<void()> OnLoadAccepted;
    // Run whenever the spare switch changes (by the operator or from code): the main window keeps its
    // spare check boxes, the buffer size and its range edits in step.
    std::function<void(bool)> OnIncludeSpareChanged;
    // The file chooser; returns an empty text when the operator gave up. Replaceable for tests.
    std::function<QString()> BrowseFile;

    int FormatIndex() const;
    void SetFormatIndex(int index);
    bool IncludeSpare() const;
    QString FileName() const;

    // Components, named as the window's designer named them.
    QComboBox* NameEdit = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QGroupBox* FormatGroup = nullptr;
    QButtonGroup* FormatButtons = nullptr;
    QLineEdit* SourceSAdd = nullptr;
    QLineEdit* SourceEAdd = nullptr;
    QLineEdit* DistSAdd = nullptr;
    QLineEdit* UserFill = nullptr;
    QCheckBox* UnuserFillCheck = nullptr;
    QCheckBox* IncludeSpareCheckBox = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void ShowFileEndAddress(const QString& name);
    bool CheckValues(std::uint64_t fileLength);
    bool WriteSettings(int format, std::uint64_t fileLength);

    std::filesystem::path settingsIni_;
};
