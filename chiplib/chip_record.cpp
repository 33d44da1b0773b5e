#include "chiplib/chip_record.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "chiplib/block_bytes.h"
#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {
constexpr std::size_t kDoNotCareChars = 12;
constexpr std::size_t kPinCodeFirst = 4, kPinCodeChars = 14;  // the code's first four characters are unused
constexpr uint32_t kWideWord = 0xFFFF, kNarrowWord = 0xFF;
constexpr uint64_t kUnitWords = 0x10000;
constexpr int64_t kWordMax = 0xFFFF;  // the most a 16-bit field of the parameter block holds
constexpr int64_t kCountMax = INT32_MAX;
constexpr int64_t kSocketPins = 48;
constexpr int64_t kSocketCentre = kSocketPins / 2;
constexpr int64_t kNoSecondSupplyPin = 0xFF;  // Vcc_pin2's "none" for the pin-contact check

// A stop of the load with the message the operator is shown.
struct LoadStop {
    std::string message;
};

// The values the load places in the main window state, committed with the record.
struct StateValues {
    uint32_t BytesPerWord = 0;
    uint8_t ManCode = 0, DevCode = 0;
    uint32_t VccPin2Raw = 0;
    uint8_t HasFuseMap = 0;
};

// The refusal of a chip-file value that cannot be right, in the form the pulse-unit checks use.
LoadStop KeyError(std::string_view key) {
    std::string name(key);
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return LoadStop{"INI:" + name + " Error !"};
}

// A number the host uses itself: outside [low, high] the host and the programmer's 16-bit field would
// disagree, or a count would be negative, so the load stops at its key.
int64_t Within(std::string_view key, int64_t value, int64_t low, int64_t high) {
    if (value < low || value > high) throw KeyError(key);
    return value;
}

// The chip file's keys with the three conversions.
class ChipKeys {
public:
    explicit ChipKeys(const ProfileFile& ini) : ini_(ini) {}
    std::string Text(std::string_view key, std::string_view fallback) const {
        return ini_.ReadString(kChipSection, key, fallback);
    }
    int32_t Strict(std::string_view key) const { return StrictInt(Text(key, "0")); }
    int32_t Lenient(std::string_view key) const { return LenientInt(Text(key, "0"), 0); }
    int64_t StrictIn(std::string_view key, int64_t low, int64_t high) const { return Within(key, Strict(key), low, high); }
    int64_t LenientIn(std::string_view key, int64_t low, int64_t high) const { return Within(key, Lenient(key), low, high); }
    // A strict number the host keeps in a 16-bit field of its own.
    uint16_t StrictWord(std::string_view key) const { return static_cast<uint16_t>(StrictIn(key, 0, kWordMax)); }
    // A key only the programmer uses, straight into its block field (low 16 bits).
    void StrictTo(DeviceParamBlock& block, std::size_t offset, std::string_view key) const {
        SetParam16(block, offset, static_cast<uint32_t>(Strict(key)));
    }
    void LenientTo(DeviceParamBlock& block, std::size_t offset, std::string_view key) const {
        SetParam16(block, offset, static_cast<uint32_t>(Lenient(key)));
    }

private:
    const ProfileFile& ini_;
};

// The pulse units must name a unit; their default "0" does not.
void CheckPulseUnit(const ChipKeys& keys, std::string_view key, const char* message) {
    const std::string unit = keys.Text(key, "0");
    if (unit != "uS" && unit != "mS" && unit != "S") throw LoadStop{message};
}

uint32_t BytesPerWordOf(uint32_t widthNumber) {
    if (widthNumber == kNarrowWord) return 1;
    if (widthNumber == kWideWord) return 2;
    return widthNumber;
}

// Bytes per word of the chip size by the exact Data_Width text, the mixed spellings counting as 16-bit only
// from 64K words (counted in 32 bits) on; nothing when the text names no known width.
std::optional<uint64_t> SizeWordBytes(const std::string& widthText, uint32_t words) {
    const bool narrow = widthText == "0x00FF" || widthText == "0x00ff";
    bool wide = widthText == "0xFFFF" || widthText == "0xffff";
    if (words >= kUnitWords) wide = wide || widthText == "0xffFF" || widthText == "0xFFff";
    if (wide) return 2;
    if (narrow) return 1;
    return std::nullopt;
}

