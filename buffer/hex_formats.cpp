#include "buffer/hex_formats.h"

#include <algorithm>
#include <array>
#include <vector>

#include "buffer/hex_pass.h"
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

// Character values of the extended Tektronix checksum, as the published format counts the characters
// of symbol names; -1 for the other printable characters, which count 0.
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
// No record is longer than this (Intel: 11 + 2 x 255 characters): a file window keeps at least this
// much text ahead of a record start, so a record is cut only where the text ends.
constexpr size_t kLookahead = 1024;
constexpr size_t kWindowBytes = 1u << 20;
constexpr uint64_t kSegmentBytes = 0x10000;
constexpr uint64_t kReportBytes = 256u << 10;  // how often a parse tells how far it got

enum class Outcome { Data, End, Bad, Stopped };

struct Record {
    Outcome outcome = Outcome::Bad;
    size_t size = 0;       // characters the record takes
    bool counted = true;   // a tested record for the "at least one" rule
    bool extended = false; // Tektronix '%' record
    bool address = false;  // Intel 02 or 04 record
};

// One record at a time, given the text from its first character on (avail characters of it).
class Parser {
public:
    Parser(HexSink* sink, std::optional<HexAddressState> start)
        : sink_(sink), state_(start.value_or(HexAddressState{})), known_(start.has_value()) {}

    Record Parse(HexFormat format, const uint8_t* text, size_t avail) {
        t_ = text;
        n_ = avail;
        switch (format) {
        case HexFormat::Intel: return Intel();
        case HexFormat::Motorola: return Motorola();
        case HexFormat::Tektronix: return t_[0] == '/' ? Tektronix() : TektronixExtended();
        }
        return {};
    }
    // The state after the last address record, when the text had one.
    std::optional<HexAddressState> LastState() const { return sawAddress_ ? std::optional(state_) : std::nullopt; }

private:
    int Nibble(size_t at) const { return kHex[t_[at]]; }
    int Byte(size_t at) const {
        const int hi = kHex[t_[at]];
        const int lo = kHex[t_[at + 1]];
        return (hi | lo) < 0 ? -1 : (hi << 4 | lo);
    }
    bool Fits(size_t size) const { return size <= n_; }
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
    Outcome Emit(uint64_t address, const uint8_t* bytes, size_t count) {
        if (sink_ != nullptr && count > 0 && !sink_->Data(address, std::span(bytes, count))) return Outcome::Stopped;
        return Outcome::Data;
    }

