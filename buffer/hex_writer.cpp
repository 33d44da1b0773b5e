/*
 * Turns address-tagged bytes into Intel HEX, Motorola S-record or Tektronix hex lines. Each
 * record's text is appended to one buffer, and the buffer goes to the caller's flush once a
 * megabyte has built up. Data splits the bytes into records of at most 32 and, for Intel, inserts
 * an extended linear address record whenever the upper 16 address bits change. Record formats a
 * single line with its format's checksum. Call Begin, then Data as often as needed, then End,
 * which adds the end record and flushes the rest.
 */
#include "buffer/hex_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::size_t kFlushBytes = 1u << 20;
// 80 characters: "S3", count, eight address digits, 64 data digits, checksum and CR LF. The buffer
// keeps two of these beyond the flush mark because a record, plus an Intel 04 record before it, is
// appended while used_ is still below kFlushBytes.
constexpr std::size_t kLongestRecord = 2 + 2 + 8 + 2 * HexTextWriter::kRecordBytes + 2 + 2;  // S3 with CR LF
constexpr uint64_t kIntelPage = 0x10000;

// Two upper-case digits per byte value.
constexpr std::array<char, 512> MakeDigits() {
    constexpr char kDigit[] = "0123456789ABCDEF";
    std::array<char, 512> digits{};
    for (int v = 0; v < 256; ++v) {
        digits[2 * v] = kDigit[v >> 4];
        digits[2 * v + 1] = kDigit[v & 15];
    }
    return digits;
}
// Byte value v has its digits at 2v and 2v+1, so 0xA5 reads 'A','5'.
constexpr std::array<char, 512> kDigits = MakeDigits();

// The sum of a byte's two digit values, as Tektronix checksums count.
constexpr std::array<uint8_t, 256> MakeNibbleSums() {
    std::array<uint8_t, 256> sums{};
    for (int v = 0; v < 256; ++v) sums[v] = static_cast<uint8_t>((v >> 4) + (v & 15));
    return sums;
}
constexpr std::array<uint8_t, 256> kNibbleSums = MakeNibbleSums();

inline char* Byte(char* p, uint8_t v) {
    std::memcpy(p, &kDigits[2 * v], 2);
    return p + 2;
}

// Data digits and the plain byte sum of the data.
inline char* DataDigits(char* p, const uint8_t* bytes, std::size_t n, unsigned& sum) {
    for (std::size_t i = 0; i < n; ++i) {
        p = Byte(p, bytes[i]);
        sum += bytes[i];
    }
    return p;
}

inline char* LineEnd(char* p) {
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}

unsigned AddressBytes(HexOutput format) {
    switch (format) {
    case HexOutput::MotorolaS1: return 2;
    case HexOutput::MotorolaS2: return 3;
    case HexOutput::MotorolaS3: return 4;
    default: return 2;
    }
}

}  // namespace

uint64_t HexLastAddress(HexOutput format) {
    switch (format) {
    case HexOutput::Intel: return 0xFFFFFFFF;
    case HexOutput::MotorolaS1: return 0xFFFF;
    case HexOutput::MotorolaS2: return 0xFFFFFF;
    case HexOutput::MotorolaS3: return 0xFFFFFFFF;
    case HexOutput::Tektronix: return 0xFFFF;
    }
    return 0;
}

std::string HexOutputName(HexOutput format) {
    switch (format) {
    case HexOutput::Intel: return "Intel Hex";
    case HexOutput::MotorolaS1: return "Motorola S1";
    case HexOutput::MotorolaS2: return "Motorola S2";
    case HexOutput::MotorolaS3: return "Motorola S3";
    case HexOutput::Tektronix: return "Tektronix HEX";
    }
    return {};
}

HexTextWriter::HexTextWriter(HexOutput format, Flush flush)
    : format_(format), flush_(std::move(flush)), text_(kFlushBytes + kLongestRecord * 2) {}

bool HexTextWriter::FlushAll() {
    if (used_ == 0) return true;
    const bool ok = flush_(std::span<const char>(text_.data(), used_));
    // The buffer is emptied even when the flush fails; the caller sees false and stops.
    used_ = 0;
    return ok;
}

// Flushes only once used_ reaches 1 MiB, so the flush receives large pieces.
bool HexTextWriter::FlushIfFull() { return used_ < kFlushBytes || FlushAll(); }

bool HexTextWriter::Begin() {
    if (format_ == HexOutput::MotorolaS1 || format_ == HexOutput::MotorolaS2 || format_ == HexOutput::MotorolaS3) {
        static constexpr char kHeader[] = "S0030000FC\r\n";  // an empty header at address 0
        std::memcpy(text_.data() + used_, kHeader, sizeof kHeader - 1);
        used_ += sizeof kHeader - 1;
    }
    return true;
}

