#pragma once
// The working copy of chip data in memory: one block of the image (the one the editor shows), or the
// whole chip while a 64K-unit engine uses it. The image itself lives in the chunk files.
#include <cstdint>
#include <span>
#include <vector>

#include "buffer/geometry.h"

class DataBufferStore {
public:
    static constexpr uint32_t kInitialSize = 0x2000;
    static constexpr uint32_t kViewSegmentBytes = 0x7FFF0;  // 32767 rows of 16 bytes
    static constexpr uint32_t kBytesPerRow = 16;

    DataBufferStore();

    uint32_t GetBufferSize() const { return static_cast<uint32_t>(bytes_.size()); }
    std::span<uint8_t> Bytes() { return bytes_; }
    std::span<const uint8_t> Bytes() const { return bytes_; }

    // The grown part is zero; the view returns to the top. False (size unchanged) when memory ran out.
    bool ResizeBuffer(uint64_t size);
    // The first BlockBytes bytes, never past the buffer's end.
    void FillBlockBuffer(uint8_t value, const ChipGeometry& geometry);
    // One block of 0xFF.
    bool SizeBufferForChip(const ChipGeometry& geometry);

    // Typed values of the views; row 0 is the header row and writes nothing. False when the cell lies
    // outside the buffer.
    bool WriteViewByte(uint32_t column, uint32_t row, uint8_t value);
    bool WriteViewWord(uint32_t column, uint32_t row, uint8_t low, uint8_t high);

    uint32_t ViewTopRow = 0;
    uint32_t ViewSegment = 0;
    uint32_t GetSumValue() const { return SumValue; }
    uint32_t SumValue = 0;  // written by ComputeCheckSum

private:
    bool Put(uint64_t offset, uint8_t value);
    std::vector<uint8_t> bytes_;
};

// The chip size for the views: always 1, size = IcSizeBytes (may be 0).
struct ChipRecord;
int GetIcSize(const ChipRecord& chip, uint32_t& size);