// A chip pin placed in the 48-pin socket, the package of pinCount pins centred; 0 stays 0 (no such pin).
// A pin past the package's own would put a supply or ground on a socket pin the chip does not have, so
// the load stops at its key. With 1 <= pinCount <= 48 every accepted pin lands on socket pin 1 to 48.
uint8_t SocketPin(int64_t chipPin, int64_t pinCount, std::string_view key) {
    if (chipPin == 0) return 0;
    if (chipPin < 0 || chipPin > pinCount) throw KeyError(key);
    return static_cast<uint8_t>(chipPin + kSocketCentre - pinCount / 2);
}

// Whether the block of page_size x PageOfBlock x BytesPerWord data bytes fits a chunk file, and the
// chip's blocks fit the chunk files an image may use; the load stops at the key that makes it too large.
void CheckBlockGeometry(int64_t pageSize, int64_t pageOfBlock, uint32_t bytesPerWord, int64_t blockCount) {
    uint64_t blockBytes = kNoPageBlockBytes;
    if (pageSize > 0 && pageOfBlock > 0) {
        const auto page = BlockDataBytes(static_cast<uint64_t>(pageSize), 1, bytesPerWord);
        if (!page || *page > kChunkFileDataBytes) throw KeyError("page_size");
        const auto block = BlockDataBytes(static_cast<uint64_t>(pageSize), static_cast<uint64_t>(pageOfBlock), bytesPerWord);
        if (!block || *block > kChunkFileDataBytes) throw KeyError("PageOfBlock");
        blockBytes = *block;
    }
    if (static_cast<uint64_t>(blockCount) > MaxImageBlocks(blockBytes)) throw KeyError("BlockCount");
}

void ReadVoltages(const ChipKeys& keys, ChipRecord& c) {
    // The selection dialog shows some of them as the file writes them: they must be what is applied.
    c.id_vcc = keys.StrictWord("id_vcc");
    c.id_vpp = keys.StrictWord("id_vpp");
    c.id_vhh = keys.StrictWord("id_vhh");
    c.read_vcc = keys.StrictWord("read_vcc");
    c.read_vpp = keys.StrictWord("read_vpp");
    c.read_vhh = keys.StrictWord("read_vhh");
    c.erase_vcc = keys.StrictWord("erase_vcc");
    c.erase_vpp = keys.StrictWord("erase_vpp");
    c.erase_vhh = keys.StrictWord("erase_vhh");
    c.program_vcc = keys.StrictWord("program_vcc");
    c.program_vpp = keys.StrictWord("program_vpp");
    c.program_vhh = keys.StrictWord("program_vhh");
    c.protect_vcc = keys.StrictWord("protect_vcc");
    c.protect_vpp = keys.StrictWord("protect_vpp");
    c.protect_vhh = keys.StrictWord("protect_vhh");
}

void ReadActiveVoltages(const ChipKeys& keys, DeviceParamBlock& block, int voltageSet) {
    static constexpr const char* kSets[][3] = {
        {"read_vcc", "read_vpp", "read_vhh"},          {"program_vcc", "program_vpp", "program_vhh"},
        {"erase_vcc", "erase_vpp", "erase_vhh"},       {"protect_vcc", "protect_vpp", "protect_vhh"},
        {"id_vcc", "id_vpp", "id_vhh"},                {"test_vcc", "test_vpp", "test_vhh"},
    };
    if (voltageSet < 0 || voltageSet >= static_cast<int>(std::size(kSets))) return;
    const auto& set = kSets[voltageSet];
    keys.StrictTo(block, param::ActiveVcc, set[0]);
    keys.StrictTo(block, param::ActiveVpp, set[1]);
    keys.StrictTo(block, param::ActiveVhh, set[2]);
}

