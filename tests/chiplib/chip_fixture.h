/*
 * Builds a program folder inside a TempDir, with an FPGA folder of four image files, and writes a
 * chip file under INI/TEST from an ordered key list. Tests start from BaseChipKeys, change single
 * keys with SetKey or RemoveKey, then write the list with WriteChip. State and chip are wired to
 * the folder by the constructor, so they must be used through the same ChipFolder.
 */
#pragma once
// A small program folder with one chip file and its four image files, for the chip-load tests.
#include <string>
#include <utility>
#include <vector>

#include "chiplib/chip_record.h"
#include "tests/platform/temp_dir.h"

using ChipKeys = std::vector<std::pair<std::string, std::string>>;

// A complete, loadable 8-bit NAND chip.
inline ChipKeys BaseChipKeys() {
    // The four image keys name exactly the files the ChipFolder constructor writes, so the base
    // chip loads without a missing-image message.
    return {{"FPGAFile", "MAIN.FPG"},       {"UserWav", "USER.DRV"},        {"PinScanFPGA", "PS.FPG"},
            {"PinScanDRV", "PS.DRV"},       {"BRAND", "CMOS33"},           {"Type", "Memory"},
            {"IniVersion", "1"},            {"PINSCAN_STATUS", "0"},       {"NFLASH", "1"},
            {"BlockCount", "1024"},         {"PageOfBlock", "64"},         {"Data_Width", "0x00FF"},
            {"ManCode", "00EC"},            {"DevCode", "00F1"},           {"max_address_Mid", "0x7FF"},
            {"max_address_Low", "0xFFFF"},  {"read_vcc", "33"},            {"PIN", "48"},
            {"read_mode", "1"},             {"program_pulse_unit", "uS"},  {"erase_pulse_unit", "mS"},
            {"protect_pulse_unit", "uS"},   {"unprotect_pulse_unit", "S"}, {"page_size", "2048"},
            {"AllPinDef", "0x003FFFFFFFFFFFC0"}};
}

// An existing key is changed in place and keeps its position in file order. Only a new key goes to
// the end.
inline void SetKey(ChipKeys& keys, const std::string& key, const std::string& value) {
    for (auto& [k, v] : keys)
        if (k == key) {
            v = value;
            return;
        }
    keys.emplace_back(key, value);
}

// Removes every entry with this key, so the written file leaves the key out entirely.
inline void RemoveKey(ChipKeys& keys, const std::string& key) {
    std::erase_if(keys, [&](const auto& kv) { return kv.first == key; });
}

class ChipFolder {
public:
    ChipFolder() {
        // AppDir is the temp folder. The selected chip file is named below it with backslashes,
        // while WriteChip puts the file at the slash path INI/TEST/CHIP.INI.
        state.AppDir = dir.path().string();
        chip.SelectedIcFile = state.AppDir + "\\INI\\TEST\\CHIP.INI";
        for (const char* image : {"MAIN.FPG", "USER.DRV", "PS.FPG", "PS.DRV"})
            dir.Write(std::string("FPGA/") + image, std::string("image ") + image);
    }
    void WriteChip(const ChipKeys& keys) {
        // Writes one section header and CR LF line ends, with one key=value line per entry in list
        // order, so order and duplicates reach the file as given.
        std::string text = "[QX_37ExternValue]\r\n";
        for (const auto& [k, v] : keys) text += k + "=" + v + "\r\n";
        dir.Write("INI/TEST/CHIP.INI", text);
    }
    // Overwrites an image in the FPGA folder with the given bytes.
    void WriteImage(const std::string& name, const std::string& bytes) { dir.Write("FPGA/" + name, bytes); }
    // Deletes an image, so a load can be made to miss it.
    void RemoveImage(const std::string& name) { std::filesystem::remove(dir / ("FPGA/" + name)); }

    TempDir dir;
    MainWindowState state;
    ChipRecord chip;
};
