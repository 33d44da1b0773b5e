// The dump editor's behaviour: typed cells, jumps, scrolling and the wheel, the block controls, the
// pages, the menu commands and closing.
#include "ui/dump_edit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <array>
#include <climits>

#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/dump_grid.h"

namespace {

// The last row a grid shows, as an int so it can be compared with a view's row. GridMouseWheel
// scrolls the buffer instead of moving the selection once the row reaches it.
constexpr int kLastRow = static_cast<int>(DumpEditModel::kRows);
// Only this many leading characters of a cell editor's text reach the typing logic in SetEditText.
constexpr int kReadChars = 9;

// Maps the format index stored under [LoadDlg] to its caption. Indices 0 to 7 pick from the table,
// for example 4 gives "Intel HEX". Any other value, such as -1 or 8, gives "None".
const char* FormatName(int32_t format) {
    static constexpr const char* kNames[] = {"Auto Detect", "MS-DOS fn.exe", "MS-DOS fn.com", "Binary / Machine Code",
                                             "Intel HEX",   "Motorola HEX",  "Tektlonix HEX",  "POF"};
    return format >= 0 && format < 8 ? kNames[format] : "None";
}

// The view comes from the typing logic, so all three grids of a page answer the same way.
bool IsEightBit(DumpGrid grid) { return DumpEditTyping::ViewOf(grid) == DumpView::Bits8; }

}  // namespace

// Model is declared before Typing, so Typing is built on an already constructed Model.
// CreateComponents must run before BindGrids, and BindGrids before FormCreate, because both
// dereference the grids and scroll bars it creates.
TMainEdit::TMainEdit(DataBufferStore& buffer, std::filesystem::path settingsIni, QWidget* parent)
    : QWidget(parent), Model(buffer), Typing(Model), settingsIni_(std::move(settingsIni)) {
    CreateComponents();
    BindGrids();
    FormCreate();
}

TMainEdit::~TMainEdit() = default;

void TMainEdit::FormCreate() {
    // Resets the typing counters so the first cell edit starts from a clean state. The scroll bars
    // are then set from the model, and the profile value is written once at creation.
    Typing.EditTextCount = 0;
    Typing.SkipNextEditText = 0;
    SetScrollBars();
    FormActivate();
}

// Resolves a grid id to its view. A value outside the six enumerators falls through to nullptr.
DumpGridView* TMainEdit::Grid(DumpGrid grid) const {
    switch (grid) {
    case DumpGrid::AddressGB8bit: return AddressGB8bit;
    case DumpGrid::HexCodeSG8bit: return HexCodeSG8bit;
    case DumpGrid::ASCIICode8bitSG: return ASCIICode8bitSG;
    case DumpGrid::AddressSG16Bit: return AddressSG16Bit;
    case DumpGrid::HexCodeSG16Bit: return HexCodeSG16Bit;
    case DumpGrid::ASCIICode16BisSG: return ASCIICode16BisSG;
    }
    return nullptr;
}

void TMainEdit::BindGrids() {
    // Each callback captures the grid id, so the shared handlers know which of the six grids
    // fired.
    for (DumpGridView* view : {AddressGB8bit, HexCodeSG8bit, ASCIICode8bitSG, AddressSG16Bit, HexCodeSG16Bit,
                               ASCIICode16BisSG}) {
        const DumpGrid grid = view->Grid();
        view->OnEditText = [this, grid](int column, int row, QLineEdit* editor) {
            SetEditText(grid, column, row, editor->text());
        };
        // The editor reads the text of the focused window, which is still the grid while its cell editor opens.
        view->OnEditorOpened = [this, view, grid](int column, int row) {
            const DumpCell cell{static_cast<uint32_t>(column), static_cast<uint32_t>(row)};
            ApplyCellEdit(view, column, row, view->CellEditor(), Typing.EditorOpened(grid, cell));
        };
        view->OnMouseDown = [this, grid](int column, int row) { GridMouseDown(grid, column, row); };
        view->OnMouseWheel = [this, grid](bool down) { GridMouseWheel(grid, down); };
    }
    // A grid's cell editor is part of the grid: only focus moving out of both is an exit.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // A view counts as focused when it or one of its children, such as its cell editor, has
        // the focus. Enter and exit are reported only on a change, so moving from a grid into its
        // own editor triggers neither.
        for (DumpGridView* view : {AddressGB8bit, HexCodeSG8bit, ASCIICode8bitSG, AddressSG16Bit, HexCodeSG16Bit,
                                   ASCIICode16BisSG}) {
            const bool was = old && (old == view || view->isAncestorOf(old));
            const bool is = now && (now == view || view->isAncestorOf(now));
            if (was && !is) GridExit(view->Grid());
            if (!was && is) GridEnter(view->Grid());
        }
    });
}

