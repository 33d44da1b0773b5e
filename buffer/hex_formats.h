#pragma once
// Intel HEX, Motorola S-record and Tektronix (standard and extended) files: one exact record parser per
// format behind the validators (is this file of that format?) and the decoders (place each record's
// bytes by its absolute address).
#include <cstdint>
#include <span>
#include <string>

#include "buffer/progress.h"

enum class HexFormat { Intel, Motorola, Tektronix };

// Where the parser puts data bytes; addresses are the file's own.
class HexSink {
public:
    virtual ~HexSink() = default;
    // False stops the parse (the sink holds the reason).
    virtual bool Data(uint64_t address, std::span<const uint8_t> bytes) = 0;
};

enum class HexLayout {
    Strict,  // records follow each other, each line ended by CR LF or LF (the validators)
    Free     // anything between records is skipped (the decoders)
};

enum class HexStatus { Ok, BadRecord, NoRecord, SinkStopped };

struct HexParseResult {
    HexStatus status = HexStatus::Ok;
    uint64_t records = 0;    // records whose checksum was tested
    uint64_t errorAt = 0;    // offset of the failing record
};

// Parses the text; stops at the format's end record, the first error or the text's end. The progress
// bar, when given, is stepped once per hundredth of the text.
HexParseResult ParseHexText(HexFormat format, std::span<const uint8_t> text, HexLayout layout, HexSink* sink,
                            Progress* progress = nullptr);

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