    // ':' LL AAAA TT data CC; the sum of every byte, checksum included, is 0 mod 256.
    Record Intel() {
        constexpr size_t kFrame = 11;
        if (!Fits(kFrame)) return {};
        const int ll = Byte(1);
        const int ah = Byte(3);
        const int al = Byte(5);
        const int tt = Byte(7);
        if ((ll | ah | al | tt) < 0) return {};
        const size_t count = static_cast<size_t>(ll);
        const size_t size = kFrame + 2 * count;
        if (!Fits(size)) return {};
        unsigned sum = static_cast<unsigned>(ll + ah + al + tt);
        if (!Bytes(9, count, sum)) return {};
        const int cc = Byte(9 + 2 * count);
        if (cc < 0 || ((sum + static_cast<unsigned>(cc)) & 0xFF) != 0) return {};
        const uint64_t word = ll >= 2 ? (uint64_t{buf_[0]} << 8 | buf_[1]) : 0;
        Record r{Outcome::Data, size};
        switch (tt) {
        case 0x00: {
            if (ll == 0) return {};
            if (!known_) break;  // placed by the parse that knows the base
            const uint64_t offset = static_cast<uint64_t>(ah) << 8 | static_cast<uint64_t>(al);
            if (state_.segment && offset + count > kSegmentBytes) {
                // Under a segment base the record wraps to the start of its segment.
                const size_t first = static_cast<size_t>(kSegmentBytes - offset);
                r.outcome = Emit(state_.base + offset, buf_.data(), first);
                if (r.outcome == Outcome::Data) r.outcome = Emit(state_.base, buf_.data() + first, count - first);
            } else {
                r.outcome = Emit(state_.base + offset, buf_.data(), count);
            }
            break;
        }
        case 0x01:
            if (ll != 0) return {};
            r.outcome = Outcome::End;
            r.counted = false;
            break;
        case 0x02:
        case 0x04:
            if (ll != 2) return {};
            state_ = tt == 0x02 ? HexAddressState{word << 4, true} : HexAddressState{word << 16, false};
            known_ = sawAddress_ = true;
            r.address = true;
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
    Record Motorola() {
        // Address bytes per type; 0 marks a type that is not allowed.
        static constexpr std::array<size_t, 10> kAddressBytes = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
        if (!Fits(4)) return {};
        const int type = t_[1] - '0';
        if (type < 0 || type > 9 || kAddressBytes[static_cast<size_t>(type)] == 0) return {};
        const size_t addressBytes = kAddressBytes[static_cast<size_t>(type)];
        const int cc = Byte(2);
        if (cc < 0) return {};
        const size_t count = static_cast<size_t>(cc);
        const bool carriesData = type <= 3;
        if (count < addressBytes + 1 || (!carriesData && count != addressBytes + 1)) return {};
        const size_t size = 4 + 2 * count;
        if (!Fits(size)) return {};
        unsigned sum = static_cast<unsigned>(cc);
        if (!Bytes(4, count, sum) || (sum & 0xFF) != 0xFF) return {};
        Record r{Outcome::Data, size};
        if (type >= 1 && type <= 3) {
            uint64_t address = 0;
            for (size_t i = 0; i < addressBytes; ++i) address = address << 8 | buf_[i];
            r.outcome = Emit(address, buf_.data() + addressBytes, count - 1 - addressBytes);
        }
        return r;
    }

    // '/' AAAA LL HH data DD: HH sums the six header digits, DD the data digits.
    Record Tektronix() {
        constexpr size_t kHeader = 9;
        if (!Fits(kHeader)) return {};
        unsigned headerSum = 0;
        uint64_t address = 0;
        for (size_t i = 1; i <= 6; ++i) {
            const int d = Nibble(i);
            if (d < 0) return {};
            headerSum += static_cast<unsigned>(d);
            if (i <= 4) address = address << 4 | static_cast<uint64_t>(d);
        }
        const int ll = Byte(5);
        const int hh = Byte(7);
        if (hh < 0 || (headerSum & 0xFF) != static_cast<unsigned>(hh)) return {};
        if (ll == 0) return {Outcome::End, kHeader};
        const size_t size = kHeader + 2 * static_cast<size_t>(ll) + 2;
        if (!Fits(size)) return {};
        unsigned dataSum = 0;
        for (size_t i = 0; i < static_cast<size_t>(ll); ++i) {
            const int b = Byte(kHeader + 2 * i);
            if (b < 0) return {};
            buf_[i] = static_cast<uint8_t>(b);
            dataSum += static_cast<unsigned>((b >> 4) + (b & 0xF));
        }
        const int dd = Byte(kHeader + 2 * static_cast<size_t>(ll));
        if (dd < 0 || (dataSum & 0xFF) != static_cast<unsigned>(dd)) return {};
        return {Emit(address, buf_.data(), static_cast<size_t>(ll)), size};
    }

    // Every character after the '%' but the checksum's two, each by the published character value.
    unsigned CharacterSum(size_t size) const {
        unsigned sum = 0;
        for (size_t i = 1; i < size; ++i)
            if (i != 4 && i != 5) sum += static_cast<unsigned>(std::max<int>(kTekValue[t_[i]], 0));
        return sum;
    }

    // The same with hex-digit fields counted by their value in either case: all of a data or
    // termination record; in a symbol record everything but the characters of the names. Nothing when
    // a symbol record's fields do not parse.
    std::optional<unsigned> FieldSum(size_t size, int type) const {
        unsigned sum = 0;
        const auto value = [&](size_t i) {
            const int v = kHex[t_[i]];
            return static_cast<unsigned>(v >= 0 ? v : std::max<int>(kTekValue[t_[i]], 0));
        };
        if (type != 3) {
            for (size_t i = 1; i < size; ++i)
                if (i != 4 && i != 5) sum += value(i);
            return sum;
        }
        sum = value(1) + value(2) + value(3);
        size_t i = 6;
        // A length digit (0 stands for 16), then that many characters: a name, or the digits of a value.
        const auto field = [&](bool name) {
            if (i >= size || Nibble(i) < 0) return false;
            const size_t length = Nibble(i) == 0 ? 16 : static_cast<size_t>(Nibble(i));
            sum += value(i++);
            if (size - i < length) return false;
            for (size_t k = 0; k < length; ++k, ++i) {
                if (!name && Nibble(i) < 0) return false;
                sum += name ? static_cast<unsigned>(std::max<int>(kTekValue[t_[i]], 0)) : value(i);
            }
            return true;
        };
        if (!field(true)) return std::nullopt;  // the section's name
        while (i < size) {
            // A section range (1) carries two values, a symbol its name and value.
            const int kind = Nibble(i);
            if (kind < 0) return std::nullopt;
            sum += value(i++);
            const bool ok = kind == 1 ? field(false) && field(false) : field(true) && field(false);
            if (!ok) return std::nullopt;
        }
        return sum;
    }

    // '%' NN T CC N address data: NN counts the characters after '%', CC sums the values of all of them
    // but its own two; N is the number of address digits. Symbol records (type 3) carry names.
    Record TektronixExtended() {
        constexpr size_t kFixed = 6;  // NN, T, CC, N
        if (!Fits(kFixed + 1)) return {};
        const int nn = Byte(1);
        if (nn < 0 || static_cast<size_t>(nn) < kFixed || !Fits(1 + static_cast<size_t>(nn))) return {};
        const size_t size = 1 + static_cast<size_t>(nn);
        const int type = Nibble(3);
        const int cc = Byte(4);
        if (cc < 0) return {};
        bool allHex = true;
        for (size_t i = 1; i < size; ++i) {
            if (i == 4 || i == 5) continue;
            const uint8_t c = t_[i];
            if (c <= ' ' || c > '~') return {};
            allHex = allHex && Nibble(i) >= 0;
        }
        // Files that count every character by its published value (as they did before lower-case hex
        // digits were read by their value) stay valid.
        const auto matches = [cc](unsigned sum) { return (sum & 0xFF) == static_cast<unsigned>(cc); };
        const std::optional<unsigned> fields = FieldSum(size, type);
        if (!(fields && matches(*fields)) && !matches(CharacterSum(size))) return {};
        Record r{Outcome::Data, size};
        r.extended = true;
        if (type == 3) return r;  // symbol record: no data
        if ((type != 6 && type != 8) || !allHex) return {};
        const int digits = Nibble(6);
        if (digits < 1 || digits > 8 || size < kFixed + 1 + static_cast<size_t>(digits)) return {};
        uint64_t address = 0;
        for (size_t i = 0; i < static_cast<size_t>(digits); ++i)
            address = address << 4 | static_cast<uint64_t>(Nibble(7 + i));
        const size_t dataAt = 7 + static_cast<size_t>(digits);
        const size_t dataDigits = size - dataAt;
        if (type == 8) {
            if (dataDigits != 0) return {};
            r.outcome = Outcome::End;
            return r;
        }
        if (dataDigits % 2 != 0) return {};
        unsigned ignored = 0;
        Bytes(dataAt, dataDigits / 2, ignored);
        r.outcome = Emit(address, buf_.data(), dataDigits / 2);
        return r;
    }

    const uint8_t* t_ = nullptr;
    size_t n_ = 0;
    HexSink* sink_;
    HexAddressState state_;
    bool known_;               // data records before the first address record are placed elsewhere
    bool sawAddress_ = false;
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

// The text from a position on: all of it when it is in memory, else a window read from the file that
// always holds more than kLookahead characters ahead unless the range ends sooner.
class TextWindow {
public:
    TextWindow(const HexText& text, uint64_t end) : text_(text), end_(end) {}

    // Empty when the file could not be read (failure says why).
    std::span<const uint8_t> From(uint64_t pos) {
        if (text_.InMemory()) return text_.Memory().subspan(static_cast<size_t>(pos), static_cast<size_t>(end_ - pos));
        const uint64_t filledEnd = start_ + filled_;
        if (pos < start_ || pos >= filledEnd || (filledEnd < end_ && filledEnd - pos <= kLookahead)) {
            buffer_.resize(kWindowBytes);
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kWindowBytes, end_ - pos));
            failure = text_.ReadAt(pos, std::span(buffer_).first(n));
            if (!failure) return {};
            start_ = pos;
            filled_ = n;
        }
        return std::span<const uint8_t>(buffer_).subspan(static_cast<size_t>(pos - start_),
                                                         static_cast<size_t>(start_ + filled_ - pos));
    }
    IoResult failure;

private:
    const HexText& text_;
    uint64_t end_;
    uint64_t start_ = 0;
    size_t filled_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace

IoResult HexText::Open() {
    if (!inFile_) return {};
    if (shared_ == nullptr && !file_.Open(path_, PosixFile::Mode::Read))
        return IoResult::Fail(file_.OpenErrorText(path_));
    const int64_t size = File().Size();
    if (size < 0) return IoResult::Fail(FileErrorText("Cannot read file", path_));
    size_ = std::min(size_, static_cast<uint64_t>(size));
    return {};
}

IoResult HexText::ReadAt(uint64_t offset, std::span<uint8_t> dest) const {
    if (!inFile_) {
        std::copy_n(memory_.begin() + static_cast<long>(offset), dest.size(), dest.begin());
        return {};
    }
    const int64_t got = File().ReadAt(offset, dest);
    if (got < 0) return IoResult::Fail(FileErrorText("Cannot read file", path_));
    if (static_cast<size_t>(got) < dest.size())
        return IoResult::Fail(ShrunkFileText(path_));
    return {};
}

bool IsRecordMark(HexFormat format, uint8_t c) {
    switch (format) {
    case HexFormat::Intel: return c == ':';
    case HexFormat::Motorola: return c == 'S' || c == 's';
    case HexFormat::Tektronix: return c == '/' || c == '%';
    }
    return false;
}

HexRangeResult ParseHexRange(HexFormat format, const HexText& text, uint64_t begin, uint64_t end, HexLayout layout,
                             HexSink* sink, std::optional<HexAddressState> start, std::atomic<uint64_t>* done,
                             const std::atomic<bool>* stop) {
    HexRangeResult result;
    HexParseResult& parse = result.parse;
    Parser parser(sink, start);
    TextWindow window(text, end);
    const bool strict = layout == HexLayout::Strict;
    uint64_t pos = begin, reported = begin;
    const auto fail = [&](HexStatus status, uint64_t at) {
        parse.status = status;
        parse.errorAt = at;
    };
    while (pos < end && parse.status == HexStatus::Ok && !result.ended) {
        if (stop != nullptr && *stop) break;
        const std::span<const uint8_t> view = window.From(pos);
        if (view.empty()) {
            fail(HexStatus::IoFailed, pos);
            parse.io = window.failure;
            result.readFailed = true;
            break;
        }
        const bool last = pos + view.size() == end;
        const size_t safe = last ? view.size() : view.size() - kLookahead;
        size_t i = 0;
        while (i < safe) {
            if (!strict) {
                while (i < view.size() && !IsRecordMark(format, view[i])) ++i;
                if (i >= safe) break;
            } else if (!IsRecordMark(format, view[i])) {
                fail(HexStatus::BadRecord, pos + i);
                break;
            }
            const Record r = parser.Parse(format, view.data() + i, view.size() - i);
            if (r.outcome == Outcome::Bad || r.outcome == Outcome::Stopped) {
                fail(r.outcome == Outcome::Bad ? HexStatus::BadRecord : HexStatus::IoFailed, pos + i);
                if (sink != nullptr && r.outcome == Outcome::Stopped) parse.io = sink->Error();
                break;
            }
            if (r.counted) ++parse.records;
            (r.extended ? result.extended : result.standard) = true;
            // The validators take a Tektronix file of one kind only.
            if (strict && result.standard && result.extended) {
                fail(HexStatus::BadRecord, pos + i);
                break;
            }
            if (r.address && !result.firstAddressAt) result.firstAddressAt = pos + i;
            i += r.size;
            if (r.outcome == Outcome::End) {
                result.ended = true;
                break;
            }
            if (strict && pos + i < end && !SkipLineEnd(view, i)) {
                fail(HexStatus::BadRecord, pos + i);
                break;
            }
        }
        pos += i;
        if (done != nullptr && pos - reported >= kReportBytes) {
            *done += pos - reported;
            reported = pos;
        }
    }
    if (done != nullptr) *done += end - reported;
    result.state = parser.LastState();
    if (parse.status == HexStatus::Ok && sink != nullptr && !sink->Flush()) {
        fail(HexStatus::IoFailed, pos);
        parse.io = sink->Error();
    }
    return result;
}

HexParseResult ParseHexText(HexFormat format, std::span<const uint8_t> text, HexLayout layout, HexSink* sink) {
    const HexText memory(text);
    HexParseResult result = ParseHexRange(format, memory, 0, text.size(), layout, sink, HexAddressState{}).parse;
    if (result.status == HexStatus::Ok && result.records == 0) result.status = HexStatus::NoRecord;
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
    HexText text(fileName, length);
    if (auto r = text.Open(); !r) {
        if (mode == 1) ShowMessage(r.message, "ERROR !");
        return 0;
    }
    const HexParseResult result = RunHexPass(format, HexLayout::Strict, text, nullptr, NoProgress());
    if (result.status == HexStatus::IoFailed) {
        if (mode == 1) ShowMessage(result.io.message, "ERROR !");
        return 0;
    }
    const bool valid = result.status == HexStatus::Ok;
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
