/*
 * Sums a range through the image's own Sum, under a progress scope that counts blocks.
 */
#include "buffer/sum_tool.h"

IoResult GetRangeSum(const ChunkSeries& image, const ToolRange& range, uint64_t& sum, Progress& progress) {
    const uint64_t blockBytes = image.Layout().blockBytes;
    // The step count rounds up: 5000 bytes in 4096-byte blocks make 2 steps.
    const ProgressScope scope(progress, "Get Sum...", (range.Length() + blockBytes - 1) / blockBytes);
    return image.Sum(range.start, range.Length(), sum, progress);
}
