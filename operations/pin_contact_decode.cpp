/*
 * These functions turn one socket scan's status bytes into per-pin contact flags and judge the
 * scan against the chip's expected pins. DecodePinContact combines DecodeContactBits and
 * DecodeDoNotCare: it applies the flag bytes, replaces don't-care pins with the expected flags and
 * compares the rest. All of them are pure and keep no state.
 */
#include "operations/pin_contact.h"

namespace {
constexpr int kContactByte = 2;  // status bytes 2..7 carry the contacts
constexpr int kFlagByteA = 8;    // bytes 8 and 9: 0 in the normal case
constexpr int kFlagByteB = 9;
constexpr int kDoNotCareDigits = kSocketPins / 4;

// Any character that is not a hex digit reads as 0, so its four pins are compared normally.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}
}  // namespace

PinFlags DecodeContactBits(const std::array<uint8_t, 16>& status) {
    PinFlags contact{};
    // Pin i+1 is bit i%8 of byte 2+i/8. So pin 1 is bit 0 of byte 2, pin 9 is bit 0 of byte 3, and
    // pin 48 is bit 7 of byte 7.
    for (int i = 0; i < kSocketPins; ++i) contact[i] = status[kContactByte + i / 8] >> (i % 8) & 1;
    return contact;
}

PinFlags DecodeDoNotCare(const std::string& dataDoNotCare) {
    PinFlags dontCare{};
    for (int d = 0; d < kDoNotCareDigits; ++d) {
        const int digit = d < static_cast<int>(dataDoNotCare.size()) ? HexDigit(dataDoNotCare[d]) : 0;
        // Example: a first digit '8' marks only pin 4 (index 3) as don't-care. A text shorter than
        // 12 characters leaves the remaining pins at 0.
        for (int b = 0; b < 4; ++b) dontCare[4 * d + b] = digit >> b & 1;
    }
    return dontCare;
}

PinDecodeResult DecodePinContact(const std::array<uint8_t, 16>& status, const std::string& dataDoNotCare,
                                 const PinFlags& allPinFlags, uint32_t vccPin2Raw) {
    PinDecodeResult result;
    PinFlags contact = DecodeContactBits(status);
    const PinFlags dontCare = DecodeDoNotCare(dataDoNotCare);
    bool bad = false;
    int open = 0;
    // Open pins are counted only when both flag bytes are 0. Otherwise open stays 0, so the scan
    // can never read as an empty socket, and it is bad only when the chip has a second Vcc pin.
    if (status[kFlagByteA] == 0 && status[kFlagByteB] == 0) {
        for (uint8_t c : contact) open += c == 0;
    } else if (vccPin2Raw != kNoSecondVccPin) {
        bad = true;  // the programmer flags the second supply pin
    }
    // NoChip needs all 48 pins open; the marks then stay all 0.
    if (open == kSocketPins) {
        result.code = PinContactCode::NoChip;
        return result;
    }
    for (int i = 0; i < kSocketPins; ++i) {
        if (dontCare[i]) {
            // A don't-care pin takes its expected flag, so it can never make the contact bad, and
            // it is drawn the way the chip file expects.
            contact[i] = allPinFlags[i];
        } else if (contact[i] != allPinFlags[i]) {
            bad = true;
        }
        result.marks[i] = contact[i];
    }
    result.code = bad ? PinContactCode::BadContact : PinContactCode::Contact;
    return result;
}