// ---- cells ----

int TMainEdit::RefreshDumpView() {
    // Every grid of both pages is redrawn, the hidden page included, so switching pages never
    // shows stale cells. The result is always 1.
    for (DumpGridView* view : {AddressGB8bit, HexCodeSG8bit, ASCIICode8bitSG, AddressSG16Bit, HexCodeSG16Bit,
                               ASCIICode16BisSG})
        view->Cells()->Refresh();
    return 1;
}

// The edit is decided by Typing from the cell and the converted text; applying it to the widgets
// is left to ApplyCellEdit.
void TMainEdit::SetEditText(DumpGrid grid, int column, int row, const QString& text) {
    DumpGridView* view = Grid(grid);
    const DumpCellEdit edit = Typing.SetEditText(grid, {static_cast<uint32_t>(column), static_cast<uint32_t>(row)},
                                                 text.left(kReadChars).toStdU32String());
    ApplyCellEdit(view, column, row, view->CellEditor(), edit);
}

// A jump has moved the top row, so the scroll bars and every cell are redone. A plain store
// changes a single byte, so only its row is redrawn. The editor is written only when one exists
// and Typing supplied text. The selection sync and the move to the next cell run after the redraw.
void TMainEdit::ApplyCellEdit(DumpGridView* view, int column, int row, QLineEdit* editor, const DumpCellEdit& edit) {
    if (edit.editorText && editor) editor->setText(QString::fromStdU32String(*edit.editorText));
    if (edit.jumped) {
        SetScrollBars();
        RefreshDumpView();
    } else if (edit.stored) {
        UpdateTwinCell(view->Grid(), row);
    }
    if (edit.syncSelection) SyncGridSelection(view->Grid(), column, row);
    if (edit.next) view->EditAt(static_cast<int>(edit.next->column), static_cast<int>(edit.next->row));
}

// The grid argument is unused. The row is redrawn in the hex and character grids of both pages,
// while the address grids stay as they are.
void TMainEdit::UpdateTwinCell(DumpGrid, int row) {
    // Both views show the byte: its row is drawn again in the four data grids.
    for (DumpGridView* view : {HexCodeSG8bit, ASCIICode8bitSG, HexCodeSG16Bit, ASCIICode16BisSG})
        view->Cells()->RefreshRow(row);
}

// Moves the other two grids of the same page to the row. Address grids keep their own column. In
// the 16-bit page one hex column holds a word shown as two characters, so hex column 3 maps to
// character column 6, and character column 7 maps back to hex column 3.
void TMainEdit::SyncGridSelection(DumpGrid grid, int column, int row) {
    switch (grid) {
    case DumpGrid::HexCodeSG8bit:
        AddressGB8bit->MoveTo(AddressGB8bit->Col(), row);
        ASCIICode8bitSG->MoveTo(column, row);
        break;
    case DumpGrid::ASCIICode8bitSG:
        HexCodeSG8bit->MoveTo(column, row);
        AddressGB8bit->MoveTo(AddressGB8bit->Col(), row);
        break;
    case DumpGrid::AddressGB8bit:
        HexCodeSG8bit->MoveTo(HexCodeSG8bit->Col(), row);
        ASCIICode8bitSG->MoveTo(ASCIICode8bitSG->Col(), row);
        break;
    case DumpGrid::HexCodeSG16Bit:
        AddressSG16Bit->MoveTo(AddressSG16Bit->Col(), row);
        ASCIICode16BisSG->MoveTo(column * 2, row);
        break;
    case DumpGrid::ASCIICode16BisSG:
        AddressSG16Bit->MoveTo(AddressSG16Bit->Col(), row);
        HexCodeSG16Bit->MoveTo(column / 2, row);
        break;
    case DumpGrid::AddressSG16Bit:
        HexCodeSG16Bit->MoveTo(HexCodeSG16Bit->Col(), row);
        ASCIICode16BisSG->MoveTo(ASCIICode16BisSG->Col(), row);
        break;
    }
}

