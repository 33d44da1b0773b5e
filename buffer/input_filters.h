#pragma once
// The hexadecimal edits' filters, address conversions, range fillers, value checks and small file
// routines shared by the buffer dialogs. They work on texts; the dialogs move the texts in and out of
// their controls (an absent control simply takes no text).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "buffer/geometry.h"

inline constexpr std::size_t kAddressDigits = 10;
inline constexpr std::size_t kByteDigits = 2;
inline constexpr std::size_t kWordDigits = 4;

// The typed character after the key filter: digits, 'A'-'F' and Backspace pass, 'a'-'f' become upper
// case, anything else becomes 0 (the key is dropped).
char FilterHexKey(char key);
// The text cut to its first n characters.
std::string LimitEditText(std::string_view text, std::size_t n);
// The text cut before its first non-hexadecimal character; nothing when it is all hexadecimal (the
// edit is left alone, no caret move).
std::optional<std::string> FilterHexEdit(std::string_view text);

// The load dialog's value checks, in full 64 bits (files and chips reach past 4 GiB): more than 16
// significant digits saturate to the largest value.
int HexTextToValue(std::string_view text, uint64_t& value);
int CheckHexOrder(std::string_view a, std::string_view b, int show);
int CheckHexBelow(std::string_view text, uint64_t limit, int show, uint64_t& value);

// Number to text as the edits show it: upper case, at least 10 digits.
std::string IntToHex10(uint64_t value);
// The twin address of a non-empty text; nothing for an empty one.
std::optional<std::string> ByteToWordAddress(std::string_view byteText);
std::optional<std::string> WordToByteAddress(std::string_view wordText);
// The destination end for the block tool; nothing when a text is empty or end <= start.
std::optional<std::string> CalcDestEndAddress(std::string_view destStart, std::string_view sourceStart,
                                              std::string_view sourceEnd);

struct AddressRangeTexts {
    std::string byteStart, byteEnd, wordStart, wordEnd;
};
// "IC" counts processBlocks, "Max" validBlocks (decimal texts of the main window's edits). Nothing when
// the count is not a number (message shown) or is 0 (no range to show).
std::optional<AddressRangeTexts> FillAddressRange(const ChipGeometry& geometry, std::string_view mode,
                                                  std::string_view processBlocks, std::string_view validBlocks);
// The range of the file last chosen in the load dialog ([LoadDlg] Name of the settings file); nothing
// (after "No File Selected!!") when that file does not exist, nothing when it is empty.
std::optional<AddressRangeTexts> CheckSourceFileChosen(const std::filesystem::path& settingsIni);

int CheckFileExists(const std::string& fileName, int show);
int64_t GetFileLength(const std::string& fileName);  // -1 when it cannot be opened for reading
struct FileEndTexts {
    std::string start, end;
};
// start "0000000000", end = size - 1 in ten digits; end empty for a file that cannot be opened or is empty.
FileEndTexts ShowFileEndAddress(const std::string& fileName);
int ReadIniOkFlag(const std::filesystem::path& iniFile, std::string_view section);
