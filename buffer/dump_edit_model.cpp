#include "buffer/dump_edit_model.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/message_box.h"

namespace {
constexpr const char* kErrorCaption = "ERROR";
}

DumpEditModel::DumpEditModel(DataBufferStore& buffer) : buffer_(buffer) {}

uint64_t DumpEditModel::Extent() const { return std::min<uint64_t>(layout_.blockBytes, buffer_.GetBufferSize()); }

IoResult DumpEditModel::LoadBlock(uint64_t block) {
    const ChunkLayout layout = CurrentLayout ? CurrentLayout() : ChunkLayout{};
    const uint64_t bytes = layout.blockBytes;
    // A number past the last file the layout allows names no place in the image (and its address would
    // wrap round).
    if (bytes == 0 || block >= layout.ImageLimit() / bytes)
        return IoResult::Fail("Block " + std::to_string(block) + " lies beyond the image !");
    std::vector<uint8_t> work;
    try {
        work.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return IoResult::Fail("Not enough memory for one block !");
    }
    // The block lands in the buffer only once it was read whole: a failed read leaves what was shown.
    if (auto r = ChunkSeries(kImagePrefix, layout).Read(block * bytes, work); !r) return r;
    if (buffer_.GetBufferSize() < bytes) {
        if (!buffer_.ResizeBuffer(bytes)) return IoResult::Fail("Not enough memory for one block !");
        top_ = 0;
    }
    std::copy(work.begin(), work.end(), buffer_.Bytes().begin());
    layout_ = layout;
    held_ = block;
    holds_ = true;
    modified_ = false;
    ScrollToRow(TopRow());  // a smaller block than before keeps the view inside it
    return {};
}

IoResult DumpEditModel::StoreBlock() {
    if (!holds_) return {};  // the buffer holds no block of the image: there is no place to store it
    ChunkSeries image(kImagePrefix, layout_);
    const auto bytes = buffer_.Bytes().first(static_cast<size_t>(Extent()));
    if (auto r = image.Write(BlockStart(), bytes); !r) return r;
    if (auto r = image.CheckWritten(); !r) return r;  // the values must be in the file the image reads
    modified_ = false;
    return {};
}

bool DumpEditModel::SettlePendingEdits(const std::function<void()>& failed) {
    if (!modified_) return true;
    if (!holds_) {
        // Nothing was loaded, so the typed values have no place in the image.
        modified_ = false;
        return true;
    }
    const bool store = ShowMessage(kStoreQuestion, kStoreCaption, MsgIcon::None, MsgButtons::OkCancel) == MsgAnswer::Ok;
    const IoResult result = store ? StoreBlock() : ReloadBlock();
    if (!result) {
        if (failed) failed();
        ShowMessage(result.message, kErrorCaption, MsgIcon::Error);
        return false;
    }
    return true;
}

void DumpEditModel::BufferReplaced() {
    holds_ = false;
    modified_ = false;
    top_ = 0;
    KeepBufferViewInStep();
}

uint64_t DumpEditModel::MaxTopRow() const {
    const uint64_t rows = (Extent() + kBytesPerRow - 1) / kBytesPerRow;
    return rows > kRows ? rows - kRows : 0;
}

void DumpEditModel::ScrollToRow(uint64_t row) {
    top_ = std::min(row, MaxTopRow()) * kBytesPerRow;
    KeepBufferViewInStep();
}

void DumpEditModel::JumpToOffset(uint64_t offset, uint32_t row) {
    const uint64_t before = uint64_t{row > 0 ? row - 1 : 0} * kBytesPerRow;
    ScrollToRow((offset > before ? offset - before : 0) / kBytesPerRow);
}

void DumpEditModel::KeepBufferViewInStep() {
    // The store's own view members name the same position, for its WriteViewByte and WriteViewWord.
    buffer_.ViewSegment = static_cast<uint32_t>(top_ / DataBufferStore::kViewSegmentBytes);
    buffer_.ViewTopRow = static_cast<uint32_t>(top_ % DataBufferStore::kViewSegmentBytes / kBytesPerRow);
}

std::optional<uint64_t> DumpEditModel::Offset(uint32_t row, uint32_t byteColumn) const {
    if (row == 0 || row > kRows || byteColumn >= kBytesPerRow) return std::nullopt;
    const uint64_t offset = top_ + uint64_t{row - 1} * kBytesPerRow + byteColumn;
    if (offset >= Extent()) return std::nullopt;
    return offset;
}

std::optional<uint8_t> DumpEditModel::Byte(uint32_t row, uint32_t byteColumn) const {
    const auto offset = Offset(row, byteColumn);
    if (!offset) return std::nullopt;
    return buffer_.Bytes()[static_cast<size_t>(*offset)];
}

bool DumpEditModel::Write(uint32_t row, uint32_t byteColumn, uint8_t value) {
    const auto offset = Offset(row, byteColumn);
    if (!offset) return false;
    buffer_.Bytes()[static_cast<size_t>(*offset)] = value;
    return true;
}

uint64_t DumpEditModel::RowAddress(uint32_t row, DumpView view) const {
    const uint64_t address = BlockStart() + top_ + uint64_t{row > 0 ? row - 1 : 0} * kBytesPerRow;
    return view == DumpView::Bits16 ? address / 2 : address;
}

std::string DumpEditModel::RowAddressText(uint32_t row, DumpView view) const {
    char text[24];
    std::snprintf(text, sizeof text, "%010" PRIX64, RowAddress(row, view));
    return text;
}

uint64_t BlockNumberFromText(std::string_view text) {
    if (text.empty()) return 0;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;  // far past any block count
        value = value * 10 + digit;
    }
    return value;
}

uint64_t BlockInRange(uint64_t block, uint64_t processBlocks) { return block < processBlocks ? block : 0; }
