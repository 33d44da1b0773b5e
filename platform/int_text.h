#pragma once
// The two ways chip files and settings turn text into numbers: strict (bad text is an error the caller
// shows) and lenient (bad text gives a default). Accepted: leading blanks, an optional sign, then decimal
// digits or hexadecimal digits after "$", "x", "X", "0x" or "0X".
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Carries exactly "'<text>' is not a valid integer value".
class IntConversionError : public std::runtime_error {
public:
    explicit IntConversionError(std::string_view text);
};

// The 32-bit value of the text, or nothing when the text does not convert. Decimal values must fit a
// signed 32-bit integer; hexadecimal ones may use all 32 bits (0xFFFFFFFF is -1).
std::optional<int32_t> ParseIntText(std::string_view text);

// Strict: throws IntConversionError on bad text. Callers cut the result to their field's width.
int32_t StrictInt(std::string_view text);

// Lenient: the default on bad text.
int32_t LenientInt(std::string_view text, int32_t fallback = 0);
