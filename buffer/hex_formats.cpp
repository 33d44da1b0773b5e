#include "buffer/hex_formats.h"

#include <algorithm>
#include <array>

#include "buffer/posix_file.h"
#include "platform/message_box.h"

namespace {

constexpr std::array<int8_t, 256> MakeHexTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 10);
    return table;
}
constexpr std::array<int8_t, 256> kHex = MakeHexTable();

// Character values of the extended Tektronix checksum, as the published format counts them; -1 for
// the other printable characters, which count 0.
constexpr std::array<int8_t, 256> MakeTekTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
    table['$'] = 36;
    table['%'] = 37;
    table['.'] = 38;
    table['_'] = 39;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 40);
    return table;
}
constexpr std::array<int8_t, 256> kTekValue = MakeTekTable();

constexpr size_t kMaxRecordData = 256;

enum class Outcome { Data, End, Bad, Stopped };

struct Record {
    Outcome outcome = Outcome::Bad;
    size_t size = 0;       // characters the record takes
    bool counted = true;   // a tested record for the "at least one" rule
    bool extended = false; // Tektronix '%' record
};

class Parser {
public:
    Parser(std::span<const uint8_t> text, HexSink* sink) : t_(text.data()), n_(text.size()), sink_(sink) {}

    Record Parse(HexFormat format, size_t pos) {
        switch (format) {
        case HexFormat::Intel: return Intel(pos);
        case HexFormat::Motorola: return Motorola(pos);
        case HexFormat::Tektronix: return t_[pos] == '/' ? Tektronix(pos) : TektronixExtended(pos);
        }
        return {};
    }

private:
    int Nibble(size_t at) const { return kHex[t_[at]]; }
    int Byte(size_t at) const {
        const int hi = kHex[t_[at]];
        const int lo = kHex[t_[at + 1]];
        return (hi | lo) < 0 ? -1 : (hi << 4 | lo);
    }
    bool Fits(size_t pos, size_t size) const { return size <= n_ - pos; }
    // count byte pairs from at into buf_; false on a non-hex digit. Adds them to sum.
    bool Bytes(size_t at, size_t count, unsigned& sum) {
        for (size_t i = 0; i < count; ++i) {
            const int b = Byte(at + 2 * i);
            if (b < 0) return false;
            buf_[i] = static_cast<uint8_t>(b);
            sum += static_cast<unsigned>(b);
        }
        return true;
    }
    Outcome Emit(uint64_t address, size_t count) {
        if (sink_ != nullptr && count > 0 && !sink_->Data(address, std::span(buf_.data(), count)))
            return Outcome::Stopped;
        return Outcome::Data;
    }

    // ':' LL AAAA TT data CC; the sum of every byte, checksum included, is 0 mod 256.
    Record Intel(size_t pos) {
        constexpr size_t kFrame = 11;
        if (!Fits(pos, kFrame)) return {};
        const int ll = Byte(pos + 1);
        const int ah = Byte(pos + 3);
        const int al = Byte(pos + 5);
        const int tt = Byte(pos + 7);
        if ((ll | ah | al | tt) < 0) return {};
        const size_t size = kFrame + 2 * static_cast<size_t>(ll);
        if (!Fits(pos, size)) return {};
        unsigned sum = static_cast<unsigned>(ll + ah + al + tt);
        if (!Bytes(pos + 9, static_cast<size_t>(ll), sum)) return {};
        const int cc = Byte(pos + 9 + 2 * static_cast<size_t>(ll));
        if (cc < 0 || ((sum + static_cast<unsigned>(cc)) & 0xFF) != 0) return {};
        const uint64_t word = ll >= 2 ? (uint64_t{buf_[0]} << 8 | buf_[1]) : 0;
        Record r{Outcome::Data, size};
        switch (tt) {
        case 0x00:
            if (ll == 0) return {};
            r.outcome = Emit(base_ + (static_cast<uint64_t>(ah) << 8 | static_cast<uint64_t>(al)), static_cast<size_t>(ll));
            break;
        case 0x01:
            if (ll != 0) return {};
            r.outcome = Outcome::End;
            r.counted = false;
            break;
        case 0x02:
            if (ll != 2) return {};
            base_ = word << 4;
            break;
        case 0x04:
            if (ll != 2) return {};
            base_ = word << 16;
            break;
        case 0x03:
        case 0x05:
            if (ll != 4) return {};
            break;
        default: return {};
        }
        return r;
    }

