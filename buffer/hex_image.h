#pragma once
// Decoding a hex file into a flat image: records placed by absolute address (last one wins), the gaps
// between them filled with the fill byte, nothing written beyond what the chunk files may hold.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "buffer/chunk_series.h"
#include "buffer/hex_formats.h"

// Writes decoded records into a series at base + address, coalescing runs into large writes, and fills
// the gaps at the end. Keeps the byte sum of the finished range while records arrive in order.
class HexImageWriter : public HexSink {
public:
    HexImageWriter(ChunkSeries& series, uint64_t base, uint8_t fill);
    bool Data(uint64_t address, std::span<const uint8_t> bytes) override;
    // Flushes and fills every gap below the end; after it, Size() and Sum() describe [base, base + Size()).
    IoResult Finish();
    uint64_t Size() const { return end_; }
    uint64_t Sum() const { return sum_; }
    const IoResult& Error() const { return error_; }

private:
    bool Flush();
    void Mark(uint64_t from, uint64_t to);
    ChunkSeries& series_;
    uint64_t base_;
    uint8_t fill_;
    uint64_t end_ = 0;  // one past the highest written address
    uint64_t sum_ = 0;
    bool inOrder_ = true;
    std::vector<uint8_t> run_;   // pending bytes from runStart_
    uint64_t runStart_ = 0;
    std::vector<std::pair<uint64_t, uint64_t>> written_;  // sorted, merged [from, to)
    IoResult error_;
};

// One decoding pass over hex text already in memory; the loader's strict pass doubles as the format check.
struct HexDecodeRun {
    HexStatus status = HexStatus::Ok;
    IoResult io;  // the file or disk failure when status is SinkStopped
    uint64_t size = 0;
    uint64_t sum = 0;
};
HexDecodeRun DecodeHexText(HexFormat format, HexLayout layout, std::span<const uint8_t> text, uint8_t fill,
                           ChunkSeries& series, uint64_t base, Progress& progress);

struct DecodeResult {
    uint64_t size = 0;  // one past the highest address written
    uint64_t sum = 0;   // byte sum of [0, size) of the decoded image
};

// The decoders: 1 decoded, 0 failed; on a failed record "FORMAT ERROR !" when report is 1, on a file
// or disk failure always a message. The image goes into the series at base.
int DecodeHexFile(HexFormat format, uint8_t fill, uint64_t length, const std::string& fileName, int report,
                  ChunkSeries& series, uint64_t base, DecodeResult& result, Progress& progress = NoProgress());
int DecodeIntelHex(uint8_t fill, uint64_t length, const std::string& fileName, int report, ChunkSeries& series,
                   uint64_t base, DecodeResult& result, Progress& progress = NoProgress());
int DecodeMotorolaS(uint8_t fill, uint64_t length, const std::string& fileName, int report, ChunkSeries& series,
                    uint64_t base, DecodeResult& result, Progress& progress = NoProgress());
int DecodeTektronix(uint8_t fill, uint64_t length, const std::string& fileName, int report, ChunkSeries& series,
                    uint64_t base, DecodeResult& result, Progress& progress = NoProgress());
