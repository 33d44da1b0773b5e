/*
 * Cleans and checks the hexadecimal texts of the buffer dialogs and derives address texts from
 * them. It holds the key and text filters, two 64-bit parsers, byte/word conversions and ranges
 * built from block counts or file sizes. Hex64 parses texts the filters already cleaned, while
 * HexSaturated backs the load dialog's checks. Address results are ten-digit upper-case texts, and
 * some failures show a message box before returning nothing.
 */
#include "buffer/input_filters.h"

#include <cinttypes>
#include <cstdio>
#include <system_error>

#include "buffer/posix_file.h"
#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace {

constexpr char kBackspace = 8;
constexpr const char* kZeroAddress = "0000000000";

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Callers pass only characters that IsHex accepted.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

// The 64-bit path; the filters leave only hex digits, anything past them is ignored.
uint64_t Hex64(std::string_view text) {
    uint64_t value = 0;
    for (char c : text) {
        if (!IsHex(c)) break;
        value = value << 4 | static_cast<uint64_t>(HexValue(c));
    }
    return value;
}

// strtoull base 16: leading blanks, then digits; too many significant digits saturate.
uint64_t HexSaturated(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    uint64_t value = 0;
    for (; i < text.size() && IsHex(text[i]); ++i) {
        // Checked before each shift: "10000000000000000" reaches 0x1000000000000000 after 16
        // digits, which exceeds UINT64_MAX >> 4, so the result is UINT64_MAX.
        if (value > (UINT64_MAX >> 4)) return UINT64_MAX;
        value = value << 4 | static_cast<uint64_t>(HexValue(text[i]));
    }
    return value;
}

AddressRangeTexts RangeTexts(uint64_t byteEnd, uint64_t wordEnd) {
    return {kZeroAddress, IntToHex10(byteEnd), kZeroAddress, IntToHex10(wordEnd)};
}

}  // namespace

char FilterHexKey(char key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'F') || key == kBackspace) return key;
    if (key >= 'a' && key <= 'f') return static_cast<char>(key - 'a' + 'A');
    return 0;
}

std::string LimitEditText(std::string_view text, std::size_t n) { return std::string(text.substr(0, n)); }

std::optional<std::string> FilterHexEdit(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // "12G4" gives "12"; any valid digits after the first bad character are dropped too.
        if (!IsHex(text[i])) return std::string(text.substr(0, i));
    }
    return std::nullopt;
}

int HexTextToValue(std::string_view text, uint64_t& value) {
    // Returns 0 in every case; blank or non-hex text parses to 0.
    value = HexSaturated(text);
    return 0;
}

int CheckHexOrder(std::string_view a, std::string_view b, int show) {
    // Returns 1 only when a is strictly greater, so equal values fail like a smaller one.
    if (HexSaturated(a) > HexSaturated(b)) return 1;
    if (show == 1) ShowMessage("Input Value Error !", "Error", MsgIcon::Error);
    return 0;
}

int CheckHexBelow(std::string_view text, uint64_t limit, int show, uint64_t& value) {
    const uint64_t v = HexSaturated(text);
    // value is written only on success, and a limit of 0 fails every text.
    if (v < limit) {
        value = v;
        return 1;
    }
    if (show == 1) ShowMessage("Input Value Error !", "ERROR", MsgIcon::Error);
    return 0;
}

std::string IntToHex10(uint64_t value) {
    char text[24];
    // Zero-padded to ten digits and wider when needed; 16 digits plus the terminator fit in 24.
    std::snprintf(text, sizeof text, "%010" PRIX64, value);
    return text;
}

std::optional<std::string> ByteToWordAddress(std::string_view byteText) {
    if (byteText.empty()) return std::nullopt;
    // Integer division drops an odd byte: byte 0000000003 becomes word 0000000001.
    return IntToHex10(Hex64(byteText) / 2);
}

std::optional<std::string> WordToByteAddress(std::string_view wordText) {
    if (wordText.empty()) return std::nullopt;
    return IntToHex10(Hex64(wordText) * 2);
}

std::optional<std::string> CalcDestEndAddress(std::string_view destStart, std::string_view sourceStart,
                                              std::string_view sourceEnd) {
    if (destStart.empty() || sourceStart.empty() || sourceEnd.empty()) return std::nullopt;
    const uint64_t start = Hex64(sourceStart), end = Hex64(sourceEnd);
    if (end <= start) return std::nullopt;
    // A source of 0x0 to 0xFF copied to 0x1000 ends at 0x10FF.
    return IntToHex10(Hex64(destStart) + (end - start));
}

std::optional<AddressRangeTexts> FillAddressRange(const ChipGeometry& geometry, std::string_view mode,
                                                  std::string_view processBlocks, std::string_view validBlocks) {
    std::string_view countText;
    if (mode == "IC") countText = processBlocks;
    else if (mode == "Max") countText = validBlocks;
    else return std::nullopt;
    int32_t count = 0;
    try {
        count = StrictInt(countText);
    } catch (const IntConversionError& error) {
        ShowMessage(error.what());
        return std::nullopt;
    }
    // No blocks, no range: an end of -1 would be no address.
    if (count <= 0) return std::nullopt;
    // With 2048-byte blocks and a count of 3, the end is 0x17FF and the word end 0x17FF / 2 =
    // 0xBFF.
    const uint64_t end = geometry.BlockBytes() * static_cast<uint64_t>(count) - 1;
    return RangeTexts(end, end / 2);
}

std::optional<AddressRangeTexts> CheckSourceFileChosen(const std::filesystem::path& settingsIni) {
    // Without a settings file the name is "None", which is then tested as a path like any other.
    const std::string name =
        settingsIni.empty() ? std::string("None") : ReadProfileString(settingsIni, "LoadDlg", "Name", "None");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) {
        ShowMessage("No File Selected!!");
        return std::nullopt;
    }
    const uint64_t length = std::filesystem::file_size(name, ec);
    if (ec || length == 0) return std::nullopt;
    // A 5-byte file gives byte end 4 and word end 1, and a 1-byte file gives 0 for both. A failed
    // size query returns nothing, with no message.
    return RangeTexts(length - 1, length >= 2 ? length / 2 - 1 : 0);
}

int CheckFileExists(const std::string& fileName, int show) {
    // An empty name fails quietly, even when show is 1.
    if (fileName.empty()) return 0;
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec)) return 1;
    if (show == 1) ShowMessage("Not Found File ! ", "ERROR", MsgIcon::Error);
    return 0;
}

int64_t GetFileLength(const std::string& fileName) {
    // Opened for reading, as the load will open it: a file we may not read has no length to offer, and
    // a folder or a FIFO none either (refused at once, never waited on).
    PosixFile file;
    if (!file.Open(fileName, PosixFile::Mode::Read)) return -1;
    return file.Size();
}

FileEndTexts ShowFileEndAddress(const std::string& fileName) {
    const int64_t length = GetFileLength(fileName);
    // A length of 0 or -1 leaves the end empty.
    return {kZeroAddress, length > 0 ? IntToHex10(static_cast<uint64_t>(length) - 1) : std::string()};
}

int ReadIniOkFlag(const std::filesystem::path& iniFile, std::string_view section) {
    // A missing OK key reads as "0".
    return LenientInt(ReadProfileString(iniFile, section, "OK", "0"), 0);
}