    // 'S' t CC address data KK; CC counts address, data and KK; the bytes sum to 0xFF mod 256.
    Record Motorola(size_t pos) {
        // Address bytes per type; 0 marks a type that is not allowed.
        static constexpr std::array<size_t, 10> kAddressBytes = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
        if (!Fits(pos, 4)) return {};
        const int type = t_[pos + 1] - '0';
        if (type < 0 || type > 9 || kAddressBytes[static_cast<size_t>(type)] == 0) return {};
        const size_t addressBytes = kAddressBytes[static_cast<size_t>(type)];
        const int cc = Byte(pos + 2);
        if (cc < 0) return {};
        const size_t count = static_cast<size_t>(cc);
        const bool carriesData = type <= 3;
        if (count < addressBytes + 1 || (!carriesData && count != addressBytes + 1)) return {};
        const size_t size = 4 + 2 * count;
        if (!Fits(pos, size)) return {};
        unsigned sum = static_cast<unsigned>(cc);
        if (!Bytes(pos + 4, count, sum) || (sum & 0xFF) != 0xFF) return {};
        Record r{Outcome::Data, size};
        if (type >= 1 && type <= 3) {
            uint64_t address = 0;
            for (size_t i = 0; i < addressBytes; ++i) address = address << 8 | buf_[i];
            const size_t data = count - 1 - addressBytes;
            std::copy(buf_.begin() + static_cast<long>(addressBytes), buf_.begin() + static_cast<long>(addressBytes + data),
                      buf_.begin());
            r.outcome = Emit(address, data);
        }
        return r;
    }

    // '/' AAAA LL HH data DD: HH sums the six header digits, DD the data digits.
    Record Tektronix(size_t pos) {
        constexpr size_t kHeader = 9;
        if (!Fits(pos, kHeader)) return {};
        unsigned headerSum = 0;
        uint64_t address = 0;
        for (size_t i = 1; i <= 6; ++i) {
            const int d = Nibble(pos + i);
            if (d < 0) return {};
            headerSum += static_cast<unsigned>(d);
            if (i <= 4) address = address << 4 | static_cast<uint64_t>(d);
        }
        const int ll = Byte(pos + 5);
        const int hh = Byte(pos + 7);
        if (hh < 0 || (headerSum & 0xFF) != static_cast<unsigned>(hh)) return {};
        if (ll == 0) return {Outcome::End, kHeader};
        const size_t size = kHeader + 2 * static_cast<size_t>(ll) + 2;
        if (!Fits(pos, size)) return {};
        unsigned dataSum = 0;
        for (size_t i = 0; i < static_cast<size_t>(ll); ++i) {
            const int b = Byte(pos + kHeader + 2 * i);
            if (b < 0) return {};
            buf_[i] = static_cast<uint8_t>(b);
            dataSum += static_cast<unsigned>((b >> 4) + (b & 0xF));
        }
        const int dd = Byte(pos + kHeader + 2 * static_cast<size_t>(ll));
        if (dd < 0 || (dataSum & 0xFF) != static_cast<unsigned>(dd)) return {};
        return {Emit(address, static_cast<size_t>(ll)), size};
    }

    // '%' NN T CC N address data: NN counts the characters after '%', CC sums the values of all of them
    // but its own two; N is the number of address digits. Symbol records (type 3) carry names.
    Record TektronixExtended(size_t pos) {
        constexpr size_t kFixed = 6;  // NN, T, CC, N
        if (!Fits(pos, kFixed + 1)) return {};
        const int nn = Byte(pos + 1);
        if (nn < 0 || static_cast<size_t>(nn) < kFixed || !Fits(pos, 1 + static_cast<size_t>(nn))) return {};
        const size_t size = 1 + static_cast<size_t>(nn);
        const int type = Nibble(pos + 3);
        const int cc = Byte(pos + 4);
        if (cc < 0) return {};
        unsigned sum = 0;
        bool allHex = true;
        for (size_t i = 1; i < size; ++i) {
            if (i == 4 || i == 5) continue;
            const uint8_t c = t_[pos + i];
            if (c <= ' ' || c > '~') return {};
            const int v = std::max<int>(kTekValue[c], 0);  // other symbol characters count 0
            allHex = allHex && Nibble(pos + i) >= 0;
            sum += static_cast<unsigned>(v);
        }
        if ((sum & 0xFF) != static_cast<unsigned>(cc)) return {};
        Record r{Outcome::Data, size};
        r.extended = true;
        if (type == 3) return r;  // symbol record: no data
        if ((type != 6 && type != 8) || !allHex) return {};
        const int digits = Nibble(pos + 6);
        if (digits < 1 || digits > 8 || size < kFixed + 1 + static_cast<size_t>(digits)) return {};
        uint64_t address = 0;
        for (size_t i = 0; i < static_cast<size_t>(digits); ++i)
            address = address << 4 | static_cast<uint64_t>(Nibble(pos + 7 + i));
        const size_t dataAt = pos + 7 + static_cast<size_t>(digits);
        const size_t dataDigits = pos + size - dataAt;
        if (type == 8) {
            if (dataDigits != 0) return {};
            r.outcome = Outcome::End;
            return r;
        }
        if (dataDigits % 2 != 0) return {};
        unsigned ignored = 0;
        Bytes(dataAt, dataDigits / 2, ignored);
        r.outcome = Emit(address, dataDigits / 2);
        return r;
    }

