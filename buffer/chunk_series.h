#pragma once
// A series of chunk files (<folder>/<prefix>0.bin, 1, ...) holding one image by 64-bit address: the chip
// image "temp", the block tool's scratch series, the editor's staging file. Bytes no file holds read 0xFF.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "buffer/geometry.h"
#include "buffer/io_result.h"
#include "buffer/progress.h"

inline constexpr const char* kImagePrefix = "temp";
inline constexpr const char* kSourceScratchPrefix = "SourTemp";
inline constexpr const char* kDestScratchPrefix = "DestTemp";
inline constexpr const char* kStagingPrefix = "BufferTempFile";
inline constexpr const char* kConstantSource = "FF";  // names no files: blocks of the fill byte
inline constexpr uint8_t kErasedByte = 0xFF;

// The program's temp folder (<AppDir>/temp unless a test sets another) and its creation at start-up.
std::filesystem::path TempFolder();
void SetTempFolder(const std::filesystem::path& folder);  // empty: back to <AppDir>/temp
IoResult EnsureTempFolder();

class PosixFile;
class WrittenFiles;

// Where an address lies.
struct ChunkPlace {
    uint64_t file = 0;
    uint64_t offset = 0;
};

class ChunkSeries {
public:
    ChunkSeries(std::filesystem::path folder, std::string prefix, ChunkLayout layout);
    // The series of that prefix in the temp folder.
    ChunkSeries(std::string prefix, ChunkLayout layout) : ChunkSeries(TempFolder(), std::move(prefix), layout) {}

    const ChunkLayout& Layout() const { return layout_; }
    const std::string& Prefix() const { return prefix_; }
    std::filesystem::path FilePath(uint64_t file) const;
    ChunkPlace Locate(uint64_t address) const;

    // Opens file n for reading, the one way every reader of the series opens it: never through a symbolic
    // link in its place (an error: its bytes are not the image's) and never waiting on a FIFO or other
    // file that is no regular file (an error at once). A missing file is no error, file stays closed,
    // unless the program folder was deleted under the program (OwnFolderGone): its image went with it.
    IoResult OpenToRead(uint64_t file, PosixFile& out) const;
    // Opens file n for writing, made when missing: the one way every writer of the series opens it,
    // refused as OpenToRead refuses. A file this series wrote before is never made anew: one deleted or
    // replaced meanwhile is refused (see CheckWritten).
    IoResult OpenToWrite(uint64_t file, PosixFile& out) const;
    // The end of a step that wrote through this series (or a copy of it): every file it wrote is still the
    // file under its name. One deleted or replaced meanwhile (a folder half deleted under the program) is
    // a failure naming it, the program folder's message when the folder went. A series object serves one
    // step: it knows what was written through it until it clears its files (RemoveFiles).
    IoResult CheckWritten() const;
    // Bytes no file supplies read 0xFF; only a file that exists but cannot be read is an error.
    IoResult Read(uint64_t address, std::span<uint8_t> dest) const;
    // Split at file boundaries; a file shorter than the write's offset is padded with 0xFF first.
    // Refused before anything is written when the range passes the last file the layout allows.
    IoResult Write(uint64_t address, std::span<const uint8_t> data);
    // Moves the bar to the block reached as it goes.
    IoResult Fill(uint64_t address, uint64_t length, uint8_t value, Progress& progress = NoProgress());
    // Fill for bytes a write may have left as holes: with the erased byte it writes only below a file's
    // end, since past it and in missing files the image reads 0xFF already.
    IoResult FillHoles(uint64_t address, uint64_t length, uint8_t value, Progress& progress = NoProgress());
    // Sets aside disk space for [start, start + length), so a full disk is found before any copying and
    // the files are laid out in one piece.
    IoResult Reserve(uint64_t start, uint64_t length);
    // Clears everything under the series' names, whatever it is (a folder left there goes with its
    // contents, a link without its target). The message names every entry that could not be cleared.
    IoResult RemoveFiles() const;
    // The series the old files go to while RenameTo replaces this one; leftovers there are cleared by
    // the next replacement.
    ChunkSeries SetAside() const;
    // Renames every file of this series to the other prefix, after deleting that prefix's files. Refused,
    // with the other prefix's files as they were, when a file this series wrote is not the one it moved
    // (CheckWritten under the new names).
    IoResult RenameTo(const std::string& prefix) const;
    // One past the last byte any file holds (0 without files).
    uint64_t ImageEnd() const;
    // The checksum every caller uses: unsigned byte sum of [start, start + length), missing bytes 0xFF
    // each. Large ranges are read on every core; the bar shows the block reached.
    IoResult Sum(uint64_t start, uint64_t length, uint64_t& sum, Progress& progress = NoProgress()) const;

    // Refuses a range that passes the last file the layout allows.
    IoResult CheckRange(uint64_t address, uint64_t length) const;

private:
    std::filesystem::path folder_;
    std::string prefix_;
    ChunkLayout layout_;
    std::shared_ptr<WrittenFiles> written_;  // shared by copies: one step may write through several
};

// Writes a series front to back through one open file at a time, for long sequential copies: no open
// per piece. Close reports what the last file's close found.
class ChunkStreamWriter {
public:
    explicit ChunkStreamWriter(ChunkSeries& series);
    ~ChunkStreamWriter();
    ChunkStreamWriter(const ChunkStreamWriter&) = delete;
    ChunkStreamWriter& operator=(const ChunkStreamWriter&) = delete;
    IoResult Write(uint64_t address, std::span<const uint8_t> data);
    IoResult Close();

private:
    ChunkSeries& series_;
    std::unique_ptr<PosixFile> file_;
    uint64_t fileIndex_ = 0;
    uint64_t fileSize_ = 0;
};

// The block tool's and the editor's primitives. Each moves whole blocks, advances the progress bar by
// one per block and stops at the first failed file operation.
IoResult ReadImageRange(uint8_t* dest, const ChunkSeries& source, uint64_t start, uint64_t length);
// Writes [start, start + length) of the source as a fresh series from address 0.
IoResult CopyImageToScratch(const ChunkSeries& source, ChunkSeries& scratch, uint64_t start, uint64_t length,
                            Progress& progress = NoProgress());
// Writes the first length bytes of the source (nullptr: blocks of the fill byte) from dstart on.
IoResult CopyImageRange(const ChunkSeries* source, ChunkSeries& dest, uint64_t dstart, uint64_t length,
                        uint8_t fill, Progress& progress = NoProgress());

// Sums with the 32-bit text every sum is shown as: 8 upper-case hexadecimal digits.
std::string SumText(uint64_t sum);

// The refusal of data that would lie beyond the chip: the first such image address and the chip's size.
std::string BeyondChipMessage(uint64_t address, uint64_t chipBytes);
