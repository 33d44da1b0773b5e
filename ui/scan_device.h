#pragma once
// The "Scan Device" window: asks the programmer for the invalid-block mark of every block, keeps the
// marks in BlockStatusTable, draws them as an O/X grid, finds the invalid blocks and writes the counts
// the block engine relies on into the main window.
#include <QDialog>
#include <QColor>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chiplib/chip_record.h"
#include "operations/device_engines.h"

class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableWidget;
class TPin_Scan_Message;

// One programmer request of a scan: `blocks` blocks from `firstBlock`.
struct ScanChunk {
    std::uint32_t firstBlock = 0;
    std::uint32_t blocks = 0;
};

// The requests that cover a chip of `blockCount` blocks: about 8192 blocks each, the last one taking
// the remainder, so every block is asked for exactly once.
std::vector<ScanChunk> PlanScanChunks(std::uint32_t blockCount);

// A block's validity from the first byte of its entry: every block is valid while invalid-block checking
// is off (SpareSetupMode 0); otherwise the byte must equal SpareCheckValue as a whole.
bool BlockIsValid(std::uint8_t mark, std::uint32_t spareSetupMode, std::uint32_t spareCheckValue);

// What the window uses of the rest of the program. The main window fills it in.
struct ScanDeviceServices {
    DeviceEngines* engines = nullptr;  // CheckChipId and CheckPinContact
    EngineLink* link = nullptr;
    EngineView* view = nullptr;  // the Check step's pictures and Pass, Wait, Fail
    ChipRecord* chip = nullptr;
    MainWindowState* state = nullptr;
    TPin_Scan_Message* insertTest = nullptr;
    // The main window's count edits by name (TotalBlockEdit, BadBlockEdit, ValidBlockEdit).
    std::function<std::string(std::string_view)> EditText;
    std::function<void(std::string_view, const std::string&, QColor)> SetEditText;
};

class TScanDeviceForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColumns = 16;
    static constexpr int kRows = 16;                       // grid rows of blocks, below the header row
    static constexpr int kPageBlocks = kColumns * kRows;  // blocks one grid page shows

    explicit TScanDeviceForm(ScanDeviceServices services, QWidget* parent = nullptr);

    // The Check step: hides check_n and check_h, prepares the grid and shows the window modally.
    // Returns 1 when a scan completed during this showing, else 0.
    int check_1Click();

    void InitScanGridHeader();
    void InitScanGridAddresses();
    void StartButtonClick();
    void SearchButtonClick();
    void ExitButtonClick();
    void DeviceScrollBarChange();
    void BlockStringGridSelectCell(int column, int row);
    // The scan proper; returns whether it completed.
    bool ScanInvalidBlocks();

    // Two bytes per block, block order, as the programmer reported them (the first byte is the mark).
    const std::vector<std::uint8_t>& BlockStatusTable() const { return table_; }
    int SearchCursor = 0;
    bool ScanCompleted() const { return scanned_; }

    // The text of a grid cell; row 0 is the header row.
    QString Cell(int column, int row) const;
    QString AddressCell(int row) const;

    QTableWidget* BlockStringGrid = nullptr;
    QTableWidget* AddressStringGrid = nullptr;
    QScrollBar* DeviceScrollBar = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* SearchButton = nullptr;
    QPushButton* ExitButton = nullptr;
    QLineEdit* TotalEdit = nullptr;
    QLineEdit* InvalidEdit = nullptr;
    QLineEdit* ValidEdit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void BuildLayout();
    void FormShow();
    void ShowPictures(std::initializer_list<const char*> hide, std::initializer_list<const char*> show);
    void ShowCheckFailed();  // the Check step's fail picture and FAIL
    void ScanFailed();
    bool StartScan();  // false when the operator cancelled at the pin-contact check
    bool ScanChunkFrom(const ScanChunk& chunk, std::uint64_t blockBytes, const ChipFacts& facts,
                       std::vector<std::uint8_t>& table);
    void DrawPage();
    void SetCount(std::string_view edit, const std::string& text);
    void SetPosition(int position);
    int PageOf(std::uint32_t block) const;
    void SelectCell(int column, int row);
    QString MarkOf(std::uint32_t block) const;

    ScanDeviceServices s_;
    std::vector<std::uint8_t> table_;
    std::uint32_t blockCount_ = 0;  // of the chip the grid was prepared for
    bool scanned_ = false;   // a scan completed in this showing
    bool busy_ = false;      // Start or a scan runs: the window cannot be closed under it
};
