/*
 * Names the byte offset of each field in the parameter block and reads or writes one field as a
 * 16-bit word. Callers pass an offset from namespace param to GetParam16 or SetParam16; both index
 * through at(), so an offset of 255 or more throws std::out_of_range instead of reaching past the
 * 256 bytes.
 */
#pragma once
// The 256-byte chip description the programmer's routines work from: 16-bit words, least significant
// byte first, at fixed even offsets; every byte no field covers stays 0.
#include <array>
#include <cstddef>
#include <cstdint>

using DeviceParamBlock = std::array<uint8_t, 256>;

namespace param {
// Every offset is even and fields lie at least two bytes apart, so a field's high byte at offset +
// 1 never lands in the next field.
constexpr std::size_t UnitOffset = 0x10, UnitIndex = 0x12, UnitCount = 0x14;
constexpr std::size_t max_address_Mid = 0x16, max_address_Low = 0x18;
constexpr std::size_t ext_address_Hi = 0x1A, ext_address_Low = 0x1C, id_address = 0x1E;
constexpr std::size_t ActiveVcc = 0x20, ActiveVpp = 0x22, ActiveVhh = 0x24;
constexpr std::size_t vc2 = 0x26, vp2 = 0x28, vh2 = 0x2A, GndPins = 0x2C, VccPins = 0x2E;
constexpr std::size_t read_mode = 0x30, erase_mode = 0x32, blank_mode = 0x34, prog_mode = 0x36,
                      verify_mode = 0x38, prot_mode = 0x3A, test_mode = 0x3C, id_mode = 0x3E;
constexpr std::size_t program_pulse = 0x40, erase_pulse = 0x42, protect_pulse = 0x44,
                      unprotect_pulse = 0x46;
constexpr std::size_t program_times = 0x48, erase_times = 0x4A, protect_times = 0x4C,
                      unprotect_times = 0x4E;
constexpr std::size_t program_retry = 0x50, erase_retry = 0x52, protect_retry = 0x54,
                      unprotect_retry = 0x56;
constexpr std::size_t prot_address = 0x58, Current_Limit = 0x5A, para1 = 0x5C, para2 = 0x5E,
                      unprotect_mode = 0x60, page_size = 0x62, FuseTypeCopy = 0x64;
// The two bytes between start_address_Hi and start_address_Low, 0x68 and 0x69, belong to no field.
constexpr std::size_t start_address_Hi = 0x66, start_address_Low = 0x6A;
constexpr std::size_t id1_address = 0x70, id2_address = 0x72, id3_address = 0x74;
constexpr std::size_t BlockAddressHi = 0x82, BlockAddressLow = 0x84;
constexpr std::size_t ColumnHiUpperBound = 0x90, ColumnLowUpperBound = 0x92;
constexpr std::size_t PageHiUpperBound = 0x98, PageMidUpperBound = 0x9A, PageLowUpperBound = 0x9C;
constexpr std::size_t BlockCount = 0xA0, PageOfBlock = 0xA2;
constexpr std::size_t BlockSizeHiBound = 0xB0, BlockSizeLowBound = 0xB2;
constexpr std::size_t PageSpareSize = 0xB8, BlockTestPos = 0xBA, BlockTestFlag = 0xBC,
                      BlockTestValue = 0xBE;
constexpr std::size_t ReadCmdWait = 0xC0, ReadAddrWait = 0xC2, EraseCmdWait = 0xC4,
                      EraseAddrWait = 0xC6, ProgCmdWait = 0xC8, ProgAddrWait = 0xCA,
                      MarkCmdWait = 0xCC, MarkAddrWait = 0xCE;
}  // namespace param

// The byte at offset is the low half and the next byte the high half: 0x34 at 0x62 and 0x12 at
// 0x63 give page_size 0x1234.
inline uint16_t GetParam16(const DeviceParamBlock& block, std::size_t offset) {
    return static_cast<uint16_t>(block.at(offset) | block.at(offset + 1) << 8);
}
// Keeps the low 16 bits of value.
inline void SetParam16(DeviceParamBlock& block, std::size_t offset, uint32_t value) {
    // A value of 0x12345 stores 0x45 here and 0x23 at offset + 1, so GetParam16 reads back 0x2345.
    block.at(offset) = static_cast<uint8_t>(value);
    block.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}
