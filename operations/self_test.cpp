/*
 * Reads the 512-byte self-test report as 16-byte records. It checks the signature in the first
 * eight bytes and turns each record into the text its label shows: either the record's own text,
 * or its name followed by codes for the bytes after the ':'.
 */
#include "operations/self_test.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr std::size_t kRecordBytes = 16;
constexpr std::size_t kNameChars = 10;
constexpr std::size_t kFailureChars = 17;
constexpr char kPassed[] = "-Pass-";
constexpr std::size_t kPassedChars = sizeof kPassed - 1;

// Text up to the first zero byte among `length` bytes.
std::string TextOf(const std::uint8_t* bytes, std::size_t length) {
    const std::uint8_t* end = std::find(bytes, bytes + length, std::uint8_t{0});
    return std::string(bytes, end);
}
}  // namespace

bool HasSelfTestSignature(const SelfTestReport& report) { return std::memcmp(report.data(), "Selftest", 8) == 0; }

std::string SelfTestLabel(const SelfTestReport& report, int record) {
    const std::uint8_t* bytes = report.data() + std::size_t(record) * kRecordBytes;
    const std::uint8_t* colon = std::find(bytes, bytes + kRecordBytes, std::uint8_t{':'});
    // Counts the bytes left after the ':' up to the record's end, or zero when there is no colon,
    // which counts as a pass. For example, a colon at byte 9 leaves 6 bytes, exactly enough for
    // "-Pass-".
    const std::size_t after = colon == bytes + kRecordBytes ? 0 : std::size_t(bytes + kRecordBytes - colon - 1);
    const bool passed = colon == bytes + kRecordBytes ||
                        (after >= kPassedChars && std::memcmp(colon + 1, kPassed, kPassedChars) == 0);
    if (passed) return TextOf(bytes, kRecordBytes);
    std::string codes;
    for (const std::uint8_t* b = colon + 1; b < bytes + kRecordBytes; ++b) {
        char code[8];  // room the compiler can prove for any byte; a byte needs at most 3
        if (*b < 10) std::snprintf(code, sizeof code, "0%u ", unsigned(*b));
        else std::snprintf(code, sizeof code, "%X ", unsigned(*b));
        codes += code;
    }
    // For example, bytes 05 0A 1F after the colon give "05 A 1F ". The codes are cut to 17
    // characters and follow at most ten name characters.
    return TextOf(bytes, kNameChars) + codes.substr(0, kFailureChars);
}
