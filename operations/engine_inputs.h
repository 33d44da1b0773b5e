#pragma once
// What the engines read besides the programmer and the main window state: the chip's facts and a
// snapshot of the main window's controls taken before an operation starts.
#include <cstdint>
#include <string>
#include <string_view>

#include "operations/engine_port.h"
#include "operations/pin_contact.h"

// The block range edits and spare-area check boxes as they read when the operation was started.
struct EngineControls {
    std::string StartBlockEdit = "0";
    std::string ProcessBlockEdit = "0";
    std::string ValidBlockEdit;
    bool SpareAreaCheckBox = false;        // "Auto Generate ECC In Spare Area"
    bool ProgramNoGenEccCheckBox = false;  // "Buffer Include Spare Area Data"
    bool ReadWithEccCheckBox = false;      // "With Spare Area Data"
};

// The leading decimal digits of an edit's text; no digits give 0 (values past 32 bits saturate).
uint32_t LeadingDecimal(std::string_view text);

// The chip-file keys the block engine re-reads at every operation.
struct BlockKeys {
    int64_t PageOfBlock = 0;
    int64_t page_size = 0;
    int64_t BlockCount = 0;
    int64_t BadBlockUpBound = 0;
};

struct ChipRecord;

// The chip record's fields the engines use, with the keys re-read from the chip file.
struct ChipFacts {
    uint32_t max_address_Mid = 0, max_address_Low = 0;
    uint32_t ext_address_Hi = 0, ext_address_Low = 0;
    std::string Data_Width;
    uint64_t IcSizeBytes = 0;
    bool IcSizeWraps = false;  // the chip is 4 GiB or more: IcSizeBytes holds its size wrapped
    uint32_t StartAddress = 0;
    std::string StartAddressHiText;
    int Option_Fuse_Type = 0;
    Voltages program, read, erase, protect, id;
    std::string Data_DoNotCare;
    PinFlags AllPinFlags{};
    // The chip file's ManCode and DevCode texts (default "0").
    std::string ManCodeText = "0", DevCodeText = "0";
    BlockKeys keys;
};

// Reads the facts afresh: the record, its parameter block and the keys of its chip file.
ChipFacts ReadChipFacts(const ChipRecord& chip);

// Bus width from the Data_Width text: exactly these spellings, nothing else.
enum class BusWidth { Bits8, Bits16, Unknown };
BusWidth WidthOf(const std::string& dataWidth);

// The 64K-unit engines' measures: bytes per word, the main array's last word address A, the extra
// area's words, the units that hold a byte count, and the first unit the start address asks for.
inline uint64_t WordBytes(BusWidth width) { return width == BusWidth::Bits16 ? 2 : 1; }
uint64_t MainLastAddress(const ChipFacts& chip);
uint64_t ExtraWords(const ChipFacts& chip);
uint32_t UnitsFor(uint64_t bytes, BusWidth width);
uint32_t FirstUnit(const ChipFacts& chip);
