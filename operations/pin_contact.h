#pragma once
// The chip checks: the pin-contact decoding of the 48-pin socket (pure), the interface through which the
// check drives the Insert Test window, and the result codes the callers act on.
#include <array>
#include <cstdint>
#include <string>

constexpr int kSocketPins = 48;
constexpr uint32_t kNoSecondVccPin = 0xFF;

// CheckPinContact's results (wire values: the callers compare numbers).
enum class PinContactCode : int { LinkFailure = 0, Contact = 1, BadContact = 2, NoChip = 3 };

// The Insert Test window's status codes as ShowInsertStatus takes them.
enum class InsertStatus : int { Insert = 1, CheckIc = 2 };

// What the check needs of the Insert Test window; the window (or a recorder in tests) implements it.
class InsertTestView {
public:
    virtual ~InsertTestView() = default;
    virtual void HidePinMarks() = 0;
    virtual void ShowPinMark(int pin) = 0;  // pin 1..48
    // Code 1: "Please Insert IC!" with the yellow lamp; code 2: "Please Check IC !" with the red lamp.
    virtual void ShowInsertStatus(int code) = 0;
    // Shows the window modally (or updates the one already showing) until a button closes it.
    virtual void ShowModal() = 0;
};

using PinFlags = std::array<uint8_t, kSocketPins>;  // index p - 1 for socket pin p; 0 or 1

struct PinDecodeResult {
    PinContactCode code = PinContactCode::Contact;
    PinFlags marks{};  // the pins drawn as making contact (don't-care pins as the chip file expects them)
};

// Contacts of pins 1..48 from status bytes 2..7, least significant bit first.
PinFlags DecodeContactBits(const std::array<uint8_t, 16>& status);
// Don't-care flags from Data_DoNotCare: one hex digit per 4 pins, bit 0 the lowest pin; any other
// character, the end of the text included, counts as 0.
PinFlags DecodeDoNotCare(const std::string& dataDoNotCare);

// The whole judgement of one scan: empty socket, bad contact or contact, and the marks to draw.
PinDecodeResult DecodePinContact(const std::array<uint8_t, 16>& status, const std::string& dataDoNotCare,
                                 const PinFlags& allPinFlags, uint32_t vccPin2Raw);
