/*
 * Saves the chunked image in one of two ways: as raw binary split over outputs of one chunk file's
 * capacity each, or as one Intel, Motorola or Tektronix hex file for the chosen range. SaveImage
 * works out the output names and has CheckSaveTarget refuse unreachable addresses and outputs in
 * the temp folder before it writes. Each output goes through Outputs into a ReplacementFile. Only
 * after all outputs are finished does Commit replace them in order, so a failed write changes no
 * file.
 */
#include "buffer/save_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "buffer/hex_writer.h"
#include "buffer/input_filters.h"
#include "buffer/posix_file.h"
#include "platform/paths.h"
#include "platform/replace_file.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kCopyStep = 64u << 20;   // in-kernel copies between progress updates
constexpr std::size_t kPiece = 1u << 20;    // reads, pads and plain copies
// Appended when a save fails before any output replaced its file; kPartlyChanged applies when a
// later replacement fails after earlier ones succeeded.
constexpr const char* kNothingChanged = "\nThe save was not completed; no file was changed.";
constexpr const char* kPartlyChanged = "\nThe save was not completed; the files before it hold the new data.";

HexOutput HexOf(SaveFormat format) {
    switch (format) {
    case SaveFormat::MotorolaS1: return HexOutput::MotorolaS1;
    case SaveFormat::MotorolaS2: return HexOutput::MotorolaS2;
    case SaveFormat::MotorolaS3: return HexOutput::MotorolaS3;
    case SaveFormat::Tektronix: return HexOutput::Tektronix;
    default: return HexOutput::Intel;
    }
}

// Counts the whole blocks covering [0, end]: with 0x800-byte blocks, an end of 0x17FF gives 3 and
// 0x1800 gives 4.
uint64_t BlocksUpTo(const ChunkLayout& layout, uint64_t end) { return end / layout.blockBytes + 1; }

// A file of the temp folder under another name (a hard link) would be emptied before it is read.
bool SameAsATempFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    // Compares the path with every entry of the temp folder by identity; a listing error ends the
    // scan and counts as no match.
    for (fs::directory_iterator it(TempFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code same;
        if (fs::equivalent(path, it->path(), same)) return true;
    }
    return false;
}

// The outputs of one save. Each is written beside its file under a temporary name and renamed over it
// only when every output is complete, so a save that fails leaves the old files as they were.
class Outputs {
public:
    IoResult Begin(const fs::path& path) {
        auto file = std::make_unique<ReplacementFile>();
        if (!file->Begin(path))
            return IoResult::Fail(file->Refusal().empty() ? FileErrorText("Cannot create file", path) : file->Refusal());
        files_.push_back(std::move(file));
        paths_.push_back(path);
        return {};
    }
    int Descriptor() const { return files_.back()->Descriptor(); }
    bool Begun() const { return !files_.empty(); }
    // The output being written is complete: flushed, and kept aside until Commit.
    bool Finish() { return files_.back()->Close(); }
    IoResult Commit() {
        for (std::size_t i = 0; i < files_.size(); ++i) {
            // Outputs are replaced in the order they were begun, and the first failure stops the
            // rest, so i == 0 means no file was touched.
            if (!files_[i]->Commit()) {
                const std::string failed = FileErrorText("Cannot replace file", paths_[i]);
                return IoResult::Fail(failed + (i == 0 ? kNothingChanged : kPartlyChanged));
            }
        }
        return {};
    }

private:
    std::vector<std::unique_ptr<ReplacementFile>> files_;
    std::vector<fs::path> paths_;
};

IoResult WriteFailed(const fs::path& path) { return IoResult::Fail(FileErrorText("Cannot write file", path)); }

IoResult PadErased(int out, const fs::path& path, uint64_t at, uint64_t end) {
    // Fills [at, end) with kErasedByte from one buffer of at most 1 MiB, reused for each write.
    const std::vector<uint8_t> pad(static_cast<std::size_t>(std::min<uint64_t>(kPiece, end - at)), kErasedByte);
    while (at < end) {
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(pad.size(), end - at));
        if (!WriteAllAt(out, at, std::span(pad).first(n))) return WriteFailed(path);
        at += n;
    }
    return {};
}

