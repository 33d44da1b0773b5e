#pragma once
// Writing bytes at their absolute addresses as Intel HEX, Motorola S-record or Tektronix hex text:
// 32 data bytes per record, CR LF line ends, each format's header and end records. The output is built
// in a large buffer and handed to the caller's flush in big pieces.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

enum class HexOutput { Intel, MotorolaS1, MotorolaS2, MotorolaS3, Tektronix };

// The last address a format's records can carry.
uint64_t HexLastAddress(HexOutput format);
// The format's name as the save dialog lists it ("Intel Hex", "Motorola S1", ...).
std::string HexOutputName(HexOutput format);

class HexTextWriter {
public:
    static constexpr std::size_t kRecordBytes = 32;
    // Takes the next piece of text; false stops the writer (the caller keeps the reason).
    using Flush = std::function<bool(std::span<const char>)>;

    HexTextWriter(HexOutput format, Flush flush);

    // The header record (S0 for Motorola; the others have none).
    bool Begin();
    // Records for bytes from address on; addresses must not pass HexLastAddress. Intel records never
    // cross a 64 KB boundary, and an extended linear address record comes before each new 64 KB page.
    bool Data(uint64_t address, std::span<const uint8_t> bytes);
    // The end record, then everything still buffered.
    bool End();

private:
    void Record(uint64_t address, const uint8_t* bytes, std::size_t n);
    void IntelLinearBase(uint32_t upper);
    bool FlushIfFull();
    bool FlushAll();

    HexOutput format_;
    Flush flush_;
    std::vector<char> text_;
    std::size_t used_ = 0;
    uint32_t intelUpper_ = 0;  // the upper 16 address bits the last 04 record set
};
