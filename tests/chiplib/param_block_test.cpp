#include "chiplib/param_block.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "chip_fixture.h"
#include "platform/message_box.h"

namespace {
// Sixteen bytes a line, so a wrong offset or byte order shows as a readable difference.
std::string Dump(const DeviceParamBlock& block) {
    std::string text;
    char cell[24];
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, "%02zX:", i);
            text += cell;
        }
        std::snprintf(cell, sizeof cell, " %02X", block[i]);
        text += cell;
        if (i % 16 == 15) text += "\n";
    }
    return text;
}

struct KeyWord {
    const char* key;
    const char* text;  // as written in the chip file
    std::size_t offset;
    uint16_t word;  // what the block must hold there
};

// Every key that reaches the block, each with its own value whose two bytes differ.
const KeyWord kKeys[] = {
    {"max_address_Mid", "0x1102", 0x16, 0x1102},   {"max_address_Low", "0x2103", 0x18, 0x2103},
    {"ext_address_Hi", "0x3104", 0x1A, 0x3104},    {"ext_address_Low", "0x4105", 0x1C, 0x4105},
    {"id_address", "0x5106", 0x1E, 0x5106},        {"vc2", "0x6107", 0x26, 0x6107},
    {"vp2", "0x7108", 0x28, 0x7108},               {"vh2", "0x8109", 0x2A, 0x8109},
    {"read_mode", "0x910A", 0x30, 0x910A},         {"erase_mode", "0xA10B", 0x32, 0xA10B},
    {"blank_mode", "0xB10C", 0x34, 0xB10C},        {"prog_mode", "0xC10D", 0x36, 0xC10D},
    {"verify_mode", "0xD10E", 0x38, 0xD10E},       {"prot_mode", "0xE10F", 0x3A, 0xE10F},
    {"test_mode", "0xF110", 0x3C, 0xF110},         {"id_mode", "0x1211", 0x3E, 0x1211},
    {"program_pulse", "0x2212", 0x40, 0x2212},     {"erase_pulse", "0x3213", 0x42, 0x3213},
    {"protect_pulse", "0x4214", 0x44, 0x4214},     {"unprotect_pulse", "0x5215", 0x46, 0x5215},
    {"program_times", "0x6216", 0x48, 0x6216},     {"erase_times", "0x7217", 0x4A, 0x7217},
    {"protect_times", "0x8218", 0x4C, 0x8218},     {"unprotect_times", "0x9219", 0x4E, 0x9219},
    {"program_retry", "0xA21A", 0x50, 0xA21A},     {"erase_retry", "0xB21B", 0x52, 0xB21B},
    {"protect_retry", "0xC21C", 0x54, 0xC21C},     {"unprotect_retry", "0xD21D", 0x56, 0xD21D},
    {"prot_address", "0xE21E", 0x58, 0xE21E},      {"Current_Limit", "0xF21F", 0x5A, 0xF21F},
    {"para1", "-2", 0x5C, 0xFFFE},                 {"para2", "0x5D12345", 0x5E, 0x2345},  // low bits kept
    {"unprotect_mode", "0x1322", 0x60, 0x1322},    {"page_size", "8995", 0x62, 0x2323},
    {"Option_Fuse_Type", "0x3324", 0x64, 0x3324},  {"start_address_Hi", "0x4325", 0x66, 0x4325},
    {"start_address_Low", "$5326", 0x6A, 0x5326},  {"id1_address", "0x6327", 0x70, 0x6327},
    {"id2_address", "0x7328", 0x72, 0x7328},       {"id3_address", "0x8329", 0x74, 0x8329},
    {"ColumnHiUpperBound", "0x932A", 0x90, 0x932A}, {"ColumnLowUpperBound", "0xA32B", 0x92, 0xA32B},
    {"PageHiUpperBound", "0xB32C", 0x98, 0xB32C},  {"PageMidUpperBound", "0xC32D", 0x9A, 0xC32D},
    {"PageLowUpperBound", "0xD32E", 0x9C, 0xD32E}, {"BlockCount", "0x032F", 0xA0, 0x032F},
    {"PageOfBlock", "0xF330", 0xA2, 0xF330},       {"BlockSizeHiBound", "0x1431", 0xB0, 0x1431},
    {"BlockSizeLowBound", "0x2432", 0xB2, 0x2432}, {"PageSpareSize", "0x3433", 0xB8, 0x3433},
    {"BlockTestPos", "0x4434", 0xBA, 0x4434},      {"BlockTestFlag", "0x5435", 0xBC, 0x5435},
    {"BlockTestValue", "0x6436", 0xBE, 0x6436},    {"ReadCmdWait", "0x7437", 0xC0, 0x7437},
    {"ReadAddrWait", "0x8438", 0xC2, 0x8438},      {"EraseCmdWait", "0x9439", 0xC4, 0x9439},
    {"EraseAddrWait", "0xA43A", 0xC6, 0xA43A},     {"ProgCmdWait", "0xB43B", 0xC8, 0xB43B},
    {"ProgAddrWait", "0xC43C", 0xCA, 0xC43C},      {"MarkCmdWait", "0xD43D", 0xCC, 0xD43D},
    {"MarkAddrWait", "0xE43E", 0xCE, 0xE43E},
};