// Copies bytes [0, length) of chunk file n to the output; in the kernel where it can, else piece by piece.
IoResult CopyChunkFile(const ChunkSeries& image, uint64_t n, int out, const fs::path& outPath, uint64_t length,
                       uint64_t& copied, const std::function<void(uint64_t)>& advanced) {
    // copied reports how far the chunk file reached, which may fall short of length; SaveBinary
    // pads the rest.
    copied = 0;
    const fs::path source = image.FilePath(n);
    PosixFile in;
    // An open that succeeds without a descriptor means a missing chunk file: the result is ok with
    // nothing copied, so the whole range is padded.
    if (auto r = image.OpenToRead(n, in); !r || !in.IsOpen()) return r;  // a missing file is padded
    bool inKernel = true;
    std::vector<uint8_t> piece;
    while (copied < length) {
        if (inKernel) {
            // Chunk and output offsets are equal because each output starts at its chunk file's
            // start, and explicit offsets leave both file positions alone.
            loff_t from = static_cast<loff_t>(copied), to = static_cast<loff_t>(copied);
            const ssize_t n = ::copy_file_range(in.Descriptor(), &from, out, &to,
                                                static_cast<std::size_t>(std::min(kCopyStep, length - copied)), 0);
            if (n > 0) {
                copied += static_cast<uint64_t>(n);
                advanced(copied);
                continue;
            }
            if (n == 0) break;  // the chunk file ends here
            if (errno == EINTR) continue;
            // These errors are taken to mean the kernel cannot copy between these files, so the
            // loop falls back to reads and writes. Other errors blame the output when space ran
            // out and the source otherwise.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? WriteFailed(outPath)
                                                                            : IoResult::Fail(FileErrorText("Cannot read file", source));
            inKernel = false;
            piece.resize(kPiece);
        }
        // The fallback path, entered in the same pass that turned the kernel copy off.
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(piece.size(), length - copied));
        const int64_t got = in.ReadAt(copied, std::span(piece).first(want));
        if (got < 0) return IoResult::Fail(FileErrorText("Cannot read file", source));
        if (got == 0) break;
        if (!WriteAllAt(out, copied, std::span<const uint8_t>(piece).first(static_cast<std::size_t>(got))))
            return WriteFailed(outPath);
        copied += static_cast<uint64_t>(got);
        advanced(copied);
    }
    return {};
}

IoResult SaveBinary(const ChunkSeries& image, const std::vector<fs::path>& outputs, uint64_t end, Progress& progress,
                    Outputs& begun) {
    const ChunkLayout& layout = image.Layout();
    // Covers whole blocks from address 0 regardless of the range start: with 0x800-byte blocks and
    // an end of 0x17FF, total is 0x1800 bytes.
    const uint64_t total = BlocksUpTo(layout, end) * layout.blockBytes;
    const uint64_t capacity = layout.FileBytes();
    for (uint64_t n = 0; n < outputs.size(); ++n) {
        const uint64_t base = n * capacity;
        // Each output holds up to one chunk file's capacity, and the last takes what remains of
        // total.
        const uint64_t length = std::min(capacity, total - base);
        if (auto r = begun.Begin(outputs[n]); !r) return r;
        uint64_t copied = 0;
        const auto advanced = [&](uint64_t done) { progress.SetPosition((base + done) / layout.blockBytes); };
        const int out = begun.Descriptor();
        if (auto r = CopyChunkFile(image, n, out, outputs[n], length, copied, advanced); !r) return r;
        // Bytes beyond what the chunk file held are written as erased, so every output reaches its
        // full length.
        if (auto r = PadErased(out, outputs[n], copied, length); !r) return r;
        if (!begun.Finish()) return WriteFailed(outputs[n]);
        progress.SetPosition((base + length) / layout.blockBytes);
    }
    return {};
}

