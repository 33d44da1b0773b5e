#pragma once
// The programmer's self-test report: 512 bytes, a signature, then eighteen 16-byte records (the header
// and the seventeen checks), and how each record reads on its label.
#include <array>
#include <cstdint>
#include <string>

inline constexpr std::uint32_t kSelfTestReportBytes = 512;
inline constexpr int kSelfTestRecords = 18;  // the header and 17 checks, record k on label k

using SelfTestReport = std::array<std::uint8_t, kSelfTestReportBytes>;

// RunSelfTest's results: the report was read and shown; no report came (no programmer, a transfer
// failed); or the programmer answered but its routine failed or the report is no self-test report.
inline constexpr std::uint32_t kSelfTestShown = 0;
inline constexpr std::uint32_t kSelfTestNotConnected = 1;
inline constexpr std::uint32_t kSelfTestFailed = 2;

// The first eight bytes read exactly "Selftest".
bool HasSelfTestSignature(const SelfTestReport& report);

// Record k as its label shows it: a passed record (no ':' or "-Pass-" after it) as its text up to the
// first zero byte; a failed one as its first ten characters and the codes of the bytes after the ':'
// (0-9 as "00".."09", 10-15 as one digit, the rest as two hex digits, each with a blank), cut to 17.
std::string SelfTestLabel(const SelfTestReport& report, int record);
