#pragma once
// The block tool's Copy, Move and Swap of a range of the chip image. Copy and Move give memmove's
// result whatever the overlap; a Move fills the source bytes that lie outside the destination. All
// that could refuse the work (overlapping Swap ranges, the chip's extent, the chunk-file limit, the
// free disk space) is checked before the first write, so the image is never left half done by it.
#include <cstdint>

#include "buffer/chunk_series.h"
#include "buffer/progress.h"
#include "buffer/tool_range.h"

// The tool's Action list, by its indices.
enum class BlockAction : int { Copy = 0, Move = 1, Swap = 2 };

struct BlockRequest {
    BlockAction action = BlockAction::Copy;
    ToolRange source;          // S..E
    uint64_t dest = 0;         // D; the destination ends at D + E - S
    uint8_t moveFill = 0xFF;   // what Move leaves in the source
    uint64_t chipBytes = 0;    // the chip's image, 0 unknown

    ToolRange Destination() const { return {dest, dest + (source.end - source.start)}; }
};

bool RangesOverlap(const ToolRange& a, const ToolRange& b);

// "Range Error!!" for Swap ranges that overlap; the other refusals name what is wrong. The progress
// window shows "Block Process", two steps per block for Copy and Move and four for Swap.
IoResult BlockProcess(ChunkSeries& image, const BlockRequest& request, Progress& progress = NoProgress(),
                      const FreeSpaceQuery& freeSpace = DiskFreeSpace);
