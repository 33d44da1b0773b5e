#pragma once
// Texts from chip files and settings are kept as the bytes they were written in; this turns them into
// UTF-8 for display: ASCII as is, anything else read as Big5 (the chip library's other encoding).
#include <string>
#include <string_view>

// Bytes that are not valid Big5 become '?'; never fails.
std::string DisplayText(std::string_view bytes);
