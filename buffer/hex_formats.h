#pragma once
// Intel HEX, Motorola S-record and Tektronix (standard and extended) files: one exact record parser per
// format behind the validators (is this file of that format?) and the decoders (place each record's
// bytes by its absolute address).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "buffer/chunk_series.h"
#include "buffer/posix_file.h"

enum class HexFormat { Intel, Motorola, Tektronix };

// Where the parser puts data bytes; addresses are the file's own.
class HexSink {
public:
    virtual ~HexSink() = default;
    // False stops the parse (Error() holds the reason).
    virtual bool Data(uint64_t address, std::span<const uint8_t> bytes) = 0;
    // Writes out what the sink holds back, at the end of a parse; false as for Data.
    virtual bool Flush() { return true; }
    virtual IoResult Error() const { return {}; }
};

enum class HexLayout {
    Strict,  // records follow each other, each line ended by CR LF or LF (the validators)
    Free     // anything between records is skipped (the decoders)
};

enum class HexStatus {
    Ok,
    BadRecord,
    NoRecord,
    IoFailed  // the text could not be read or the sink could not write (the result's io says which)
};

struct HexParseResult {
    HexStatus status = HexStatus::Ok;
    uint64_t records = 0;    // records whose checksum was tested
    uint64_t errorAt = 0;    // offset of the failing record
    IoResult io;
};

// The text a parse reads: bytes in memory, or the first bytes of a file read as the parse moves on (several
// parses may read one file at once).
class HexText {
public:
    explicit HexText(std::span<const uint8_t> memory) : memory_(memory), size_(memory.size()) {}
    // The first length bytes of a file (fewer when the file is shorter); Open() before use.
    HexText(std::filesystem::path file, uint64_t length) : path_(std::move(file)), size_(length), inFile_(true) {}
    // The same read through a file the caller has open (and keeps open while the text is used), so
    // every parse reads that one file whatever its name comes to stand for meanwhile.
    HexText(const PosixFile& open, std::filesystem::path name, uint64_t length)
        : path_(std::move(name)), size_(length), inFile_(true), shared_(&open) {}
    IoResult Open();
    uint64_t Size() const { return size_; }
    // All of dest from offset; a file that has become shorter since it was opened is a failure.
    IoResult ReadAt(uint64_t offset, std::span<uint8_t> dest) const;
    bool InMemory() const { return !inFile_; }
    std::span<const uint8_t> Memory() const { return memory_; }

private:
    const PosixFile& File() const { return shared_ != nullptr ? *shared_ : file_; }

    std::span<const uint8_t> memory_;
    std::filesystem::path path_;
    uint64_t size_ = 0;
    bool inFile_ = false;
    const PosixFile* shared_ = nullptr;
    PosixFile file_;
};

// The Intel address state records carry from one to the next: the base of the last 02 or 04 record.
struct HexAddressState {
    uint64_t base = 0;
    bool segment = false;  // under an 02 record a data record wraps inside its 64 KB segment
};

// What parsing one range of the text found.
struct HexRangeResult {
    HexParseResult parse;
    bool ended = false;                       // stopped at the format's end record
    bool readFailed = false;                  // the text itself could not be read
    bool standard = false, extended = false;  // Tektronix record kinds seen
    std::optional<uint64_t> firstAddressAt;   // Intel: offset of the range's first 02 or 04 record
    std::optional<HexAddressState> state;     // Intel: the state after the range's last 02 or 04 record
};

// Parses [begin, end) of the text; stops at the format's end record, the first error or end. With no
// start state (an Intel range whose earlier records are parsed elsewhere), data records before the
// range's first address record are checked but not given to the sink. done, when given, counts the
// bytes parsed so far; the parse gives up early when stop becomes true.
HexRangeResult ParseHexRange(HexFormat format, const HexText& text, uint64_t begin, uint64_t end, HexLayout layout,
                             HexSink* sink, std::optional<HexAddressState> start,
                             std::atomic<uint64_t>* done = nullptr, const std::atomic<bool>* stop = nullptr);

// Parses the whole text in memory, in one piece.
HexParseResult ParseHexText(HexFormat format, std::span<const uint8_t> text, HexLayout layout, HexSink* sink);

// Whether a character begins a record of the format (a strict file begins with one).
bool IsRecordMark(HexFormat format, uint8_t c);

// The validators: mode 0 silent, 1 a message when not valid, 2 a message when valid. length: the bytes
// of the file to examine. 1 valid, 0 not valid (also an unreadable file, with a message in mode 1).
int IsIntelHexFile(int mode, const std::string& fileName, uint64_t length);
int IsMotorolaHexFile(int mode, const std::string& fileName, uint64_t length);
int IsTektronixHexFile(int mode, const std::string& fileName, uint64_t length);
int IsHexFile(HexFormat format, int mode, const std::string& fileName, uint64_t length);
// The validators' messages: "File is not Intel Hex format !", "This is Intel Hex format !".
std::string NotFormatMessage(HexFormat format);
std::string FoundFormatMessage(HexFormat format);
