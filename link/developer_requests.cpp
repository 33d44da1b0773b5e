/*
 * Turns the developer panel's typed text into request arguments and the programmer's replies into
 * text. Typed values are parsed to 16 bits, the read length comes from the version record's
 * component count, and status bytes become labelled lines. Typed OUT requests go to the USB
 * transport with a zero-filled data stage of the announced length.
 */
#include "link/developer_requests.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "link/usb_transport.h"
#include "platform/text_codec.h"

std::optional<std::uint16_t> ParseTypedValue(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    // Also trims trailing blanks. A first non-blank exists here, so find_last_not_of cannot return
    // npos and the length stays valid.
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // The size check leaves a bare "0x" untouched, so its 'x' then fails the digit test and it
    // yields nothing.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        // Only the low 16 bits survive each step, so "12345" gives 0x2345 rather than failing.
        value = ((value << 4) | static_cast<std::uint32_t>(digit)) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(value);
}

std::uint16_t PanelReadLength(const VersionRecord& version) {
    // ComponentCount can be negative, and clamping turns that into 0. For example, 60 components
    // give 1200 bytes, which is cut to 1076.
    const int length = version.ComponentCount() * 20;
    return static_cast<std::uint16_t>(std::clamp(length, 0, int{kPanelReceiveBytes}));
}

std::string StatusBytesText(const ProgrammerStatus& status) {
    static const char* const kLabels[] = {"系統狀態=", "錯誤地址(H)=", "錯誤地址(L)=", "錯誤資料="};
    std::string text;
    for (std::size_t line = 0; line < 4; ++line) {
        if (line > 0) text += '\n';
        text += kLabels[line];
        std::string bytes;
        for (std::size_t i = 2 * line; i < 2 * line + 2; ++i) {
            // A zero byte returns at once, with the bytes gathered so far, and skips every later
            // label.
            if (status.bytes[i] == 0) return text + DisplayText(bytes);
            bytes.push_back(static_cast<char>(status.bytes[i]));
        }
        text += DisplayText(bytes);
    }
    return text;
}

std::uint32_t SendTypedRequest(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint16_t length) {
    // The staged bytes are value-initialised, so the data stage is all zeros. With a length of 0
    // no buffer is passed.
    std::vector<std::uint8_t> stage(length);
    return UsbVendorRequestOut(request, value, index, length, length ? stage.data() : nullptr);
}
