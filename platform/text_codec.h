#pragma once
// Texts from chip files and settings are kept as the bytes they were written in; this turns them into
// UTF-8 for display: ASCII as is, anything else read as Big5 (the chip library's other encoding).
#include <cstddef>
#include <string>
#include <string_view>

// Bytes that are not valid Big5 become '?'; never fails.
std::string DisplayText(std::string_view bytes);

// True when the bytes at `at` are one Big5 character of two bytes: a lead byte (0x81-0xFE) and a trail
// byte (0x40-0x7E, 0xA1-0xFE) after it. Any other byte stands alone.
bool IsBig5PairAt(std::string_view bytes, std::size_t at);
