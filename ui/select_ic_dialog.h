#pragma once
// The chip selection dialog: makers and types from the chip index Select.ini, prefix search on both
// lists, an information panel read from the candidate's chip file, and the commit of the choice.
#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TMainForm;

// Select.ini, parsed once and parsed again only when the file changes on disk.
class ChipIndex {
public:
    explicit ChipIndex(std::filesystem::path file) : file_(std::move(file)) {}
    const ProfileFile& Get();
    int Parses() const { return parses_; }

private:
    std::filesystem::path file_;
    std::optional<ProfileFile> parsed_;
    std::filesystem::file_time_type mtime_{};
    std::uintmax_t size_ = 0;
    int parses_ = 0;
};

// A count of Select.ini: hexadecimal text ("1A" or "0x1A"), capped so a broken index cannot ask for
// millions of entries.
unsigned ParseIndexCount(const std::string& text);
// Whether a type passes the category filter with the chip file's TYPE text (index 0 passes everything).
bool TypePassesFilter(int categoryIndex, const std::string& typeText);

class TSelectICDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 536;
    static constexpr int kHeight = 368;

    explicit TSelectICDialog(TMainForm& form, QWidget* parent = nullptr);
    ~TSelectICDialog() override;

    void LoadManufacturerList();
    void LoadTypeList();
    int ShowChipInfo();
    void ShowMakerPicture();

    void MaunListBoxClick();
    void TypeGroupClick();
    void ManuEditChange();
    void IcTypeEditChange();
    void NumListBoxClick();
    void NumListBoxDblClick();
    void ManuEditExit();
    void IcTypeEditExit();
    // The edits' texts (the callers copy them into the main window's list) as the chip library writes them.
    std::string ManuEditText() const;
    std::string IcTypeEditText() const;
    void OKBtnClick();
    void CancelBtnClick();
    // Every way out but OK (Cancel, Escape, the close box, Alt+F4) answers as Cancel does.
    void reject() override;
    // Selects the maker and the type and shows the type's information, as typing them would; a maker the
    // index does not list leaves the dialog as it was.
    void SelectChip(const std::string& maker, const std::string& type);

    // Selection history (SelIcHst.ini) and the makers' web documents.
    void AddSelectionHistory();
    void LoadHistoryList();
    void RestoreLastSelection();
    void ApplyHistoryEntry();
    void HistCBoxChange();
    void HistCBoxKeyDown(int& key);  // sets the key to 0: no key moves the list; characters still arrive
    uint32_t FindUrlFile(const std::string& maker, std::string& file);
    void ConnetWEBBitBtnClick();
    void OpenDocument(const std::filesystem::path& file);

    std::string CurrentMaker;
    std::string CurrentType;
    uint32_t Cancelled = 0;  // 0 after OK, 1 after Cancel
    int TypeGroupIndex = 0;  // the category filter, from [SelectDlg] Type
    ChipIndex& Index() { return index_; }

    // Shows the Insert Test window's Retry and Ignore buttons after Cancel; unset: nothing.
    std::function<void()> ShowInsertTestAnswers;

    QListWidget *MaunListBox = nullptr, *NumListBox = nullptr;
    QLineEdit *ManuEdit = nullptr, *IcTypeEdit = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *ConnetWEBBitBtn = nullptr;
    QComboBox* HistCBox = nullptr;
    QLabel *PinLabel = nullptr, *SizeLabel = nullptr, *VCCLabel = nullptr, *VCPLabel = nullptr, *VPPLabel = nullptr,
           *NoteLabel = nullptr, *D_CodeLabel = nullptr;
    QGroupBox *TypeGroup = nullptr, *RadioGroup1 = nullptr;
    QLabel* Image1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Escape answers as Cancel does
    void showEvent(QShowEvent* event) override;     // until OK, the answer is Cancel

private:
    void CreateComponents();
    void FormCreate();
    void BindHistoryAndWeb();
    bool HistoryKeyFilter(QObject* watched, QEvent* event);  // true when the key was taken
    // The closed history box shows its entry from the first character: at each showing, after each
    // choice and when the box loses the keyboard (while the operator types, the caret stays).
    void ShowHistoryFromItsStart();
    // The box has lost the keyboard: nothing is chosen on the way out.
    void HistoryLeft();
    std::filesystem::path HistoryFile() const;
    // Shows `text` (as the chip library writes it) in ManuEdit or IcTypeEdit and runs that edit's change
    // handler, also when the edit showed that text already: the lists and the panel follow the maker and
    // the type in use, so a maker listing a type named as the last maker's gets its own chip shown.
    void ShowInEdit(QLineEdit* edit, const std::string& text);
    std::string ChipFileOf(const std::string& maker, const std::string& type);
    // Selects the first item of `list` whose shown text starts with `typed`; returns its row or -1.
    static int PrefixSelect(QListWidget* list, const QString& typed);
    static void FillSorted(QListWidget* list, std::vector<std::string> names);

    TMainForm& form_;
    std::string appDir_;
    std::filesystem::path settingsFile_;
    ChipIndex index_;
    // The History box shows its first entry again after a text that is no entry: until the next choice
    // or edit, neither leaving the box nor Enter chooses that entry.
    bool historyPutBack_ = false;
};

// The one selection dialog of the program (the main window's Type step shows it).
extern TSelectICDialog* SelectICDialog;

// Creates a selection dialog of its own, shows it modally and destroys it; SelectICDialog names the
// program's dialog again afterwards.
void TestDLL(TMainForm& form);
