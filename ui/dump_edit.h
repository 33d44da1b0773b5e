#pragma once
// The dump editor (`MainEdit`, caption "NONAME1"): the chip image block by block in an 8-bit and a
// 16-bit view with addresses, hex and characters, and the buffer information, laid on the main window's
// Edit page. Thin grids over the model; typed values reach the image only through the store question,
// at the block they were typed in. The menu commands settle them before anything replaces the buffer.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "buffer/dump_edit_model.h"
#include "buffer/dump_edit_typing.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QTabWidget;
class DumpGridView;

class TMainEdit : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 534;
    static constexpr int kClientHeight = 305;

    // `settingsIni`: History_1.ini of the program folder (the current folder while the program runs):
    // the buffer information shows its [LoadDlg], the editor writes its [CommonParameterSet].
    TMainEdit(DataBufferStore& buffer, std::filesystem::path settingsIni, QWidget* parent = nullptr);
    ~TMainEdit() override;

    DumpEditModel Model;    // the block held, the view position, the store
    DumpEditTyping Typing;  // EditTextCount, SkipNextEditText, ViewEdited

    // What the program attaches (Model.CurrentLayout too); unset ones do nothing.
    std::function<uint64_t()> ProcessBlocks;  // the main window's "Process Blocks"
    std::function<void()> RunLoadDialog;      // the load dialog and the file load
    // The buffer tools' dialogs, each shown modally and run; the editor settles its typed values first
    // and shows its block again from the image afterwards.
    std::function<void()> RunSaveDialog;
    std::function<void()> RunGetSumDialog;
    std::function<void()> RunFillDialog;
    std::function<void()> RunBlockDialog;
    std::function<void()> OnClosed;  // the editor was closed: the Edit page gives way

    // ---- used by the main window and the tools ----
    int RefreshDumpView();  // every cell of both views from the buffer; 1
    // The editor is shown: its block again from the image (unless typed values wait for the store),
    // the block controls and scroll bars set, every cell drawn.
    void PaintDC();
    // Asks whether to store typed values (only when there are any): OK stores the held block, Cancel
    // shows it again as the image holds it. False when the store failed; the values then stay, and
    // `failed` has run before the message said why.
    bool StoreBufferBlock(const std::function<void()>& failed = {});
    // The buffer was resized or filled by someone else (chip selection, spare switch).
    void BufferReplaced();
    // The checksum tool's result: "Check Sum : <sum>H" and "Range :<start>~<end>".
    void ShowCheckSum(const std::string& checkSumText, const std::string& rangeText);
    void ShowBufferRange(const QString& start, const QString& end, const QString& size);

    // ---- the "Action" menu ----
    void LoadFileClick();
    void SaveFileClick();
    void GetSumClick();
    void FillDataClick();
    void BlockClick();
    void ResizeClick() {}      // no action
    void SearchClick() {}      // no action
    void SearchNextClick() {}  // no action

    // ---- block navigation ----
    // Shows the block the number names. Digits the operator types while values wait for the store are
    // held until the number is committed (BlockNumberEditCommit), so the store question never takes the
    // rest of the number.
    void BlockNumberEditChange();
    // Enter in the field, or leaving it for another control: the typed number is complete.
    void BlockNumberEditCommit();
    void FrontBlockButtonClick();
    void NextBlockButtonClick();

    // ---- view handlers ----
    void SyncGridSelection(DumpGrid grid, int column, int row);
    void UpdateTwinCell(DumpGrid grid, int row);
    void Edit8BitScrollBarScroll(int position);
    void Edit16BitScrollBarScroll(int position);
    void MainEditPageChange();
    void Edit8BitSheetEnter() { RefreshDumpView(); }
    void Edit16BitSheetEnter() { RefreshDumpView(); }
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();

    // The grids' handlers, by grid: a cell editor's text changed, focus in and out, mouse, wheel.
    void SetEditText(DumpGrid grid, int column, int row, const QString& text);
    void GridEnter(DumpGrid grid);
    void GridExit(DumpGrid grid);
    void GridMouseDown(DumpGrid grid, int column, int row) { SyncGridSelection(grid, column, row); }
    void GridMouseWheel(DumpGrid grid, bool down);
    void AddressGB8bitSetEditText(int c, int r, const QString& t) { SetEditText(DumpGrid::AddressGB8bit, c, r, t); }
    void HexCodeSG8bitSetEditText(int c, int r, const QString& t) { SetEditText(DumpGrid::HexCodeSG8bit, c, r, t); }
    void ASCIICode8bitSGSetEditText(int c, int r, const QString& t) { SetEditText(DumpGrid::ASCIICode8bitSG, c, r, t); }
    void AddressSG16BitSetEditText(int c, int r, const QString& t) { SetEditText(DumpGrid::AddressSG16Bit, c, r, t); }
    void HexCodeSG16BitSetEditText(int c, int r, const QString& t) { SetEditText(DumpGrid::HexCodeSG16Bit, c, r, t); }
    void ASCIICode16BisSGSetEditText(int c, int r, const QString& t) {
        SetEditText(DumpGrid::ASCIICode16BisSG, c, r, t);
    }

    DumpGridView* Grid(DumpGrid grid) const;

    // ---- components, named as the designer named them ----
    QWidget* DC_Panel = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* BlockNumberEdit = nullptr;
    QPushButton *FrontBlockButton = nullptr, *NextBlockButton = nullptr;
    QTabWidget* MainEditPage = nullptr;
    QWidget *Edit8BitSheet = nullptr, *Edit16BitSheet = nullptr, *BufInfSheet = nullptr;
    DumpGridView *AddressGB8bit = nullptr, *HexCodeSG8bit = nullptr, *ASCIICode8bitSG = nullptr;
    DumpGridView *AddressSG16Bit = nullptr, *HexCodeSG16Bit = nullptr, *ASCIICode16BisSG = nullptr;
    QScrollBar *Edit8BitScrollBar = nullptr, *Edit16BitScrollBar = nullptr;
    QLabel *LastLoadFileNameLabel = nullptr, *FileFormatLabel = nullptr, *StartAddLabel = nullptr,
           *EndAddressLabel = nullptr, *BufSizeLabel = nullptr, *CheckSumLabel = nullptr, *SumSaddLabel = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction *LoadFile = nullptr, *SaveFile = nullptr, *GetSum = nullptr, *FillData = nullptr, *Block = nullptr,
            *Resize = nullptr, *Search = nullptr, *SearchNext = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateComponents();  // the window layout
    void BindGrids();
    void FormCreate();
    void ApplyCellEdit(DumpGridView* grid, int column, int row, QLineEdit* editor, const DumpCellEdit& edit);
    // Settles typed values, runs a tool, then shows the block again as the image now holds it.
    void RunTool(const std::function<void()>& tool);
    void SetBlockNumber(uint64_t block);  // the edit's text without loading anything
    void SetScrollBars();
    void EnableBlockControls(bool enabled);
    void WriteCommonDataSelect();
    void ReportFailure(const IoResult& result);

    std::filesystem::path settingsIni_;
    bool settingNumber_ = false;  // the block number is being put back: its change loads nothing
};
