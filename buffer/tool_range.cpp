/*
 * Checks a tool's range before anything is written: against the chip size and the image's own
 * range check, and against the free space of the folder holding chunk file 0. GrowthOfWrites maps
 * each range onto the chunk files it touches and keeps, per file, the farthest byte written. It
 * counts what passes each file's current size, plus a fixed slack. CheckRoomForWrites compares
 * that sum with what the free-space query reports.
 */
#include "buffer/tool_range.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "buffer/input_filters.h"
#include "platform/paths.h"

namespace {

// Room left for the file system's own bookkeeping of each file a write grows.
constexpr uint64_t kSlackPerFile = 64u << 10;

uint64_t FileSize(const std::filesystem::path& path) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    // A missing or unreadable file counts as size 0, so all it would reach counts as growth.
    return ec ? 0 : size;
}

}  // namespace

IoResult CheckToolRange(const ChunkSeries& image, const ToolRange& range, uint64_t chipBytes) {
    // chipBytes - 1 is formed only when chipBytes is nonzero, so it cannot wrap.
    if (chipBytes != 0 && range.end >= chipBytes)
        return IoResult::Fail("The range ends at " + IntToHex10(range.end) + ", past the chip's last address " +
                              IntToHex10(chipBytes - 1) + " !");
    return image.CheckRange(range.start, range.Length());
}

std::optional<uint64_t> DiskFreeSpace(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto info = std::filesystem::space(folder, ec);
    // A failed query gives nothing, and CheckRoomForWrites then lets the writes pass.
    if (ec) return std::nullopt;
    return info.available;
}

uint64_t GrowthOfWrites(const ChunkSeries& image, std::span<const ToolRange> writes) {
    const uint64_t capacity = image.Layout().FileBytes();
    std::map<uint64_t, uint64_t> reach;  // file -> one past the last byte the writes put there
    for (const ToolRange& w : writes) {
        for (uint64_t file = w.start / capacity; file <= w.end / capacity; ++file) {
            // With capacity 0x1000 and range 0xFF0..0x1010, file 0 reaches 0x1000 and file 1
            // reaches 0x1011 - 0x1000 = 0x11.
            const uint64_t end = std::min(capacity, w.end + 1 - file * capacity);
            reach[file] = std::max(reach[file], end);
        }
    }
    uint64_t growth = 0;
    for (const auto& [file, end] : reach) {
        const uint64_t size = FileSize(image.FilePath(file));
        if (end > size) growth += end - size + kSlackPerFile;
    }
    return growth;
}

IoResult CheckRoomForWrites(const ChunkSeries& image, std::span<const ToolRange> writes,
                            const FreeSpaceQuery& freeSpace) {
    const uint64_t growth = GrowthOfWrites(image, writes);
    // When no file grows, the free space is not asked for at all.
    if (growth == 0) return {};
    const auto folder = image.FilePath(0).parent_path();
    const std::optional<uint64_t> room = freeSpace(folder);
    // An unknown free space is not refused.
    if (room && *room < growth)
        return IoResult::Fail("Not enough disk space in " + ShownFile(folder) + " : the image needs " +
                              std::to_string(growth) + " more bytes, " + std::to_string(*room) + " are free !");
    return {};
}
