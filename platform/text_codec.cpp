/*
 * Converts stored text bytes to UTF-8 and finds ASCII marks in them, walking the bytes with
 * IsBig5PairAt so a lead byte and its trail byte move as one character. DisplayText passes ASCII
 * through and converts each Big5 pair with the iconv descriptor a Converter holds, putting '?' for
 * each byte it cannot convert.
 */
#include "platform/text_codec.h"

#include <iconv.h>

#include <algorithm>

namespace {
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); }

// One iconv descriptor per call keeps this safe from any thread.
class Converter {
public:
    // iconv_open returns (iconv_t)-1 when it fails, which ok() checks; the destructor closes only
    // a descriptor that opened.
    Converter() : cd_(iconv_open("UTF-8", "BIG5")) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};
}  // namespace

bool IsBig5PairAt(std::string_view bytes, std::size_t at) {
    return at + 1 < bytes.size() && IsLeadByte(static_cast<unsigned char>(bytes[at])) &&
           IsTrailByte(static_cast<unsigned char>(bytes[at + 1]));
}

std::size_t FindInBig5(std::string_view text, std::string_view ascii, std::size_t from) {
    // Steps two bytes over a Big5 pair and one otherwise, so a match is tried only at character
    // starts: in the bytes A4 5C 5C, a search for '\' (0x5C) skips the pair at 0 and finds it at
    // 2, never at 1.
    for (std::size_t at = from; at < text.size(); at += IsBig5PairAt(text, at) ? 2 : 1)
        if (text.substr(at).starts_with(ascii)) return at;
    return std::string_view::npos;
}

std::size_t FindFirstOfInBig5(std::string_view text, std::string_view asciiBytes, std::size_t from) {
    for (std::size_t at = from; at < text.size(); at += IsBig5PairAt(text, at) ? 2 : 1)
        if (asciiBytes.find(text[at]) != std::string_view::npos) return at;
    return std::string_view::npos;
}

std::string DisplayText(std::string_view bytes) {
    // Text with no byte of 0x80 or above comes back unchanged, without opening iconv.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return std::string(bytes);
    Converter conv;
    std::string out;
    std::string in(bytes);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    while (inLeft > 0) {
        const unsigned char lead = static_cast<unsigned char>(*inPtr);
        if (lead < 0x80) {
            out.push_back(*inPtr++);
            --inLeft;
            continue;
        }
        const bool pair = IsBig5PairAt(std::string_view(inPtr, inLeft), 0);
        if (!conv.ok() || !pair) {  // not a Big5 character (or no Big5 table): show the byte as unknown
            out.push_back('?');
            ++inPtr;
            --inLeft;
            continue;
        }
        // Convert one double-byte character at a time, so a bad pair costs only itself.
        char buffer[8];
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        char* charPtr = inPtr;
        size_t charLeft = 2;
        // Resets the descriptor's shift state, so nothing left over from an earlier pair affects
        // this one.
        iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
        if (iconv(conv.get(), &charPtr, &charLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
            charLeft != 0) {
            // A failed pair gives up only its lead byte: 0x81 0x41 that iconv cannot convert comes
            // out as "?A", the trail byte read again on its own.
            out.push_back('?');
            ++inPtr;
            --inLeft;
            continue;
        }
        out.append(buffer, outPtr);
        inPtr += 2;
        inLeft -= 2;
    }
    return out;
}