void TMainEdit::GridEnter(DumpGrid grid) { Typing.GridEnter(grid); }

void TMainEdit::GridExit(DumpGrid) { Typing.GridExit(); }

// ---- scrolling ----

void TMainEdit::SetScrollBars() {
    // The model's row counts are 64-bit and the bars take int, so both values are capped at
    // INT_MAX.
    const int max = static_cast<int>(std::min<uint64_t>(Model.MaxTopRow(), INT_MAX));
    for (QScrollBar* bar : {Edit8BitScrollBar, Edit16BitScrollBar}) {
        // Blocking the bar's signals keeps setValue from calling the scroll handlers, which would
        // scroll the model and call this method again. Both bars get the same value, so the two
        // pages always share one top row.
        const QSignalBlocker quiet(bar);
        bar->setRange(0, max);
        bar->setValue(static_cast<int>(std::min<uint64_t>(Model.TopRow(), INT_MAX)));
    }
}

void TMainEdit::Edit8BitScrollBarScroll(int position) {
    // A negative position is treated as row 0. Setting the bars afterwards brings the other page's
    // bar to the same row.
    Model.ScrollToRow(static_cast<uint64_t>(std::max(position, 0)));
    SetScrollBars();
    RefreshDumpView();
}

void TMainEdit::Edit16BitScrollBarScroll(int position) { Edit8BitScrollBarScroll(position); }

void TMainEdit::GridMouseWheel(DumpGrid grid, bool down) {
    const bool eight = IsEightBit(grid);
    QScrollBar* bar = eight ? Edit8BitScrollBar : Edit16BitScrollBar;
    const int row = Grid(grid)->Row();
    // At the last row going down, or at row 1 going up, the bar moves one step. Its valueChanged
    // signal scrolls the model through the scroll handler. A step outside the bar's range is
    // dropped, so at either end of the buffer the wheel does nothing.
    if (down ? row >= kLastRow : row <= 1) {
        const int position = bar->value() + (down ? 1 : -1);
        if (position >= bar->minimum() && position <= bar->maximum()) bar->setValue(position);
        return;
    }
    // Otherwise only the selection moves one row, in all three grids of the page, each keeping its
    // column.
    const int next = row + (down ? 1 : -1);
    const std::array<DumpGridView*, 3> page =
        eight ? std::array{AddressGB8bit, HexCodeSG8bit, ASCIICode8bitSG}
              : std::array{AddressSG16Bit, HexCodeSG16Bit, ASCIICode16BisSG};
    for (DumpGridView* view : page) view->MoveTo(view->Col(), next);
}

// ---- showing ----

void TMainEdit::EnableBlockControls(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{FrontBlockButton, NextBlockButton, BlockNumberEdit})
        w->setEnabled(enabled);
}

void TMainEdit::ReportFailure(const IoResult& result) {
    // Nothing is shown for a successful result.
    if (!result) ShowMessage(result.message, "ERROR", MsgIcon::Error);
}

void TMainEdit::SetBlockNumber(uint64_t block) {
    // The flag makes the textChanged signal that setText emits return at once in
    // BlockNumberEditChange, so putting a number back never loads a block.
    settingNumber_ = true;
    BlockNumberEdit->setText(QString::number(block));
    settingNumber_ = false;
}

