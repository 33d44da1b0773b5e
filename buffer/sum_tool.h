#pragma once
// The checksum tool's sum: the bytes of a range of the chip image in file order (data and spare), only
// the range read, missing data counting 0xFF.
#include <cstdint>

#include "buffer/chunk_series.h"
#include "buffer/progress.h"
#include "buffer/tool_range.h"

// The progress window shows "Get Sum...", one step per block of the range. A chunk file that exists
// but cannot be read ends the sum with its message.
IoResult GetRangeSum(const ChunkSeries& image, const ToolRange& range, uint64_t& sum, Progress& progress = NoProgress());
