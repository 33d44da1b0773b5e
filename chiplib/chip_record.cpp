#include "chiplib/chip_record.h"

int LoadChipIni(ChipRecord&, MainWindowState& state, int, uint16_t, uint16_t) {
    state.ChipRestored = 0;
    return 0;
}

uint8_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

void DecodeAllPinDef(ChipRecord&, std::string_view) {}

uint8_t DecodeChipCode(std::string_view) { return 0; }
