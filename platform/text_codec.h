#pragma once
// Texts from chip files and settings are kept as the bytes they were written in; this turns them into
// UTF-8 for display (ASCII as is, anything else read as Big5, the chip library's other encoding) and
// finds the ASCII marks in them character by character.
#include <cstddef>
#include <string>
#include <string_view>

// Bytes that are not valid Big5 become '?'; never fails.
std::string DisplayText(std::string_view bytes);

// True when the bytes at `at` are one Big5 character of two bytes: a lead byte (0x81-0xFE) and a trail
// byte (0x40-0x7E, 0xA1-0xFE) after it. Any other byte stands alone.
bool IsBig5PairAt(std::string_view bytes, std::size_t at);

// Finds in a text of the chip library or the settings, walking it character by character as
// IsBig5PairAt splits it: the second byte of a Big5 character (0x40-0x7E, so '\', ']', '[', '_', '|'
// among them) is never taken for an ASCII mark, as a reader that turns the text into characters first
// sees it. `from` must start a character: 0, or just past an ASCII text found before. npos: none.

// Where the ASCII text `ascii` starts at a character.
std::size_t FindInBig5(std::string_view text, std::string_view ascii, std::size_t from = 0);
// Where the first character that is one of `asciiBytes` (ASCII) stands.
std::size_t FindFirstOfInBig5(std::string_view text, std::string_view asciiBytes, std::size_t from = 0);
