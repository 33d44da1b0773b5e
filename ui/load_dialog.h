#pragma once
// The "Load File" dialog: names the data file for the next load and how to take it (format, file
// range, buffer address, fill byte), checks the entries and keeps them in [LoadDlg] of the settings file.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "buffer/file_loader.h"
#include "ui/history_combo.h"

class QButtonGroup;
class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;
struct ChipRecord;
struct MainWindowState;

// The hexadecimal edits: keys other than hex digits are dropped (a-f typed as A-F), and the text is cut
// to `digits` characters and at its first character that is no hex digit.
void InstallHexEdit(QLineEdit* edit, int digits);
// Only the key filter of a hex edit: typed characters FilterHexKey drops never reach the edit.
void InstallHexKeys(QLineEdit* edit);

// Browse's file chooser: an existing file, the format filters by their texts; "All File (*.*)" lists
// every file, those without an extension too (raw dumps often have none).
void SetUpBrowseFile(QFileDialog& chooser);

class TLoadDlg : public QDialog {
    Q_OBJECT
public:
    // `settingsIni` is the program folder's History_1.ini, where [LoadDlg] lives.
    explicit TLoadDlg(std::filesystem::path settingsIni, QWidget* parent = nullptr);

    // The format a file looks like from its first 64 KB, as the index to preselect: Intel, Motorola or
    // Tektronix hex (4, 5, 6) when every line start carries that format's mark, Binary (3) otherwise;
    // 0 for an empty name, a file that cannot be read (after "Format Error !", unless the name is "NULL")
    // or an empty file (after "Lock File Error !"); Load then refuses the file.
    static int DetectLoadFormat(const std::string& fileName);

    // The Load File command: shows the dialog and, when it ends with Load, runs the loader with the
    // dialog's choices and [LoadDlg]. 1 loaded; 0 cancelled or refused (the old image then stays).
    int LoadFileClick(const ChipRecord& chip, const MainWindowState& state, DataBufferStore& buffer,
                      std::uint64_t currentBlock, LoadOutcome& outcome, Progress& progress = NoProgress());
    // The loader's request from what the dialog holds now and what [LoadDlg] says.
    LoadRequest MakeLoadRequest() const;

    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void FormatGroupClick();
    void IncludeSpareCheckBoxClick();

    // Run after a successful Load, before the dialog closes: the main window refreshes its steps.
    std::function<void()> OnLoadAccepted;
    // Run by the Load File command once the new image is in place, before the buffer is loaded: the
    // main window shows the block counts.
    std::function<void(const LoadOutcome&)> OnImageReplaced;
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
    THistoryComboBox* NameEdit = nullptr;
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

    // Every way out but Load (Cancel, Escape, the close box) gives up: [LoadDlg] OK is "0".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void ShowFileEndAddress(const QString& name);
    bool CheckValues(std::uint64_t fileLength);
    bool WriteSettings(int format, std::uint64_t fileLength);

    std::filesystem::path settingsIni_;
};
