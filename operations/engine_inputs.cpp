#include "operations/engine_inputs.h"

uint32_t LeadingDecimal(std::string_view text) {
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

BusWidth WidthOf(const std::string& dataWidth) {
    if (dataWidth == "0x00FF" || dataWidth == "0x00ff") return BusWidth::Bits8;
    if (dataWidth == "0xFFFF" || dataWidth == "0xffff") return BusWidth::Bits16;
    return BusWidth::Unknown;
}
