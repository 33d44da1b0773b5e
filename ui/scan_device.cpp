#include "ui/scan_device.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <algorithm>

#include "buffer/geometry.h"
#include "operations/engine_texts.h"
#include "platform/message_box.h"
#include "ui/insert_test.h"
#include "ui/modal.h"

namespace {

constexpr std::uint32_t kBlocksPerRequest = 8192;
constexpr std::uint32_t kEntryBytes = 2;  // per block: the mark of page 0 and of page 1
constexpr std::uint64_t kAddressLimit = 1ull << 32;  // the parameter block carries 32-bit byte addresses

// Marks the window busy for a scope and restores what it was (Start runs the scan inside its own scope).
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = old_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

const QColor kChangedCount(0xFF, 0x00, 0x00);
const QColor kSameCount(0x80, 0x80, 0x80);

}  // namespace

std::vector<ScanChunk> PlanScanChunks(std::uint32_t blockCount) {
    std::vector<ScanChunk> chunks;
    if (blockCount == 0) return chunks;
    const std::uint32_t count = std::max<std::uint32_t>(1, blockCount / kBlocksPerRequest);
    const std::uint32_t size = blockCount / count;
    for (std::uint32_t c = 0; c < count; ++c) {
        // The last request takes what the even split leaves over.
        const std::uint32_t blocks = c + 1 == count ? blockCount - c * size : size;
        chunks.push_back({c * size, blocks});
    }
    return chunks;
}

bool BlockIsValid(std::uint8_t mark, std::uint32_t spareSetupMode, std::uint32_t spareCheckValue) {
    return spareSetupMode == 0 || mark == spareCheckValue;
}

TScanDeviceForm::TScanDeviceForm(ScanDeviceServices services, QWidget* parent)
    : QDialog(parent), s_(std::move(services)) {
    BuildLayout();
    connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
    connect(SearchButton, &QPushButton::clicked, this, [this] { SearchButtonClick(); });
    connect(ExitButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });
    connect(DeviceScrollBar, &QScrollBar::valueChanged, this, [this] { DeviceScrollBarChange(); });
    connect(BlockStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { BlockStringGridSelectCell(column, row); });
}

int TScanDeviceForm::check_1Click() {
    s_.view->SetVisible("check_n", false);
    s_.view->SetVisible("check_h", false);
    InitScanGridHeader();
    InitScanGridAddresses();
    scanned_ = false;
    ShowModal(*this);
    // Left without a scan (EXIT, Escape, the close box): the Check has ended without passing, and its
    // working picture must not stay up until the next chip selection.
    if (!scanned_) ShowCheckFailed();
    return scanned_ ? 1 : 0;
}

void TScanDeviceForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TScanDeviceForm::FormShow() {
    scanned_ = false;
    StartButton->setEnabled(true);
    SearchButton->setEnabled(true);
    ExitButton->setEnabled(true);
}

void TScanDeviceForm::done(int result) {
    // The scan runs inside this window: it cannot be closed under it.
    if (!busy_) QDialog::done(result);
}

void TScanDeviceForm::InitScanGridHeader() {
    for (int column = 0; column < kColumns; ++column) {
        BlockStringGrid->item(0, column)->setText(QString::asprintf("%02X", column));
    }
    SetPosition(0);
}

void TScanDeviceForm::InitScanGridAddresses() {
    blockCount_ = std::uint32_t(std::clamp<std::int64_t>(ReadChipInt(s_.chip->IcFileName, "BlockCount"), 0, UINT32_MAX));
    // The last position shows the last rows, a partly filled one included.
    const std::int64_t rows = (std::int64_t(blockCount_) + kColumns - 1) / kColumns;
    DeviceScrollBar->setMaximum(int(std::max<std::int64_t>(0, rows - kRows)));
    DrawPage();
}

QString TScanDeviceForm::Cell(int column, int row) const {
    const QTableWidgetItem* item = BlockStringGrid->item(row, column);
    return item ? item->text() : QString();
}

QString TScanDeviceForm::AddressCell(int row) const {
    const QTableWidgetItem* item = AddressStringGrid->item(row, 0);
    return item ? item->text() : QString();
}

QString TScanDeviceForm::MarkOf(std::uint32_t block) const {
    const std::size_t entry = std::size_t(block) * kEntryBytes;
    if (block >= blockCount_ || entry >= table_.size()) return {};
    return BlockIsValid(table_[entry], s_.state->SpareSetupMode, s_.state->SpareCheckValue) ? "O" : "X";
}

