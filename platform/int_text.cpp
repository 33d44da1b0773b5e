/*
 * Parses integer text into a 32-bit signed value. The text may have leading blanks, a sign, and a
 * '$', 'x' or '0x' hex prefix. StrictInt throws on bad text, and LenientInt returns the fallback.
 */
#include "platform/int_text.h"

#include <cstdint>

IntConversionError::IntConversionError(std::string_view text)
    : std::runtime_error(std::string(1, '\'').append(text).append("' is not a valid integer value")) {}

std::optional<int32_t> ParseIntText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits after it, is rejected here. Trailing blanks
    // fail later as non-digits.
    if (i == text.size()) return std::nullopt;
    // Hexadecimal may fill all 32 bits; decimal stops at the signed range (one more when negative).
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * base + digit;
        // Checking after every digit keeps the value far below 64-bit overflow, since limit × 16 +
        // 15 still fits.
        if (value > limit) return std::nullopt;
    }
    // Negates modulo 2^32 and then reinterprets the bits. For example, "-2147483648" gives
    // 0x80000000, the lowest int32, and "$FFFFFFFF" gives -1.
    const auto bits = static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(value) : value);
    return static_cast<int32_t>(bits);
}

int32_t StrictInt(std::string_view text) {
    if (auto value = ParseIntText(text)) return *value;
    throw IntConversionError(text);
}

int32_t LenientInt(std::string_view text, int32_t fallback) {
    return ParseIntText(text).value_or(fallback);
}
