// Any text through the three strict parsers: no crash, and a file accepted as one format is never
// accepted as another (the marks differ).
#include <cstdlib>

#include "buffer/hex_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> text(data, size);
    int accepted = 0;
    for (HexFormat format : {HexFormat::Intel, HexFormat::Motorola, HexFormat::Tektronix}) {
        const HexParseResult r = ParseHexText(format, text, HexLayout::Strict, nullptr);
        if (r.status == HexStatus::Ok) ++accepted;
        if (r.status != HexStatus::Ok && r.errorAt > size) std::abort();
    }
    if (accepted > 1) std::abort();
    return 0;
}