void TScanDeviceForm::DrawPage() {
    const int position = DeviceScrollBar->value();
    for (int r = 0; r < kRows; ++r) {
        AddressStringGrid->item(r + 1, 0)->setText(QString::asprintf("%07X", unsigned(position + r) * kColumns));
    }
    for (int i = 0; i < kPageBlocks; ++i) {
        const auto block = std::uint32_t(position) * kColumns + std::uint32_t(i);
        BlockStringGrid->item(i / kColumns + 1, i % kColumns)->setText(MarkOf(block));
    }
}

void TScanDeviceForm::DeviceScrollBarChange() { DrawPage(); }

void TScanDeviceForm::SetPosition(int position) {
    // Setting the bar runs its handler (which redraws) unless the position stays where it is.
    const int wanted = std::clamp(position, 0, DeviceScrollBar->maximum());
    if (DeviceScrollBar->value() == wanted) {
        DrawPage();
    } else {
        DeviceScrollBar->setValue(wanted);
    }
}

int TScanDeviceForm::PageOf(std::uint32_t block) const {
    return std::min(int(block / kPageBlocks) * kRows, DeviceScrollBar->maximum());
}

void TScanDeviceForm::ShowPictures(std::initializer_list<const char*> hide, std::initializer_list<const char*> show) {
    for (const char* name : hide) s_.view->SetVisible(name, false);
    for (const char* name : show) s_.view->SetVisible(name, true);
}

void TScanDeviceForm::StartButtonClick() {
    // A click that reaches the window while it repaints during a scan starts nothing.
    if (busy_) return;
    bool cancelled = false;
    {
        const BusyScope busy(busy_);
        cancelled = !StartScan();
    }
    if (cancelled) done(0);
}

bool TScanDeviceForm::StartScan() {
    ReloadChipForStep(*s_.chip, *s_.state, [this] { ShowCheckFailed(); });
    // A scan that never began (no programmer, a refused set-up, the gate cancelled) is a failed Check,
    // whatever the step's refresh put up before it.
    if (!s_.link->PrepareProgrammer("check")) {
        ShowCheckFailed();
        return true;
    }
    if (ReadChipInt(s_.chip->IcFileName, "PINSCAN_STATUS") == 0) {
        for (;;) {
            const int contact = s_.engines->CheckPinContact(1, "check");
            if (contact == int(PinContactCode::Contact)) break;
            // A dead link has shown its message once; asking again would only repeat it.
            if (contact == int(PinContactCode::LinkFailure)) {
                ShowCheckFailed();
                return true;
            }
            if (s_.insertTest->isVisible()) s_.insertTest->hide();
            if (s_.insertTest->IgnoreChosen) break;
            if (s_.insertTest->CancelChosen) {
                ShowCheckFailed();
                return false;
            }
        }
    }
    ScanInvalidBlocks();
    return true;
}

void TScanDeviceForm::ShowCheckFailed() { ShowStepFailed(*s_.view, "check"); }

void TScanDeviceForm::ScanFailed() {
    ShowCheckFailed();
    StartButton->setEnabled(false);
    SearchButton->setEnabled(false);
    ExitButton->setEnabled(true);
}

bool TScanDeviceForm::ScanChunkFrom(const ScanChunk& chunk, std::uint64_t blockBytes, const ChipFacts& facts,
                                    std::vector<std::uint8_t>& table) {
    DeviceParamBlock& params = s_.chip->DeviceParamBlock;
    const MainWindowState& state = *s_.state;
    const std::uint64_t address = std::uint64_t(chunk.firstBlock) * blockBytes;
    SetParam16(params, param::BlockTestPos, state.SpareCheckPos);
    SetParam16(params, param::BlockTestFlag, state.SpareSetupMode);
    SetParam16(params, param::BlockTestValue, state.SpareCheckValue);
    StoreVoltages(params, facts.read);
    SetParam16(params, param::BlockAddressHi, std::uint32_t(address >> 16));
    SetParam16(params, param::BlockAddressLow, std::uint32_t(address));
    SetParam16(params, param::BlockCount, chunk.blocks);
    if (!s_.link->SendChipParameters("check")) return false;
    if (!s_.engines->CheckChipId(1, "check")) return false;
    const std::uint32_t bytes = chunk.blocks * kEntryBytes;
    if (!s_.link->Request(ReqRunRoutine, DriverAddress, OpBlockScan)) return false;
    if (!s_.link->Request(ReqReadWindow, DataWindow, std::uint16_t(bytes))) return false;
    return s_.link->BulkRead(table.data() + std::size_t(chunk.firstBlock) * kEntryBytes, bytes);
}