void ReadNote(const ChipKeys& keys, ChipRecord& c) {
    std::string* lines[] = {&c.IC_Information1, &c.IC_Information2, &c.IC_Information3,
                            &c.IC_Information4, &c.IC_Information5};
    for (std::size_t i = 0; i < std::size(lines); ++i)
        *lines[i] = keys.Text("IC_Information" + std::to_string(i + 1), "None");
    c.NoteHeading = "IC Information : ";
    c.NoteText = c.NoteHeading + "\n";
    for (std::size_t i = 0; i < std::size(lines) && *lines[i] != "None"; ++i) {
        c.NoteText += *lines[i];
        if (i + 1 < std::size(lines)) c.NoteText += "\n";
    }
}

// Reads the keys in the file's documented order into c, block and values; throws LoadStop or
// IntConversionError at the first bad key. Returns the four image keys' texts.
std::array<std::string, 4> ReadKeys(const ChipKeys& keys, ChipRecord& c, StateValues& values,
                                    int voltageSet, uint16_t unitIndex, uint16_t unitOffset) {
    DeviceParamBlock& b = c.DeviceParamBlock;
    std::array<std::string, 4> images = {keys.Text("FPGAFile", "None"), keys.Text("UserWav", "None"),
                                               keys.Text("PinScanFPGA", "None"), keys.Text("PinScanDRV", "None")};
    c.BRAND = keys.Text("BRAND", "None");
    c.Type = keys.Text("Type", "None");
    keys.Strict("IniVersion");  // unused, but must convert
    c.PINSCAN_STATUS = keys.Text("PINSCAN_STATUS", "0");
    c.NFLASH = static_cast<uint32_t>(keys.Lenient("NFLASH"));
    // The block count is used in full: the erase and the scan put their own counts per request into
    // the 16-bit field, so it is bounded by what the image holds (checked with the geometry), not by it.
    const int64_t blockCount = keys.LenientIn("BlockCount", 0, kCountMax);
    SetParam16(b, param::BlockCount, static_cast<uint32_t>(blockCount));
    const int64_t pageOfBlock = keys.LenientIn("PageOfBlock", 0, kWordMax);
    SetParam16(b, param::PageOfBlock, static_cast<uint32_t>(pageOfBlock));
    keys.LenientTo(b, param::ColumnHiUpperBound, "ColumnHiUpperBound");
    keys.LenientTo(b, param::ColumnLowUpperBound, "ColumnLowUpperBound");
    keys.LenientTo(b, param::PageHiUpperBound, "PageHiUpperBound");
    keys.LenientTo(b, param::PageMidUpperBound, "PageMidUpperBound");
    keys.LenientTo(b, param::PageLowUpperBound, "PageLowUpperBound");
    keys.LenientTo(b, param::BlockSizeHiBound, "BlockSizeHiBound");
    keys.LenientTo(b, param::BlockSizeLowBound, "BlockSizeLowBound");
    values.BytesPerWord = BytesPerWordOf(static_cast<uint32_t>(keys.Lenient("Data_Width")));
    keys.LenientTo(b, param::PageSpareSize, "PageSpareSize");
    // Start-up takes the mark's position and value from the file as the spare-area policy.
    SetParam16(b, param::BlockTestPos, static_cast<uint32_t>(keys.LenientIn("BlockTestPos", 0, kWordMax)));
    keys.LenientTo(b, param::BlockTestFlag, "BlockTestFlag");
    SetParam16(b, param::BlockTestValue, static_cast<uint32_t>(keys.LenientIn("BlockTestValue", 0, kWordMax)));
    static constexpr const char* kWaits[] = {"ReadCmdWait", "ReadAddrWait", "EraseCmdWait", "EraseAddrWait",
                                             "ProgCmdWait", "ProgAddrWait", "MarkCmdWait",  "MarkAddrWait"};
    for (std::size_t i = 0; i < std::size(kWaits); ++i) keys.LenientTo(b, param::ReadCmdWait + 2 * i, kWaits[i]);

    c.StartAddressHiText = keys.Text("start_address_Hi", "0");
    const std::string startLowText = keys.Text("start_address_Low", "0");
    const auto startHi = static_cast<uint32_t>(Within("start_address_Hi", StrictInt(c.StartAddressHiText), 0, kWordMax));
    const auto startLow = static_cast<uint32_t>(Within("start_address_Low", StrictInt(startLowText), 0, kWordMax));
    SetParam16(b, param::start_address_Hi, startHi);
    SetParam16(b, param::start_address_Low, startLow);
    c.StartAddress = (c.StartAddressHiText == "0" && startLowText == "0") ? 0 : (startHi << 16) + startLow;

    values.ManCode = DecodeChipCode(keys.Text("ManCode", "None"));
    values.DevCode = DecodeChipCode(keys.Text("DevCode", "None"));
    c.Data_DoNotCare = keys.Text("Data_DoNotCare", "None").substr(0, kDoNotCareChars);
    c.Data_Width = keys.Text("Data_Width", "0");

    // The host sizes the chip from the block's 16-bit fields, so each half must fit its field.
    const auto maxMid = static_cast<uint64_t>(keys.StrictIn("max_address_Mid", 0, kWordMax));
    const auto maxLow = static_cast<uint64_t>(keys.StrictIn("max_address_Low", 0, kWordMax));
    const auto extHi = static_cast<uint64_t>(keys.StrictIn("ext_address_Hi", 0, kWordMax));
    const auto extLow = static_cast<uint64_t>(keys.StrictIn("ext_address_Low", 0, kWordMax));
    SetParam16(b, param::max_address_Mid, static_cast<uint32_t>(maxMid));
    SetParam16(b, param::max_address_Low, static_cast<uint32_t>(maxLow));
    SetParam16(b, param::ext_address_Hi, static_cast<uint32_t>(extHi));
    SetParam16(b, param::ext_address_Low, static_cast<uint32_t>(extLow));
    // The words and the size are counted in 32 bits, as the unit count and every reader of the size have
    // them: a chip of 4 GiB or more loads with its size wrapped. The uncut size goes with it, so the steps
    // that work from the size can refuse such a chip instead of doing less than it.
    const uint64_t words = (maxMid << 16) + maxLow + (extHi << 16) + extLow + 1;
    const auto words32 = static_cast<uint32_t>(words);
    SetParam16(b, param::UnitCount, words32 < kUnitWords ? words32 : 0);
    if (auto wordBytes = SizeWordBytes(c.Data_Width, words32)) {
        c.IcSizeFullBytes = *wordBytes * words;
        c.IcSizeBytes = static_cast<uint32_t>(c.IcSizeFullBytes);
    }
    SetParam16(b, param::UnitOffset, unitOffset);
    SetParam16(b, param::UnitIndex, unitIndex);

    // Only whether both are set counts: no value of theirs can be used wrongly.
    const int32_t fuseRow = keys.Strict("fuse_row");
    const int32_t fuseCol = keys.Strict("fuse_col");
    values.HasFuseMap = (fuseRow != 0 && fuseCol != 0) ? 1 : 0;
    keys.Lenient("Intact");
    keys.StrictTo(b, param::id_address, "id_address");
    keys.StrictTo(b, param::id1_address, "id1_address");
    keys.StrictTo(b, param::id2_address, "id2_address");
    keys.StrictTo(b, param::id3_address, "id3_address");
    keys.StrictTo(b, param::FuseTypeCopy, "Option_Fuse_Type");
    // The record's copy is one digit of the text: the fourth after a lower-case "0x", else the second.
    const std::string fuseType = keys.Text("Option_Fuse_Type", "0") + std::string(4, '\0');
    c.Option_Fuse_Type = HexDigitValue(fuseType[1] == 'x' ? fuseType[3] : fuseType[1]);

    ReadVoltages(keys, c);
    ReadActiveVoltages(keys, b, voltageSet);
    keys.StrictTo(b, param::vc2, "vc2");
    keys.StrictTo(b, param::vp2, "vp2");
    keys.StrictTo(b, param::vh2, "vh2");

    const int64_t gnd2 = keys.Strict("Gnd_pin2");
    const int64_t gnd1 = keys.Strict("Gnd_pin1");
    const int64_t pins = keys.Strict("PIN");
    const int64_t vcc2 = keys.Strict("Vcc_pin2");
    const int64_t vcc1 = keys.Strict("Vcc_pin1");
    // A chip file without PIN and without pins puts nothing in the socket; one that names a pin needs
    // a package that fits the socket.
    const bool namesPins = gnd2 != 0 || gnd1 != 0 || vcc1 != 0 || (vcc2 != 0 && vcc2 != kNoSecondSupplyPin);
    if (pins < (namesPins ? 1 : 0) || pins > kSocketPins) throw KeyError("PIN");
    const uint8_t vcc2Socket = vcc2 == kNoSecondSupplyPin ? 0 : SocketPin(vcc2, pins, "Vcc_pin2");
    SetParam16(b, param::GndPins, SocketPin(gnd2, pins, "Gnd_pin2") << 8 | SocketPin(gnd1, pins, "Gnd_pin1"));
    SetParam16(b, param::VccPins, vcc2Socket << 8 | SocketPin(vcc1, pins, "Vcc_pin1"));
    values.VccPin2Raw = static_cast<uint8_t>(vcc2);

    static constexpr const char* kModes[] = {"read_mode", "erase_mode", "blank_mode", "prog_mode",
                                             "verify_mode", "prot_mode", "test_mode", "id_mode"};
    for (std::size_t i = 0; i < std::size(kModes); ++i) keys.StrictTo(b, param::read_mode + 2 * i, kModes[i]);
    keys.StrictTo(b, param::program_pulse, "program_pulse");
    keys.StrictTo(b, param::erase_pulse, "erase_pulse");
    keys.StrictTo(b, param::protect_pulse, "protect_pulse");
    keys.StrictTo(b, param::unprotect_pulse, "unprotect_pulse");
    CheckPulseUnit(keys, "program_pulse_unit", "INI:Program_pulse_unit Error !");
    CheckPulseUnit(keys, "erase_pulse_unit", "INI:Erase_pulse_unit Error !");
    CheckPulseUnit(keys, "protect_pulse_unit", "INI:Protect_pulse_unit Error !");
    CheckPulseUnit(keys, "unprotect_pulse_unit", "INI:Unprotect_pulse_unit Error !");
    static constexpr const char* kCounts[] = {
        "program_times", "erase_times", "protect_times", "unprotect_times",
        "program_retry", "erase_retry", "protect_retry", "unprotect_retry",
        "prot_address",  "Current_Limit", "para1",       "para2",
        "unprotect_mode"};
    for (std::size_t i = 0; i < std::size(kCounts); ++i) keys.StrictTo(b, param::program_times + 2 * i, kCounts[i]);
    const int64_t pageSize = keys.StrictIn("page_size", 0, kWordMax);
    SetParam16(b, param::page_size, static_cast<uint32_t>(pageSize));
    CheckBlockGeometry(pageSize, pageOfBlock, values.BytesPerWord, blockCount);

    ReadNote(keys, c);
    const std::string pinDef = keys.Text("AllPinDef", "None");
    DecodeAllPinDef(c, pinDef.size() > kPinCodeFirst ? pinDef.substr(kPinCodeFirst, kPinCodeChars) : "");
    return images;
}