void TMainEdit::PaintDC() {
    // The block bar is usable only on the two dump pages.
    EnableBlockControls(MainEditPage->currentWidget() != BufInfSheet);
    // Values typed and not yet stored are never overwritten by a reload.
    if (!Model.Modified()) {
        // With no block counter attached, UINT64_MAX stands for no upper limit.
        const uint64_t blocks = ProcessBlocks ? ProcessBlocks() : UINT64_MAX;
        const uint64_t block = BlockInRange(Model.HeldBlock(), blocks);
        // The field is rewritten only when the clamped block or the shown number differs from the
        // block the model holds.
        if (block != Model.HeldBlock() || BlockNumberFromText(BlockNumberEdit->text().toStdString()) != block)
            SetBlockNumber(block);
        // Reloading the block from the image discards nothing, because no typed values are pending
        // on this path.
        ReportFailure(Model.LoadBlock(block));
    } else if (BlockNumberFromText(BlockNumberEdit->text().toStdString()) != Model.HeldBlock()) {
        SetBlockNumber(Model.HeldBlock());  // a number typed and never committed: the field shows the block
    }
    SetScrollBars();
    RefreshDumpView();
}

bool TMainEdit::StoreBufferBlock(const std::function<void()>& failed) {
    // Redrawn whatever the answer: Cancel has reloaded the block from the image, and OK has stored
    // it.
    const bool settled = Model.SettlePendingEdits(failed);
    RefreshDumpView();
    return settled;
}

void TMainEdit::BufferReplaced() {
    Model.BufferReplaced();
    // A hidden editor only resets its bars and cells. PaintDC runs when it is shown again.
    if (isVisible()) {
        PaintDC();
    } else {
        SetScrollBars();
        RefreshDumpView();
    }
}

void TMainEdit::ShowCheckSum(const std::string& checkSumText, const std::string& rangeText) {
    CheckSumLabel->setText(QString::fromStdString(checkSumText));
    SumSaddLabel->setText(QString::fromStdString(rangeText));
}

void TMainEdit::ShowBufferRange(const QString& start, const QString& end, const QString& size) {
    StartAddLabel->setText(start);
    EndAddressLabel->setText(end);
    BufSizeLabel->setText(size);
}

// ---- block navigation ----

void TMainEdit::BlockNumberEditChange() {
    // Put there by SetBlockNumber, not typed.
    if (settingNumber_) return;
    // Typed digits while values wait: asking now would send the next digits to the question.
    if (Model.Modified() && BlockNumberEdit->isModified()) return;
    const uint64_t typed = BlockNumberFromText(BlockNumberEdit->text().toStdString());
    const uint64_t blocks = ProcessBlocks ? ProcessBlocks() : UINT64_MAX;
    // An out-of-range number is replaced, not clamped.
    if (BlockInRange(typed, blocks) != typed) {
        BlockNumberEdit->setText("0");  // whose change shows block 0
        return;
    }
    // What was typed in the block shown goes to that block before another one takes its place.
    if (!Model.SettlePendingEdits()) {
        // The store failed or was refused, so the held block stays and the field shows its number
        // again.
        SetBlockNumber(Model.HeldBlock());
        RefreshDumpView();
        return;
    }
    // If the load fails, the model still holds the previous block, and the field is set back to
    // that block.
    if (IoResult loaded = Model.LoadBlock(typed); !loaded) {
        ReportFailure(loaded);
        SetBlockNumber(Model.HeldBlock());
    }
    SetScrollBars();
    RefreshDumpView();
}

void TMainEdit::BlockNumberEditCommit() {
    // Nothing typed since the number was last shown, or the page was left (the field shows the held
    // block again when it comes back).
    if (!BlockNumberEdit->isModified() || !isVisible()) return;
    // Cleared first, so a later focus-out or Enter for the same text does nothing.
    BlockNumberEdit->setModified(false);
    // Typing with nothing waiting has shown each number already.
    if (Model.HoldsBlock() && BlockNumberFromText(BlockNumberEdit->text().toStdString()) == Model.HeldBlock()) return;
    // Takes the normal path, including the store question when values wait.
    BlockNumberEditChange();
}