bool TScanDeviceForm::ScanInvalidBlocks() {
    const BusyScope busy(busy_);
    if (!s_.link->PrepareProgrammer("check") || !s_.link->SendDriverImage("check")) {
        ShowCheckFailed();
        return false;
    }
    ExitButton->setEnabled(false);
    SetPosition(0);
    s_.view->SetVisible("check_h", false);

    const ChipFacts facts = ReadChipFacts(*s_.chip);
    const auto blockCount = std::uint32_t(std::clamp<std::int64_t>(facts.keys.BlockCount, 0, UINT32_MAX));
    // The one block geometry of the chip (bus width included), as the block engine addresses blocks.
    const std::uint64_t blockBytes = GeometryForChip(*s_.chip, *s_.state, false).DataBytes();
    const std::vector<ScanChunk> chunks = PlanScanChunks(blockCount);
    if (!chunks.empty() && std::uint64_t(chunks.back().firstBlock) * blockBytes >= kAddressLimit) {
        ScanFailed();  // FAIL before the message, never the PASS the refresh put up
        ShowMessage(text::kAddressTooLarge);
        return false;
    }
    ShowPictures({"check_n", "check_h", "Pass"}, {"check_w", "Wait"});

    // A failed scan keeps the table, the grid and the counts of the last good one.
    std::vector<std::uint8_t> table(std::size_t(blockCount) * kEntryBytes, 0);
    bool ok = true;
    for (const ScanChunk& chunk : chunks) {
        ok = ScanChunkFrom(chunk, blockBytes, facts, table);
        s_.view->Repaint();
        if (!ok) break;
    }
    if (!ok) {
        ScanFailed();
        return false;
    }
    table_ = std::move(table);
    blockCount_ = blockCount;

    std::uint32_t invalid = 0;
    for (std::uint32_t b = 0; b < blockCount; ++b) {
        if (!BlockIsValid(table_[std::size_t(b) * kEntryBytes], s_.state->SpareSetupMode, s_.state->SpareCheckValue)) {
            ++invalid;
        }
    }
    // The grid ends on its last page, as paging through the whole chip would leave it.
    SetPosition(DeviceScrollBar->maximum());
    ShowPictures({"check_n", "check_h", "check_w"}, {"check_p", "Pass"});

    SetCount("BadBlockEdit", std::to_string(invalid));
    SetCount("ValidBlockEdit", std::to_string(blockCount - invalid));
    TotalEdit->setText(QString::fromStdString(s_.EditText("TotalBlockEdit")));
    InvalidEdit->setText(QString::fromStdString(s_.EditText("BadBlockEdit")));
    ValidEdit->setText(QString::fromStdString(s_.EditText("ValidBlockEdit")));
    for (QLineEdit* edit : {InvalidEdit, ValidEdit}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, kChangedCount);
        edit->setPalette(palette);
    }
    ExitButton->setEnabled(true);
    scanned_ = true;
    return true;
}

void TScanDeviceForm::SetCount(std::string_view edit, const std::string& text) {
    // Red tells the operator the count changed since the last scan; grey that it did not.
    const QColor colour = s_.EditText(edit) != text ? kChangedCount : kSameCount;
    s_.SetEditText(edit, text, colour);
}

void TScanDeviceForm::SearchButtonClick() {
    // Blocks past the chip the grid was drawn for have no cell to read.
    const std::int64_t total = std::min<std::int64_t>(LeadingDecimal(TotalEdit->text().toStdString()), blockCount_);
    if (DeviceScrollBar->value() == DeviceScrollBar->maximum()) SetPosition(0);
    if (SearchCursor >= 2 * total) {
        SearchCursor = 0;
        SetPosition(0);
        SelectCell(0, 1);
    }
    while (SearchCursor < 2 * total) {
        const auto block = std::uint32_t(SearchCursor / 2);
        // Page along with the search, and read the cell as the grid shows it.
        if (PageOf(block) != DeviceScrollBar->value()) SetPosition(PageOf(block));
        const int row = int(block / kColumns) - DeviceScrollBar->value() + 1;
        const int column = int(block % kColumns);
        SearchCursor += 2;
        if (Cell(column, row) == "X") {
            SelectCell(column, row);
            return;
        }
    }
    // Past the last invalid block the grid rests on its last page.
    SetPosition(DeviceScrollBar->maximum());
}

void TScanDeviceForm::SelectCell(int column, int row) {
    BlockStringGrid->setCurrentCell(row, column);
    BlockStringGridSelectCell(column, row);
}

void TScanDeviceForm::BlockStringGridSelectCell(int column, int row) {
    if (row < 1 || column < 0) return;
    bool ok = false;
    const qulonglong first = AddressCell(row).toULongLong(&ok, 16);
    const qulonglong offset = Cell(column, 0).toULongLong(nullptr, 16);
    if (ok) BlockStringGrid->setToolTip(QString::number(first + offset + 1));
}

void TScanDeviceForm::ExitButtonClick() { done(scanned_ ? 1 : 0); }