// The chip is not ready until a load succeeds; the record keeps its last good contents.
int Refuse(ChipRecord& chip, const MainWindowState& state, const std::string& message) {
    // Without a message of its own, the refusal has shown its end and said why already.
    if (!message.empty()) {
        if (state.ChipLoadRefused) state.ChipLoadRefused();
        ShowMessage(message);
    }
    chip.MissingFileCount = 1;
    return 0;
}
}  // namespace

int LoadChipIni(ChipRecord& chip, MainWindowState& state, int voltageSet, uint16_t unitIndex,
                uint16_t unitOffset) {
    const bool restoring = state.ChipRestored != 0;
    state.ChipRestored = 0;
    if (!restoring && chip.KeepIcFileName == 0) chip.IcFileName = chip.SelectedIcFile;
    if (chip.IcFileName.empty()) return 0;
    if (OwnFolderGone()) return Refuse(chip, state, kOwnFolderGoneText);

    std::error_code ec;
    const std::filesystem::path file = HostPath(chip.IcFileName);
    const ProfileFile ini(file);
    if (!std::filesystem::is_regular_file(file, ec) || !ini.Exists())
        return Refuse(chip, state, "IFile is not existence !!");

    ChipRecord next = chip;
    next.DeviceParamBlock.fill(0);
    StateValues values;
    std::array<std::string, 4> images;
    try {
        images = ReadKeys(ChipKeys(ini), next, values, voltageSet, unitIndex, unitOffset);
    } catch (const IntConversionError& error) {
        return Refuse(chip, state, error.what());
    } catch (const LoadStop& stop) {
        return Refuse(chip, state, stop.message);
    }

    const std::string folder = state.AppDir + "\\FPGA\\";
    next.FPGAFile = folder + images[0];
    next.UserWav = folder + images[1];
    next.PinScanFPGA = folder + images[2];
    next.PinScanDRV = folder + images[3];
    const std::pair<const std::string*, const std::string*> checkOrder[] = {
        {&next.UserWav, &images[1]}, {&next.FPGAFile, &images[0]},
        {&next.PinScanDRV, &images[3]}, {&next.PinScanFPGA, &images[2]}};
    for (const auto& [path, text] : checkOrder)
        if (!StaysInFolder(*text) || !HostFileExists(*path) || !ImageInsideFolder(state.AppDir, *path))
            return Refuse(chip, state, "No found " + *text);  // the name as the chip file writes it

    if (!LoadFpgaFiles(state, next.FPGAFile, next.UserWav, next.PinScanDRV, next.PinScanFPGA))
        return Refuse(chip, state, "");  // LoadFpgaFiles has told the operator

    next.MissingFileCount = 0;
    chip = std::move(next);
    state.BytesPerWord = values.BytesPerWord;
    state.ManCode = values.ManCode;
    state.DevCode = values.DevCode;
    state.VccPin2Raw = values.VccPin2Raw;
    state.HasFuseMap = values.HasFuseMap;
    return 1;
}