bool TMainEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == BlockNumberEdit && event->type() == QEvent::FocusOut) {
        // Only the operator moving to another control commits; a message box or another window taking
        // the focus does not. The commit runs once the focus has moved, as it may ask the store question.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The queued call runs BlockNumberEditCommit from the event loop, after the focus change
        // has finished. The event itself always goes on to the base filter.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
            QMetaObject::invokeMethod(this, &TMainEdit::BlockNumberEditCommit, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void TMainEdit::FrontBlockButtonClick() {
    const uint64_t block = Model.HeldBlock();
    // Block 0 has no previous block.
    if (block == 0) return;
    // Pending values are settled first. A failed or refused store leaves the number as it is.
    if (Model.Modified() && !StoreBufferBlock()) return;
    // Setting the text emits textChanged, and BlockNumberEditChange loads the block from it.
    BlockNumberEdit->setText(QString::number(block - 1));
}

void TMainEdit::NextBlockButtonClick() {
    const uint64_t block = Model.HeldBlock();
    const uint64_t blocks = ProcessBlocks ? ProcessBlocks() : UINT64_MAX;
    // With zero blocks, blocks - 1 would wrap around, so that case returns first. For example,
    // with 4 blocks and block 3 held there is no next block.
    if (blocks == 0 || block >= blocks - 1) return;
    if (Model.Modified() && !StoreBufferBlock()) return;
    BlockNumberEdit->setText(QString::number(block + 1));
}

// ---- pages ----

void TMainEdit::MainEditPageChange() {
    // Both dump pages re-enable the bar and redraw. Only the information page reads the profile.
    if (MainEditPage->currentWidget() != BufInfSheet) {
        EnableBlockControls(true);
        RefreshDumpView();
        return;
    }
    EnableBlockControls(false);
    // The profile is read again each time the page is shown, so a load since the last visit is
    // reflected.
    const ProfileFile settings(settingsIni_);
    LastLoadFileNameLabel->setText(QString::fromStdString(settings.ReadString("LoadDlg", "Name", "None")));
    try {
        // StrictInt throws IntConversionError on text that is not a whole integer. A valid number
        // outside 0 to 7 shows "None".
        FileFormatLabel->setText(FormatName(StrictInt(settings.ReadString("LoadDlg", "Format", "0"))));
    } catch (const IntConversionError& error) {
        ShowMessage(error.what(), "Tolvaren", MsgIcon::Error);  // the label keeps its text
    }
}

// ---- menu commands ----

void TMainEdit::RunTool(const std::function<void()>& tool) {
    // Values that could not be stored are kept: nothing may replace them.
    if (!StoreBufferBlock()) return;
    // An unset tool is skipped, but the block is still shown again.
    if (tool) tool();
    // The block as the image now holds it; with the program folder gone there is none, as the tool has said.
    if (!OwnFolderGone()) PaintDC();
}

void TMainEdit::LoadFileClick() { RunTool(RunLoadDialog); }
void TMainEdit::SaveFileClick() { RunTool(RunSaveDialog); }
void TMainEdit::GetSumClick() { RunTool(RunGetSumDialog); }
void TMainEdit::FillDataClick() { RunTool(RunFillDialog); }
void TMainEdit::BlockClick() { RunTool(RunBlockDialog); }

// ---- activation and closing ----

void TMainEdit::WriteCommonDataSelect() { WriteProfileString(settingsIni_, "CommonParameterSet", "CommonDataSelect", "0"); }

// Runs at creation and on every show, so the value is written each time the editor appears.
void TMainEdit::FormActivate() { WriteCommonDataSelect(); }

bool TMainEdit::FormCloseQuery() {
    // Only a ViewEdited value of exactly 1 asks. Any other value closes without a question.
    if (Typing.ViewEdited != 1) return true;
    return ShowMessage("Are you sure to close file ?", "CLOSE", MsgIcon::None, MsgButtons::OkCancel) == MsgAnswer::Ok;
}

void TMainEdit::FormClose() {
    // Written before OnClosed lets the Edit page give way.
    WriteCommonDataSelect();
    if (OnClosed) OnClosed();
}

void TMainEdit::showEvent(QShowEvent* event) {
    // The base handler runs first, then the profile is written.
    QWidget::showEvent(event);
    FormActivate();
}

void TMainEdit::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the editor open when the operator chooses Cancel.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
