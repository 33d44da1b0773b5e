#pragma once
// What the engines read besides the programmer: the chip's facts, the main window's shared state and a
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

// The chip record's fields the engines use.
struct ChipFacts {
    uint32_t max_address_Mid = 0, max_address_Low = 0;
    uint32_t ext_address_Hi = 0, ext_address_Low = 0;
    std::string Data_Width;
    uint64_t IcSizeBytes = 0;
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

// The main window's shared state the engines read, and the few fields they write back.
struct EngineState {
    uint32_t BytesPerWord = 1;
    uint8_t SoundOn = 0;
    uint32_t AutoRunActive = 0;
    uint8_t AutoRunContinue = 0;
    uint8_t HasFuseMap = 0;
    uint8_t BugListEnabled = 0;
    uint8_t SpareSetupMode = 1;
    uint32_t SpareCheckValue = 0xFF, SpareCheckPos = 0, SpareEccPos = 8, SpareFillValue = 0xFF;
    uint8_t ManCode = 0, DevCode = 0;
    uint32_t VccPin2Raw = kNoSecondVccPin;
    uint32_t PinScanSuppressed = 0;
    uint32_t VerifySizeHi = 0, VerifySizeLow = 0x3FFF;
    uint32_t ProgramStepBusy = 0, ConfirmStepBusy = 0;
    // written by the engines
    uint8_t SkipExtraCompare = 0;
    uint8_t AutoRunArmed = 0;
};

// Bus width from the Data_Width text: exactly these spellings, nothing else.
enum class BusWidth { Bits8, Bits16, Unknown };
BusWidth WidthOf(const std::string& dataWidth);
