#pragma once
// The current chip: its chip file read into one record with the parameter block, plus the values the
// load places in the main window state.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "chiplib/main_window_state.h"
#include "chiplib/param_block.h"
#include "chiplib/program_images.h"

// The one section of a chip file.
inline constexpr const char* kChipSection = "QX_37ExternValue";

struct ChipRecord {
    std::string SelectedIcFile;  // chosen in the selection dialog
    std::string IcFileName;      // what LoadChipIni reads
    uint32_t KeepIcFileName = 0;
    std::string FPGAFile, UserWav, PinScanDRV, PinScanFPGA;  // AppDir + "\\FPGA\\" + the key's text
    uint8_t MissingFileCount = 0;  // non-zero: the chip is not ready, the set-up refuses it
    std::string Type;
    std::string BRAND;
    std::string PINSCAN_STATUS;
    std::string Data_Width;
    std::string Data_DoNotCare;  // at most 12 characters
    std::string StartAddressHiText;
    uint32_t StartAddress = 0;
    uint32_t NFLASH = 0;
    uint16_t Option_Fuse_Type = 0;
    uint32_t IcSizeBytes = 0;      // counted in 32 bits: a chip of 4 GiB or more wraps
    uint64_t IcSizeFullBytes = 0;  // the same size uncut, set with it
    uint16_t id_vcc = 0, id_vpp = 0, id_vhh = 0;
    uint16_t read_vcc = 0, read_vpp = 0, read_vhh = 0;
    uint16_t erase_vcc = 0, erase_vpp = 0, erase_vhh = 0;
    uint16_t program_vcc = 0, program_vpp = 0, program_vhh = 0;
    uint16_t protect_vcc = 0, protect_vpp = 0, protect_vhh = 0;
    std::string NoteHeading;
    std::string IC_Information1, IC_Information2, IC_Information3, IC_Information4, IC_Information5;
    std::string NoteText;
    std::array<uint8_t, 48> AllPinFlags{};  // element k - 1 for socket pin k
    ::DeviceParamBlock DeviceParamBlock{};
};

// Whether IcSizeBytes holds the chip's size wrapped (4 GiB or more): whatever works from it would take the
// chip for a small one.
inline bool IcSizeWraps(const ChipRecord& chip) { return chip.IcSizeFullBytes > UINT32_MAX; }

// Which triplet becomes the active one in the parameter block.
enum VoltageSet : int { VoltageRead = 0, VoltageProgram, VoltageErase, VoltageProtect, VoltageId, VoltageTest };

// Reads the chip file into the record and the state. Parses into a new record and commits only when the
// whole file and its images loaded; otherwise shows one message, sets MissingFileCount to 1 and leaves
// everything else as it was. A number that cannot be right stops the load at its key ("INI:<key> Error !"):
// a pin past the package's PIN count, a package outside the socket, a negative count or size, a number the
// host uses but the parameter block holds in 16 bits past that field, a chip too large for its image.
// ChipRestored is 0 afterwards on every path. Returns 1 on success.
int LoadChipIni(ChipRecord& chip, MainWindowState& state, int voltageSet = VoltageRead,
                uint16_t unitIndex = 0, uint16_t unitOffset = 0);

// LoadChipIni for a step about to use the chip: a refusal ends the step before its work, so `refused`
// (its fail picture and FAIL) runs before the message that says why.
int ReloadChipForStep(ChipRecord& chip, MainWindowState& state, std::function<void()> refused);

// Fills AllPinFlags from the 14-character pin code (characters past the text's end count as 0).
void DecodeAllPinDef(ChipRecord& chip, std::string_view code);

// '0'-'9', 'A'-'F', 'a'-'f' give their value; anything else gives 0.
uint8_t HexDigitValue(char c);

// An ID code text ("00AD", "EC", "NONE") as the number the ID check compares; 0 = not compared.
uint8_t DecodeChipCode(std::string_view text);

// A key of the current chip file, read afresh where it is used (BadBlockUpBound, page_size, ...) rather
// than taken from the record.
std::string ReadChipText(const std::string& icFile, std::string_view key, std::string_view fallback,
                         std::size_t maxLen = static_cast<std::size_t>(-1));
int32_t ReadChipInt(const std::string& icFile, std::string_view key);  // lenient, 0 when missing