int ReloadChipForStep(ChipRecord& chip, MainWindowState& state, std::function<void()> refused) {
    // The step's view belongs to this reload alone, however it ends: a later chip selection shows none.
    struct ForThisReload {
        MainWindowState& state;
        ~ForThisReload() { state.ChipLoadRefused = nullptr; }
    } scope{state};
    state.ChipLoadRefused = std::move(refused);
    return LoadChipIni(chip, state);
}

uint8_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

void DecodeAllPinDef(ChipRecord& chip, std::string_view code) {
    std::array<uint8_t, kPinCodeChars> d{};
    for (std::size_t i = 0; i < d.size() && i < code.size(); ++i) d[i] = HexDigitValue(code[i]);
    for (std::size_t j = 0; j < 6; ++j) {
        const auto byte = static_cast<uint8_t>((d[2 * j] % 4) * 64 + d[2 * j + 1] * 4 + d[2 * j + 2] / 4);
        for (std::size_t bit = 0; bit < 8; ++bit) chip.AllPinFlags[8 * j + bit] = (byte >> (7 - bit)) & 1;
    }
}

uint8_t DecodeChipCode(std::string_view text) {
    if (text == "NONE") return 0;
    auto digit = [&](std::size_t i) { return i < text.size() ? HexDigitValue(text[i]) : uint8_t{0}; };
    // "AD" counts both characters; "00AD" only the third and fourth.
    if (text.size() <= 2) return static_cast<uint8_t>(16 * digit(0) + digit(1));
    return static_cast<uint8_t>(16 * digit(2) + digit(3));
}

std::string ReadChipText(const std::string& icFile, std::string_view key, std::string_view fallback,
                         std::size_t maxLen) {
    return ReadProfileString(HostPath(icFile), kChipSection, key, fallback, maxLen);
}

int32_t ReadChipInt(const std::string& icFile, std::string_view key) {
    return LenientInt(ReadChipText(icFile, key, "0"), 0);
}