TEST(DeviceParamBlock, GoldenDumpFromAChipFileWithEveryKeyDistinct) {
    ChipFolder f;
    ChipKeys keys = BaseChipKeys();
    for (const KeyWord& k : kKeys) SetKey(keys, k.key, k.text);
    // Voltage set 1 makes the program triplet the active one; the other triplets must not leak in.
    for (const auto& [key, text] : ChipKeys{{"read_vcc", "0x0A01"}, {"read_vpp", "0x0A02"}, {"read_vhh", "0x0A03"},
                                            {"program_vcc", "0x7A51"}, {"program_vpp", "0x7B52"},
                                            {"program_vhh", "0x7C53"}, {"erase_vcc", "0x0A07"},
                                            {"id_vcc", "0x0A08"}, {"test_vcc", "0x0A09"}})
        SetKey(keys, key, text);
    // PIN 40 centres the package with offset 4.
    for (const auto& [key, text] : ChipKeys{{"PIN", "40"}, {"Gnd_pin1", "11"}, {"Gnd_pin2", "30"},
                                            {"Vcc_pin1", "40"}, {"Vcc_pin2", "21"}})
        SetKey(keys, key, text);
    f.WriteChip(keys);
    f.chip.DeviceParamBlock.fill(0xEE);  // a previous chip's block must not survive in reserved bytes

    ScopedMessages messages;
    ASSERT_EQ(LoadChipIni(f.chip, f.state, 1, 0x1203, 0x3412), 1);
    EXPECT_TRUE(messages.shown.empty());

    DeviceParamBlock expected{};
    auto put = [&](std::size_t offset, uint16_t word) {
        expected[offset] = static_cast<uint8_t>(word & 0xFF);
        expected[offset + 1] = static_cast<uint8_t>(word >> 8);
    };
    for (const KeyWord& k : kKeys) put(k.offset, k.word);
    put(0x10, 0x3412);  // unit offset argument
    put(0x12, 0x1203);  // unit index argument
    put(0x14, 0x0000);  // W is far above 65535
    put(0x20, 0x7A51);
    put(0x22, 0x7B52);
    put(0x24, 0x7C53);
    put(0x2C, 0x220F);  // ground pins 30 and 11 at socket pins 34 and 15
    put(0x2E, 0x192C);  // supply pins 21 and 40 at socket pins 25 and 44
    EXPECT_EQ(Dump(f.chip.DeviceParamBlock), Dump(expected));
}

TEST(DeviceParamBlock, WordsAreLittleEndianAndKeepTheirLowBits) {
    DeviceParamBlock block{};
    SetParam16(block, param::BlockCount, 0x12345);
    EXPECT_EQ(block[0xA0], 0x45);
    EXPECT_EQ(block[0xA1], 0x23);
    EXPECT_EQ(GetParam16(block, param::BlockCount), 0x2345);
    EXPECT_THROW(SetParam16(block, 0xFF, 1), std::out_of_range);  // a word never straddles the end
}
}  // namespace