    const uint8_t* t_;
    size_t n_;
    HexSink* sink_;
    uint64_t base_ = 0;  // Intel extended address
    std::array<uint8_t, kMaxRecordData + 8> buf_{};
};

// Skips one line end (CR LF or LF); false when something else follows the record.
bool SkipLineEnd(std::span<const uint8_t> text, size_t& pos) {
    if (pos < text.size() && text[pos] == '\n') {
        ++pos;
        return true;
    }
    if (pos + 1 < text.size() && text[pos] == '\r' && text[pos + 1] == '\n') {
        pos += 2;
        return true;
    }
    return false;
}

}  // namespace

bool IsRecordMark(HexFormat format, uint8_t c) {
    switch (format) {
    case HexFormat::Intel: return c == ':';
    case HexFormat::Motorola: return c == 'S' || c == 's';
    case HexFormat::Tektronix: return c == '/' || c == '%';
    }
    return false;
}

HexParseResult ParseHexText(HexFormat format, std::span<const uint8_t> text, HexLayout layout, HexSink* sink,
                            Progress* progress) {
    Parser parser(text, sink);
    HexParseResult result;
    const size_t tick = std::max<size_t>(text.size() / 100, 1);
    size_t nextTick = tick;
    bool seenStandard = false, seenExtended = false;
    size_t pos = 0;
    while (pos < text.size()) {
        if (layout == HexLayout::Free) {
            while (pos < text.size() && !IsRecordMark(format, text[pos])) ++pos;
            if (pos == text.size()) break;
        } else if (!IsRecordMark(format, text[pos])) {
            result.status = HexStatus::BadRecord;
            result.errorAt = pos;
            return result;
        }
        const Record r = parser.Parse(format, pos);
        if (r.outcome == Outcome::Bad || r.outcome == Outcome::Stopped) {
            result.status = r.outcome == Outcome::Bad ? HexStatus::BadRecord : HexStatus::SinkStopped;
            result.errorAt = pos;
            return result;
        }
        if (r.counted) ++result.records;
        (r.extended ? seenExtended : seenStandard) = true;
        // The validators take a Tektronix file of one kind only.
        if (layout == HexLayout::Strict && seenStandard && seenExtended) {
            result.status = HexStatus::BadRecord;
            result.errorAt = pos;
            return result;
        }
        pos += r.size;
        if (progress != nullptr) {
            for (; pos >= nextTick; nextTick += tick) progress->Step();
        }
        if (r.outcome == Outcome::End) break;
        if (layout == HexLayout::Strict && pos < text.size() && !SkipLineEnd(text, pos)) {
            result.status = HexStatus::BadRecord;
            result.errorAt = pos;
            return result;
        }
    }
    if (result.records == 0) result.status = HexStatus::NoRecord;
    return result;
}

namespace {

const char* FormatName(HexFormat format) {
    switch (format) {
    case HexFormat::Intel: return "Intel";
    case HexFormat::Motorola: return "Motorola";
    case HexFormat::Tektronix: return "Tektronix";
    }
    return "";
}

}  // namespace

std::string FoundFormatMessage(HexFormat format) {
    return std::string("This is ") + FormatName(format) + " Hex format !";
}

std::string NotFormatMessage(HexFormat format) {
    return std::string("File is not ") + FormatName(format) + " Hex format !";
}

int IsHexFile(HexFormat format, int mode, const std::string& fileName, uint64_t length) {
    MappedFile file;
    if (!file.Open(fileName)) {
        if (mode == 1) ShowMessage(FileErrorText("Cannot open file", fileName), "ERROR !");
        return 0;
    }
    auto text = file.Bytes();
    if (length < text.size()) text = text.first(static_cast<size_t>(length));
    MappedPassProgress pass(NoProgress(), file, text.size());
    const bool valid = ParseHexText(format, text, HexLayout::Strict, nullptr, &pass).status == HexStatus::Ok;
    if (!valid && mode == 1) ShowMessage(NotFormatMessage(format), "ERROR !");
    if (valid && mode == 2) ShowMessage(FoundFormatMessage(format), "Auto detect");
    return valid ? 1 : 0;
}

int IsIntelHexFile(int mode, const std::string& fileName, uint64_t length) {
    return IsHexFile(HexFormat::Intel, mode, fileName, length);
}
int IsMotorolaHexFile(int mode, const std::string& fileName, uint64_t length) {
    return IsHexFile(HexFormat::Motorola, mode, fileName, length);
}
int IsTektronixHexFile(int mode, const std::string& fileName, uint64_t length) {
    return IsHexFile(HexFormat::Tektronix, mode, fileName, length);
}
