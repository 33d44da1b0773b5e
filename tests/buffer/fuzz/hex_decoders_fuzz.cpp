// Any text through the three free-layout decoders into a small chunk series: no crash, the decoded size
// stays within the series' limit, and the reported sum matches the bytes on disk.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "buffer/hex_image.h"

namespace {
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("tolvaren-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t fill = data[0];
    const std::span<const uint8_t> text(data + 1, size - 1);
    const ChunkLayout layout{0x1000, 4, 8};  // 128 KiB at most
    for (HexFormat format : {HexFormat::Intel, HexFormat::Motorola, HexFormat::Tektronix}) {
        ChunkSeries series(Folder(), "fuzz", layout);
        series.RemoveFiles();
        const HexDecodeRun run = DecodeHexText(format, HexLayout::Free, text, fill, series, 0, NoProgress());
        if (run.status == HexStatus::Ok) {
            if (run.size > layout.ImageLimit()) std::abort();
            uint64_t sum = 0;
            if (!series.Sum(0, run.size, sum) || sum != run.sum) std::abort();
        }
        series.RemoveFiles();
    }
    return 0;
}
