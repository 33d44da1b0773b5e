// Any text through the three decoders into a small chunk series: no crash, the decoded size stays
// within the series' limit, and the text cut into many pieces decodes as it does in one.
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
    if (size < 2) return 0;
    const uint8_t fill = data[0];
    const HexLayout layout = data[1] % 2 == 0 ? HexLayout::Free : HexLayout::Strict;
    const std::span<const uint8_t> text(data + 2, size - 2);
    const ChunkLayout chunks{0x1000, 4, 8};  // 128 KiB at most
    for (HexFormat format : {HexFormat::Intel, HexFormat::Motorola, HexFormat::Tektronix}) {
        ChunkSeries whole(Folder(), "whole", chunks), pieces(Folder(), "pieces", chunks);
        HexDecodeOptions one, many;
        one.pass.threads = 1;
        many.pass = {4, 16};
        const HexDecodeRun a = DecodeHexText(format, layout, text, fill, whole, 0, NoProgress(), one);
        const HexDecodeRun b = DecodeHexText(format, layout, text, fill, pieces, 0, NoProgress(), many);
        if (a.status != b.status) std::abort();
        if (a.status == HexStatus::Ok) {
            if (a.size > chunks.ImageLimit() || a.size != b.size) std::abort();
            std::vector<uint8_t> x(a.size), y(a.size);
            if (!whole.Read(0, x) || !pieces.Read(0, y) || x != y) std::abort();
        }
        whole.RemoveFiles();
        pieces.RemoveFiles();
    }
    return 0;
}
