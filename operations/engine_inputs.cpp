/*
 * Turns the chip record, its chip file and the edits' texts into the numbers the engines use:
 * block counts, bus width, address limits, unit counts and the first unit. ReadChipFacts takes a
 * fresh snapshot, and the measure functions read only what they are given and keep no state.
 */
#include "operations/engine_inputs.h"

#include "chiplib/chip_record.h"
#include "platform/int_text.h"

// Example: "12a" gives 12 and "a12" gives 0. The cap is checked after each digit, so "99999999999"
// gives 4294967295 and the 64-bit value never overflows.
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

// The high part counts 64K words: Mid 3 and Low 0xFFFF give 0x3FFFF.
uint64_t MainLastAddress(const ChipFacts& chip) { return uint64_t{chip.max_address_Mid} * 65536 + chip.max_address_Low; }

// Adding 1 turns the last address into a count: Hi 0 and Low 0x3FF give 0x400 words.
uint64_t ExtraWords(const ChipFacts& chip) { return uint64_t{chip.ext_address_Hi} * 65536 + chip.ext_address_Low + 1; }

// Rounds up to whole 64K-word units and never returns 0. At 16 bits a unit is 131072 bytes, so
// 200000 bytes give 2 units and 0 bytes give 1.
uint32_t UnitsFor(uint64_t bytes, BusWidth width) {
    constexpr uint64_t kUnitWords = 0x10000;
    const uint64_t unitBytes = kUnitWords * WordBytes(width);
    const uint64_t units = (bytes + unitBytes - 1) / unitBytes;
    return static_cast<uint32_t>(units ? units : 1);
}

// A zero StartAddress means unit 0, and text that does not parse also gives unit 0.
uint32_t FirstUnit(const ChipFacts& chip) {
    if (chip.StartAddress == 0) return 0;
    // The chip file's one number rule, as the load read it: "3", "0x3" and "$3" all name unit 3.
    return static_cast<uint32_t>(ParseIntText(chip.StartAddressHiText).value_or(0));
}

ChipFacts ReadChipFacts(const ChipRecord& chip) {
    ChipFacts f;
    const DeviceParamBlock& b = chip.DeviceParamBlock;
    f.max_address_Mid = GetParam16(b, param::max_address_Mid);
    f.max_address_Low = GetParam16(b, param::max_address_Low);
    f.ext_address_Hi = GetParam16(b, param::ext_address_Hi);
    f.ext_address_Low = GetParam16(b, param::ext_address_Low);
    f.Data_Width = chip.Data_Width;
    f.IcSizeBytes = chip.IcSizeBytes;
    f.IcSizeWraps = IcSizeWraps(chip);
    f.StartAddress = chip.StartAddress;
    f.StartAddressHiText = chip.StartAddressHiText;
    f.Option_Fuse_Type = chip.Option_Fuse_Type;
    f.program = {chip.program_vcc, chip.program_vpp, chip.program_vhh};
    f.read = {chip.read_vcc, chip.read_vpp, chip.read_vhh};
    f.erase = {chip.erase_vcc, chip.erase_vpp, chip.erase_vhh};
    f.protect = {chip.protect_vcc, chip.protect_vpp, chip.protect_vhh};
    f.id = {chip.id_vcc, chip.id_vpp, chip.id_vhh};
    f.Data_DoNotCare = chip.Data_DoNotCare;
    f.AllPinFlags = chip.AllPinFlags;
    f.ManCodeText = ReadChipText(chip.SelectedIcFile, "ManCode", "0");
    f.DevCodeText = ReadChipText(chip.SelectedIcFile, "DevCode", "0");
    // The block keys come from IcFileName, while the ID codes above come from SelectedIcFile.
    f.keys.PageOfBlock = ReadChipInt(chip.IcFileName, "PageOfBlock");
    f.keys.page_size = ReadChipInt(chip.IcFileName, "page_size");
    f.keys.BlockCount = ReadChipInt(chip.IcFileName, "BlockCount");
    f.keys.BadBlockUpBound = ReadChipInt(chip.IcFileName, "BadBlockUpBound");
    return f;
}
