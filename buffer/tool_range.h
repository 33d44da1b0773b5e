#pragma once
// What the buffer tools (save, block, fill, checksum) check of their ranges before they touch a file:
// the chip's extent, the chunk-file limit and the room the disk has for what the image grows by.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "buffer/chunk_series.h"
#include "buffer/geometry.h"

// An inclusive range of image addresses, end >= start.
struct ToolRange {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t Length() const { return end - start + 1; }
};

// Refuses a range that ends past the chip's image (chipBytes 0: no chip size known, nothing refused)
// or past the last chunk file the layout allows.
IoResult CheckToolRange(const ChunkSeries& image, const ToolRange& range, uint64_t chipBytes);

// Free bytes of the file system that holds a folder; nothing when it cannot be asked.
using FreeSpaceQuery = std::function<std::optional<uint64_t>(const std::filesystem::path&)>;
std::optional<uint64_t> DiskFreeSpace(const std::filesystem::path& folder);

// How many bytes the series' files grow by when the ranges are written (a file shorter than a write is
// padded up to it, a missing one is created).
uint64_t GrowthOfWrites(const ChunkSeries& image, std::span<const ToolRange> writes);
// Refuses, before anything is written, writes the disk has no room for.
IoResult CheckRoomForWrites(const ChunkSeries& image, std::span<const ToolRange> writes,
                            const FreeSpaceQuery& freeSpace = DiskFreeSpace);
