/*
 * Keeps the in-memory working buffer as a byte vector, starting as 0x2000 bytes of 0xFF, that is
 * resized and filled per chip block. Typed view cells map to buffer offsets through the view
 * segment and top row. Every cell write goes through Put, which refuses offsets past the end.
 */
#include "buffer/data_buffer.h"

#include <algorithm>
#include <new>

#include "chiplib/chip_record.h"

DataBufferStore::DataBufferStore() {
    bytes_.assign(kInitialSize, 0xFF);
}

bool DataBufferStore::ResizeBuffer(uint64_t size) {
    // The view returns to the top before the resize is tried, so it does so even when memory runs
    // out.
    ViewTopRow = 0;
    ViewSegment = 0;
    try {
        bytes_.resize(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void DataBufferStore::FillBlockBuffer(uint8_t value, const ChipGeometry& geometry) {
    const uint64_t count = std::min<uint64_t>(geometry.BlockBytes(), bytes_.size());
    std::fill_n(bytes_.begin(), static_cast<size_t>(count), value);
}

bool DataBufferStore::SizeBufferForChip(const ChipGeometry& geometry) {
    if (!ResizeBuffer(geometry.BlockBytes())) return false;
    FillBlockBuffer(0xFF, geometry);
    return true;
}

bool DataBufferStore::Put(uint64_t offset, uint8_t value) {
    if (offset >= bytes_.size()) return false;
    bytes_[static_cast<size_t>(offset)] = value;
    return true;
}

namespace {
// Row 1 is the first data row. Example: segment 1, top row 2, row 3, byte 5 gives 524272 + 4*16 +
// 5 = 524341.
uint64_t CellOffset(uint32_t segment, uint32_t topRow, uint32_t row, uint32_t columnBytes) {
    return uint64_t{segment} * DataBufferStore::kViewSegmentBytes +
           (uint64_t{topRow} + row - 1) * DataBufferStore::kBytesPerRow + columnBytes;
}
}  // namespace

bool DataBufferStore::WriteViewByte(uint32_t column, uint32_t row, uint8_t value) {
    if (row == 0) return true;
    return Put(CellOffset(ViewSegment, ViewTopRow, row, column), value);
}

bool DataBufferStore::WriteViewWord(uint32_t column, uint32_t row, uint8_t low, uint8_t high) {
    if (row == 0) return true;
    const uint64_t offset = CellOffset(ViewSegment, ViewTopRow, row, column * 2);
    // Both bytes are checked before either is written, so a word at the buffer's end is left
    // untouched.
    if (offset + 1 >= bytes_.size()) return false;
    return Put(offset, low) && Put(offset + 1, high);
}

int GetIcSize(const ChipRecord& chip, uint32_t& size) {
    size = chip.IcSizeBytes;
    return 1;
}
