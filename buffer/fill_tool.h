#pragma once
// The fill tool's patterns written over a range of the chip image. Only the range is rewritten; when
// the layout carries spare bytes, the spare of every page the range touches is built anew from the
// page's data (0xFF with the ECC and the invalid-block mark), so data and ECC stay in step.
#include <cstdint>
#include <functional>
#include <span>

#include "buffer/chunk_series.h"
#include "buffer/geometry.h"
#include "buffer/progress.h"
#include "buffer/tool_range.h"

// The pattern list of the fill tool by its indices, then the two user values.
enum class FillPattern : int {
    AllBit1 = 0,
    AllBit0 = 1,
    Random = 2,
    SequentialByte = 3,
    SequentialWord = 4,
    UserByte = 5,
    UserWord = 6,
};

struct FillRequest {
    FillPattern pattern = FillPattern::AllBit1;
    uint16_t userValue = 0xFF;  // the byte, or the word stored low byte first
    ToolRange range;
    uint64_t seed = 0;          // of the random pattern
    uint64_t chipBytes = 0;     // the chip's image, 0 unknown
};

// Writes the spare bytes of one page from its data; the spare arrives filled with 0xFF.
using PageSpareBuilder = std::function<void(std::span<const uint8_t> pageData, std::span<uint8_t> spare)>;

// The pattern's byte at data offset i of a block (data bytes counted from the block's start, spare bytes
// not counted; every block starts again at 0). Random patterns have no fixed byte.
uint8_t PatternByte(FillPattern pattern, uint16_t userValue, uint64_t i);

// Refuses, before anything is written, a range beyond the chip or the chunk-file limit and writes the
// disk has no room for. The progress window shows "Fill Data...", one step per block.
IoResult FillData(ChunkSeries& image, const ChipGeometry& geometry, const FillRequest& request,
                  const PageSpareBuilder& buildSpare, Progress& progress = NoProgress(),
                  const FreeSpaceQuery& freeSpace = DiskFreeSpace);
