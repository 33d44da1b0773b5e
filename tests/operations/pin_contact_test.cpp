/*
 * Tests the pin-contact decoding: the contact bits in the 16-byte status, the do-not-care text,
 * and the verdict that joins them with the chip's expected pins and second supply pin. Helpers
 * build statuses and flag arrays from 1-based pin numbers.
 */
#include "operations/pin_contact.h"

#include <gtest/gtest.h>

namespace {

using Status = std::array<uint8_t, 16>;

// Status bytes 2..7 with the given pins (1..48) in contact.
Status Contacts(std::initializer_list<int> pins, uint8_t byte8 = 0, uint8_t byte9 = 0) {
    Status s{};
    // Pin p sets bit (p − 1) % 8 of byte 2 + (p − 1) / 8, so pin 9 is bit 0 of byte 3 and pin 48
    // is bit 7 of byte 7. Bytes 8 and 9 carry the flag values given.
    for (int p : pins) s[2 + (p - 1) / 8] |= static_cast<uint8_t>(1u << ((p - 1) % 8));
    s[8] = byte8;
    s[9] = byte9;
    return s;
}

PinFlags Flags(std::initializer_list<int> pins) {
    PinFlags f{};
    // Pin numbers are 1-based; the array is 0-based.
    for (int p : pins) f[p - 1] = 1;
    return f;
}

TEST(DecodeContactBits, PinsMapLeastSignificantBitFirstAcrossBytes) {
    const PinFlags got = DecodeContactBits(Contacts({1, 8, 9, 17, 48}));
    EXPECT_EQ(got, Flags({1, 8, 9, 17, 48}));
}

TEST(DecodeDoNotCare, DigitsCoverFourPinsEachAndOtherCharactersCountZero) {
    struct Case {
        const char* text;
        PinFlags want;
    } cases[] = {
        {"000000000000", Flags({})},
        {"100000000000", Flags({1})},
        {"000000000008", Flags({48})},
        {"a0000000000F", Flags({2, 4, 45, 46, 47, 48})},
        {"G1", Flags({5})},  // 'G' is no digit, and the text ends after two
        {"", Flags({})},
    };
    // Digit d covers pins 4d + 1 to 4d + 4, with bit 0 for the lowest pin. A leading '1' is pin 1,
    // a trailing '8' is pin 48, and a leading 'a' (binary 1010) is pins 2 and 4, so lowercase
    // counts like uppercase.
    for (const auto& c : cases) EXPECT_EQ(DecodeDoNotCare(c.text), c.want) << c.text;
}

// One verdict case: the sensed status and the do-not-care text, the chip's pins, its second supply
// pin or kNoSecondVccPin, and the expected code and marked pins.
struct JudgeCase {
    const char* name;
    Status status;
    const char* dontCare;
    PinFlags expected;
    uint32_t vccPin2;
    PinContactCode code;
    PinFlags marks;
};

TEST(DecodePinContact, JudgesTheSocketAsTheOperatorExpects) {
    const PinFlags chip = Flags({1, 2, 3, 24, 25, 48});
    const JudgeCase cases[] = {
        {"seated chip", Contacts({1, 2, 3, 24, 25, 48}), "000000000000", chip, kNoSecondVccPin,
         PinContactCode::Contact, chip},
        {"one open pin", Contacts({1, 2, 24, 25, 48}), "000000000000", chip, kNoSecondVccPin,
         PinContactCode::BadContact, Flags({1, 2, 24, 25, 48})},
        {"extra contact", Contacts({1, 2, 3, 4, 24, 25, 48}), "000000000000", chip, kNoSecondVccPin,
         PinContactCode::BadContact, Flags({1, 2, 3, 4, 24, 25, 48})},
        {"open pin not checked", Contacts({1, 2, 24, 25, 48}), "400000000000", chip, kNoSecondVccPin,
         PinContactCode::Contact, chip},
        {"empty socket", Contacts({}), "000000000000", chip, kNoSecondVccPin, PinContactCode::NoChip, Flags({})},
        {"empty socket, nothing checked", Contacts({}), "FFFFFFFFFFFF", chip, kNoSecondVccPin,
         PinContactCode::NoChip, Flags({})},
        {"nothing checked draws the chip file", Contacts({5}), "FFFFFFFFFFFF", chip, kNoSecondVccPin,
         PinContactCode::Contact, chip},
        {"second supply flagged", Contacts({1, 2, 3, 24, 25, 48}, 1, 0), "000000000000", chip, 12,
         PinContactCode::BadContact, chip},
        {"flag without second supply", Contacts({1, 2, 3, 24, 25, 48}, 0, 1), "000000000000", chip,
         kNoSecondVccPin, PinContactCode::Contact, chip},
        // With the flag bytes set the empty socket is not counted: the pins alone decide.
        {"flag bytes hide the empty socket", Contacts({}, 1, 0), "000000000000", chip, kNoSecondVccPin,
         PinContactCode::BadContact, Flags({})},
    };
    for (const auto& c : cases) {
        // Marks follow the sensed contacts, except when nothing is checked, where they show the
        // chip's pins. Flag byte 8 with second supply pin 12 fails a seated chip, while byte 9
        // alone without a second pin changes nothing.
        const PinDecodeResult got = DecodePinContact(c.status, c.dontCare, c.expected, c.vccPin2);
        EXPECT_EQ(got.code, c.code) << c.name;
        EXPECT_EQ(got.marks, c.marks) << c.name;
    }
}

}  // namespace
