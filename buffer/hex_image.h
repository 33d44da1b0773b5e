#pragma once
// Decoding a hex file into a flat image: records placed by absolute address (last one wins), the gaps
// between them filled with the fill byte, nothing written beyond the chip or what the chunk files may
// hold. The cost does not depend on the order of the records.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "buffer/chunk_series.h"
#include "buffer/hex_formats.h"
#include "buffer/hex_pass.h"

// Address ranges [from, to), sorted, neither overlapping nor touching.
using AddressRanges = std::vector<std::pair<uint64_t, uint64_t>>;

// Writes decoded records into a series at base + address. Records are gathered in memory by the
// megabyte and written in large pieces, so records in any order cost about the same; the places they
// cover are kept as ranges. Bytes between records are left to FillHexGaps.
class HexImageWriter : public HexSink {
public:
    // chipBytes: the image no data may pass (none: only the chunk files' limit).
    HexImageWriter(ChunkSeries& series, uint64_t base, std::optional<uint64_t> chipBytes = std::nullopt);
    ~HexImageWriter() override;
    bool Data(uint64_t address, std::span<const uint8_t> bytes) override;
    bool Flush() override;
    IoResult Error() const override { return error_; }
    // After Flush: what was written, by file address.
    const AddressRanges& Written();
    // Flush and fill every gap below the end; then Size() bytes from base are the image.
    IoResult Finish(uint8_t fill);
    uint64_t Size() const { return end_; }

private:
    struct Slab;
    Slab& SlabFor(uint64_t index);
    bool WriteSlab(Slab& slab);
    bool WriteOut(uint64_t address, std::span<const uint8_t> bytes);
    bool Refuse(IoResult why);

    ChunkSeries& series_;
    uint64_t base_;
    std::optional<uint64_t> chipBytes_;
    uint64_t end_ = 0;  // one past the highest written address
    std::vector<std::unique_ptr<Slab>> slabs_;
    Slab* last_ = nullptr;
    std::vector<std::pair<uint64_t, PosixFile>> files_;  // a few open chunk files
    AddressRanges written_;
    size_t compactAt_;
    uint64_t clock_ = 0;
    IoResult error_;
};

// Fills [0, end) outside the written ranges with the fill byte, at base; the bar shows the block reached.
IoResult FillHexGaps(ChunkSeries& series, uint64_t base, uint8_t fill, const AddressRanges& written,
                     Progress& progress = NoProgress());

struct HexDecodeOptions {
    std::optional<uint64_t> chipBytes;  // data beyond it is refused (BeyondChipMessage)
    bool fillGaps = true;               // false: the caller fills them (FillHexGaps with run.written)
    HexPassOptions pass;
};

// One decoding pass; the loader's strict pass doubles as the format check.
struct HexDecodeRun {
    HexStatus status = HexStatus::Ok;
    IoResult io;  // the file or disk failure when status is IoFailed
    uint64_t size = 0;
    AddressRanges written;
};
// The bar is shown at 0, stepped per hundredth of the text, filled and closed.
HexDecodeRun DecodeHex(HexFormat format, HexLayout layout, const HexText& text, uint8_t fill, ChunkSeries& series,
                       uint64_t base, Progress& progress, const HexDecodeOptions& options = {});
HexDecodeRun DecodeHexText(HexFormat format, HexLayout layout, std::span<const uint8_t> text, uint8_t fill,
                           ChunkSeries& series, uint64_t base, Progress& progress, const HexDecodeOptions& options = {});

struct DecodeResult {
    uint64_t size = 0;  // one past the highest address written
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
