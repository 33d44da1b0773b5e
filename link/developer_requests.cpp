#include "link/developer_requests.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "link/usb_transport.h"
#include "platform/text_codec.h"

std::optional<std::uint16_t> ParseTypedValue(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (text.size() - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[at + 2])))
        at += 2;
    std::uint32_t value = 0;
    const std::size_t first = at;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        value = ((value << 4) | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xFFFF;
    }
    if (at == first) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::uint16_t PanelReadLength(const VersionRecord& version) {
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
            if (status.bytes[i] == 0) return text + DisplayText(bytes);
            bytes.push_back(static_cast<char>(status.bytes[i]));
        }
        text += DisplayText(bytes);
    }
    return text;
}

std::uint32_t SendTypedRequest(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint16_t length) {
    std::vector<std::uint8_t> stage(length);
    return UsbVendorRequestOut(request, value, index, length, length ? stage.data() : nullptr);
}