void HexTextWriter::IntelLinearBase(uint32_t upper) {
    char* p = text_.data() + used_;
    std::memcpy(p, ":02000004", 9);
    p += 9;
    p = Byte(p, static_cast<uint8_t>(upper >> 8));
    p = Byte(p, static_cast<uint8_t>(upper));
    // The Intel checksum is the two's complement of the low byte of the byte sum (count 2, type 4,
    // two address bytes). For upper 0x0001 the sum is 7 and the checksum 0xF9, giving
    // ":020000040001F9".
    const unsigned sum = 2 + 4 + (upper >> 8) + (upper & 0xFF);
    p = Byte(p, static_cast<uint8_t>(0x100 - (sum & 0xFF)));
    p = LineEnd(p);
    used_ = static_cast<std::size_t>(p - text_.data());
    // Remembered so that Data emits the next 04 record only on a page change.
    intelUpper_ = upper;
}

void HexTextWriter::Record(uint64_t address, const uint8_t* bytes, std::size_t n) {
    char* p = text_.data() + used_;
    const auto count = static_cast<uint8_t>(n);
    switch (format_) {
    case HexOutput::Intel: {
        *p++ = ':';
        p = Byte(p, count);
        p = Byte(p, static_cast<uint8_t>(address >> 8));
        p = Byte(p, static_cast<uint8_t>(address));
        p = Byte(p, 0x00);
        // The type byte 00 adds nothing. One byte 0x12 at 0x0100 gives a sum of 1+1+0+0x12 = 0x14
        // and a checksum of 0xEC, so ":0101000012EC". A low byte of 0 yields 0x100, which the cast
        // turns into 00.
        unsigned sum = count + ((address >> 8) & 0xFF) + (address & 0xFF);
        p = DataDigits(p, bytes, n, sum);
        p = Byte(p, static_cast<uint8_t>(0x100 - (sum & 0xFF)));
        break;
    }
    case HexOutput::MotorolaS1:
    case HexOutput::MotorolaS2:
    case HexOutput::MotorolaS3: {
        const unsigned addressBytes = AddressBytes(format_);
        *p++ = 'S';
        *p++ = static_cast<char>('0' + addressBytes - 1);
        // The length byte counts address, data and checksum bytes. S1 with one byte 0x12 at 0x0100
        // gives length 4, sum 4+1+0+0x12 = 0x17 and checksum ~0x17 = 0xE8, so "S104010012E8".
        const auto length = static_cast<uint8_t>(addressBytes + n + 1);
        p = Byte(p, length);
        unsigned sum = length;
        // Address bytes go out most significant first, with i counting down from addressBytes-1 to
        // 0.
        for (unsigned i = addressBytes; i-- > 0;) {
            const auto a = static_cast<uint8_t>(address >> (8 * i));
            p = Byte(p, a);
            sum += a;
        }
        p = DataDigits(p, bytes, n, sum);
        p = Byte(p, static_cast<uint8_t>(~sum));
        break;
    }
    case HexOutput::Tektronix: {
        *p++ = '/';
        const auto hi = static_cast<uint8_t>(address >> 8), lo = static_cast<uint8_t>(address);
        p = Byte(p, hi);
        p = Byte(p, lo);
        p = Byte(p, count);
        // The header checksum is the sum of the digit values of address and count, kept to a byte.
        // For address 0x0100 and one byte 0x12, the header sum is 1+0+1 = 02 and the data sum 1+2
        // = 03, giving "/01000102", then "12", then "03".
        p = Byte(p, static_cast<uint8_t>(kNibbleSums[hi] + kNibbleSums[lo] + kNibbleSums[count]));
        unsigned digits = 0;
        for (std::size_t i = 0; i < n; ++i) {
            p = Byte(p, bytes[i]);
            digits += kNibbleSums[bytes[i]];
        }
        p = Byte(p, static_cast<uint8_t>(digits));
        break;
    }
    }
    p = LineEnd(p);
    used_ = static_cast<std::size_t>(p - text_.data());
}

bool HexTextWriter::Data(uint64_t address, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const uint64_t at = address + done;
        std::size_t n = std::min(kRecordBytes, bytes.size() - done);
        if (format_ == HexOutput::Intel) {
            const auto upper = static_cast<uint32_t>(at >> 16);
            // intelUpper_ starts at 0, so data below 64 KiB gets no 04 record.
            if (upper != intelUpper_) IntelLinearBase(upper);
            // Clips each record at the page end: at 0xFFF0 a 32-byte record shrinks to 16 bytes,
            // and the next pass starts at 0x10000 behind a new 04 record.
            n = static_cast<std::size_t>(std::min<uint64_t>(n, kIntelPage - (at & (kIntelPage - 1))));
        }
        Record(at, bytes.data() + done, n);
        done += n;
        if (!FlushIfFull()) return false;
    }
    return true;
}

bool HexTextWriter::End() {
    const char* end = nullptr;
    switch (format_) {
    case HexOutput::Intel: end = ":00000001FF\r\n"; break;
    case HexOutput::MotorolaS1: end = "S9030000FC\r\n"; break;
    case HexOutput::MotorolaS2: end = "S804000000FB\r\n"; break;
    case HexOutput::MotorolaS3: end = "S70500000000FA\r\n"; break;
    case HexOutput::Tektronix: end = "/00000000\r\n"; break;
    }
    // Data's last FlushIfFull left used_ below 1 MiB, so the end record fits the spare room.
    const std::size_t n = std::strlen(end);
    std::memcpy(text_.data() + used_, end, n);
    used_ += n;
    return FlushAll();
}
