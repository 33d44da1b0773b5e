#include "buffer/tool_range.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "buffer/input_filters.h"
#include "chiplib/chip_record.h"
#include "chiplib/main_window_state.h"
#include "chiplib/param_block.h"

namespace {

// Room left for the file system's own bookkeeping of each file a write grows.
constexpr uint64_t kSlackPerFile = 64u << 10;

uint64_t FileSize(const std::filesystem::path& path) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace

uint64_t ChipImageBytes(const ChipRecord& chip, const MainWindowState& state, const ChipGeometry& geometry) {
    const DeviceParamBlock& block = chip.DeviceParamBlock;
    const uint64_t wordBytes = state.BytesPerWord == 0 ? 1 : state.BytesPerWord;
    const int32_t blocks = ReadChipInt(chip.IcFileName, "BlockCount");
    uint64_t main = 0;
    if (blocks > 0 && geometry.HasPageGeometry()) {
        main = static_cast<uint64_t>(blocks) * geometry.BlockBytes();
    } else {
        const uint64_t maxWord =
            uint64_t{GetParam16(block, param::max_address_Mid)} << 16 | GetParam16(block, param::max_address_Low);
        if (maxWord != 0) main = (maxWord + 1) * wordBytes;
    }
    const uint64_t extWord =
        uint64_t{GetParam16(block, param::ext_address_Hi)} << 16 | GetParam16(block, param::ext_address_Low);
    const uint64_t extra = extWord != 0 ? (extWord + 1) * wordBytes : 0;
    return main == 0 ? 0 : main + extra;
}

IoResult CheckToolRange(const ChunkSeries& image, const ToolRange& range, uint64_t chipBytes) {
    if (chipBytes != 0 && range.end >= chipBytes)
        return IoResult::Fail("The range ends at " + IntToHex10(range.end) + ", past the chip's last address " +
                              IntToHex10(chipBytes - 1) + " !");
    return image.CheckRange(range.start, range.Length());
}

std::optional<uint64_t> DiskFreeSpace(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto info = std::filesystem::space(folder, ec);
    if (ec) return std::nullopt;
    return info.available;
}

uint64_t GrowthOfWrites(const ChunkSeries& image, std::span<const ToolRange> writes) {
    const uint64_t capacity = image.Layout().FileBytes();
    std::map<uint64_t, uint64_t> reach;  // file -> one past the last byte the writes put there
    for (const ToolRange& w : writes) {
        for (uint64_t file = w.start / capacity; file <= w.end / capacity; ++file) {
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
    if (growth == 0) return {};
    const auto folder = image.FilePath(0).parent_path();
    const std::optional<uint64_t> room = freeSpace(folder);
    if (room && *room < growth)
        return IoResult::Fail("Not enough disk space in " + folder.string() + " : the image needs " +
                              std::to_string(growth) + " more bytes, " + std::to_string(*room) + " are free !");
    return {};
}