IoResult SaveHex(const ChunkSeries& image, HexOutput format, const fs::path& output, const ToolRange& range,
                 Progress& progress, Outputs& begun) {
    if (auto r = begun.Begin(output); !r) return r;
    const int out = begun.Descriptor();
    uint64_t written = 0;
    // Each flushed piece is written at the running offset, so the text lands in order.
    HexTextWriter writer(format, [&](std::span<const char> text) {
        if (!WriteAllAt(out, written, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) return false;
        written += text.size();
        return true;
    });
    writer.Begin();
    // Reads at most 1 MiB at a time; an empty range gives an empty buffer and no data records.
    std::vector<uint8_t> piece(static_cast<std::size_t>(std::min<uint64_t>(kPiece, range.Length())));
    for (uint64_t done = 0; done < range.Length();) {
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(piece.size(), range.Length() - done));
        const auto bytes = std::span(piece).first(n);
        if (auto r = image.Read(range.start + done, bytes); !r) return r;
        if (!writer.Data(range.start + done, bytes)) return WriteFailed(output);
        done += n;
        progress.SetPosition(done / image.Layout().blockBytes);
    }
    // End adds the end record and flushes, then Finish closes the output so Commit can replace the
    // file.
    if (!writer.End() || !begun.Finish()) return WriteFailed(output);
    return {};
}

}  // namespace

// Hex formats get the name alone. Binary gets one output per blocksPerFile blocks, with the suffix
// after the full name: 5 blocks at 2 per file give "a.bin", "a.bin1" and "a.bin2".
std::vector<fs::path> SaveOutputs(const std::string& name, SaveFormat format, const ChunkLayout& layout, uint64_t end) {
    if (format != SaveFormat::Binary) return {fs::path(name)};
    const uint64_t blocks = BlocksUpTo(layout, end);
    const uint64_t files = (blocks + layout.blocksPerFile - 1) / layout.blocksPerFile;
    std::vector<fs::path> outputs{fs::path(name)};
    for (uint64_t n = 1; n < files; ++n) outputs.emplace_back(name + std::to_string(n));
    return outputs;
}

IoResult CheckSaveTarget(SaveFormat format, const ToolRange& range, const std::vector<fs::path>& outputs) {
    // The temp folder went with the program folder: no output can lie in it, and the image it held is lost.
    if (OwnFolderGone()) return IoResult::Fail(kOwnFolderGoneText);
    if (format != SaveFormat::Binary) {
        const HexOutput hex = HexOf(format);
        // Motorola S1, for example, refuses a range ending at 0x10000, one past 0xFFFF.
        if (range.end > HexLastAddress(hex))
            return IoResult::Fail(HexOutputName(hex) + " records reach address " + IntToHex10(HexLastAddress(hex)) +
                                  " at most; the range ends at " + IntToHex10(range.end) + " !");
    }
    for (const fs::path& output : outputs) {
        // Refused whether the output lies inside the folder or is a hard link to one of its files.
        if (LiesInside(output, TempFolder()) || SameAsATempFile(output))
            return IoResult::Fail("Cannot save into the temp folder " + ShownFile(TempFolder()) +
                                  " : it holds the image itself !");
    }
    return {};
}

IoResult SaveImage(const ChunkSeries& image, SaveFormat format, const std::string& name, const ToolRange& range,
                   Progress& progress) {
    const ChunkLayout& layout = image.Layout();
    const auto outputs = SaveOutputs(name, format, layout, range.end);
    if (auto r = CheckSaveTarget(format, range, outputs); !r) return r;
    Outputs begun;
    IoResult result;
    if (format == SaveFormat::Binary) {
        // Binary progress counts every block up to the end, while hex counts the range length in
        // blocks, rounded up.
        const ProgressScope scope(progress, "Save Data...", BlocksUpTo(layout, range.end));
        result = SaveBinary(image, outputs, range.end, progress, begun);
    } else {
        const ProgressScope scope(progress, "Save Data...", (range.Length() + layout.blockBytes - 1) / layout.blockBytes);
        result = SaveHex(image, HexOf(format), outputs.front(), range, progress, begun);
    }
    // Once an output has begun, no Commit has run yet, so the message adds that no file changed.
    if (!result) return begun.Begun() ? IoResult::Fail(result.message + kNothingChanged) : result;
    return begun.Commit();
}
