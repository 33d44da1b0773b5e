/*
 * Stores a chip image as a numbered series of "<prefix><n>.bin" files in one folder, each holding
 * at most the layout's FileBytes bytes. An address maps to the file at address / FileBytes and the
 * offset at address % FileBytes. A missing file, or any bytes past a file's end, read as
 * kErasedByte. Writes open files through OpenToWrite, which reports each one to a shared
 * WrittenFiles record; a file is padded with erased bytes up to the write offset. Sums split the
 * range among worker threads that take pieces from one counter. RenameTo puts a finished series
 * under another prefix and keeps the replaced files aside until the swap has been checked.
 */
#include "buffer/chunk_series.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "buffer/byte_sum.h"
#include "buffer/posix_file.h"
#include "buffer/worker_threads.h"
#include "buffer/written_files.h"
#include "platform/file_owner.h"
#include "platform/paths.h"
#include "platform/unique_fd.h"

namespace {

// A function-local static holds the override; while it is empty, TempFolder falls back to the
// program's own folder.
std::filesystem::path& TempFolderOverride() {
    static std::filesystem::path folder;
    return folder;
}

constexpr uint64_t kPieceBytes = 4u << 20;  // reads and fills go in pieces this large

// The file number of "<prefix><digits>.bin", or nothing for any other name.
std::optional<uint64_t> SeriesIndex(const std::string& name, const std::string& prefix) {
    static constexpr std::string_view kExt = ".bin";
    if (name.size() <= prefix.size() + kExt.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - kExt.size(), kExt.size(), kExt) != 0)
        return std::nullopt;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - kExt.size());
    if (digits.size() > 6 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// A folder that cannot be read, or a listing error, ends the scan with what was found so far; a
// missing folder gives an empty list. The results are sorted by file number.
std::vector<std::pair<uint64_t, std::filesystem::path>> SeriesFiles(const std::filesystem::path& folder,
                                                                    const std::string& prefix) {
    std::vector<std::pair<uint64_t, std::filesystem::path>> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto index = SeriesIndex(it->path().filename().string(), prefix)) files.emplace_back(*index, it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::filesystem::path TempFolder() {
    if (!TempFolderOverride().empty()) return TempFolderOverride();
    return OwnFolder() / "temp";
}

void SetTempFolder(const std::filesystem::path& folder) { TempFolderOverride() = folder; }

IoResult EnsureTempFolder() {
    std::error_code ec;
    const auto folder = TempFolder();
    // create_directories returns true only when it made a folder. Only a newly made folder is
    // opened, without following a link, and handed to the owner of its parent. If that open fails,
    // ownership is left unchanged.
    if (std::filesystem::create_directories(folder, ec)) {
        const UniqueFd made(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (made.get() >= 0) GiveToFolderOwner(made.get(), folder.parent_path());
    }
    if (ec || !std::filesystem::is_directory(folder))
        return IoResult::Fail("Cannot create the folder " + ShownFile(folder) + " : " + ec.message() + " !");
    return {};
}

// Shows the low 32 bits as eight hex digits. For example, a sum of 0x123456789 prints "23456789".
std::string SumText(uint64_t sum) {
    char text[9];
    std::snprintf(text, sizeof text, "%08" PRIX32, static_cast<uint32_t>(sum));
    return text;
}

// Both the address and the chip size are printed as ten hex digits padded with zeros.
std::string BeyondChipMessage(uint64_t address, uint64_t chipBytes) {
    char text[120];
    std::snprintf(text, sizeof text, "Data at address 0x%010" PRIX64 " lies beyond the chip (0x%010" PRIX64 " bytes) !",
                  address, chipBytes);
    return text;
}

// Why a chunk file did not open. With the program folder deleted the file's name means nothing to the
// operator: the folder's message says what happened.
static IoResult OpenRefusal(const PosixFile& file, const std::filesystem::path& path) {
    return IoResult::Fail(OwnFolderGone() ? std::string(kOwnFolderGoneText) : file.OpenErrorText(path));
}

ChunkSeries::ChunkSeries(std::filesystem::path folder, std::string prefix, ChunkLayout layout)
    : folder_(std::move(folder)),
      prefix_(std::move(prefix)),
      layout_(layout),
      written_(std::make_shared<WrittenFiles>()) {}

// The number is written in plain decimal with no padding; for example, prefix "temp" and file 3
// give "temp3.bin".
std::filesystem::path ChunkSeries::FilePath(uint64_t file) const {
    return folder_ / (prefix_ + std::to_string(file) + ".bin");
}

// Example: with 1 GiB files, address 1 GiB + 5 lands in file 1 at offset 5.
ChunkPlace ChunkSeries::Locate(uint64_t address) const {
    const uint64_t capacity = layout_.FileBytes();
    return {address / capacity, address % capacity};
}

// When the file is missing and the folder still exists, this succeeds with out left closed.
// Callers must check IsOpen and treat the whole file as erased.
IoResult ChunkSeries::OpenToRead(uint64_t file, PosixFile& out) const {
    const auto path = FilePath(file);
    if (out.Open(path, PosixFile::Mode::ReadOwn)) return {};
    // A file that is not there reads as erased, but only while its folder is there: with the program
    // folder deleted, a blank image would pass for the one that was lost with it.
    if (out.Missing()) return OwnFolderGone() ? IoResult::Fail(kOwnFolderGoneText) : IoResult{};
    return OpenRefusal(out, path);
}

// The written-file record is asked first whether a file it already recorded still stands at this
// path. Only then is the file opened and its descriptor recorded.
IoResult ChunkSeries::OpenToWrite(uint64_t file, PosixFile& out) const {
    const auto path = FilePath(file);
    if (auto r = written_->StillThere(file, path); !r) return r;
    if (!out.Open(path, PosixFile::Mode::Update)) return OpenRefusal(out, path);
    return written_->Opened(file, out.Descriptor(), path);
}

IoResult ChunkSeries::CheckWritten() const {
    return written_->Check([this](uint64_t file) { return FilePath(file); });
}

// The destination is split at file boundaries, and each piece opens its own file. Bytes that a
// missing file or a short read leaves unfilled become kErasedByte.
IoResult ChunkSeries::Read(uint64_t address, std::span<uint8_t> dest) const {
    while (!dest.empty()) {
        const ChunkPlace place = Locate(address);
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(dest.size(), layout_.FileBytes() - place.offset));
        const auto piece = dest.first(n);
        PosixFile file;
        int64_t got = 0;
        if (auto r = OpenToRead(place.file, file); !r) return r;
        if (file.IsOpen()) {
            got = file.ReadAt(place.offset, piece);
            if (got < 0) return IoResult::Fail(FileErrorText("Cannot read file", FilePath(place.file)));
        }
        std::fill(piece.begin() + got, piece.end(), kErasedByte);
        dest = dest.subspan(n);
        address += n;
    }
    return {};
}

namespace {

// Fills [from, to) of a file with what a hole reads as.
IoResult PadFile(const PosixFile& file, const std::filesystem::path& path, uint64_t from, uint64_t to) {
    // An empty or reversed span writes nothing. Larger gaps are written in pieces of at most 4
    // MiB.
    if (from >= to) return {};
    std::vector<uint8_t> pad(static_cast<size_t>(std::min<uint64_t>(kPieceBytes, to - from)), kErasedByte);
    for (uint64_t at = from; at < to;) {
        const size_t m = static_cast<size_t>(std::min<uint64_t>(pad.size(), to - at));
        if (!file.WriteAt(at, std::span(pad).first(m))) return IoResult::Fail(FileErrorText("Cannot write file", path));
        at += m;
    }
    return {};
}

// Opens a chunk file for writing at offset, padding a shorter file up to it; size is its size then.
IoResult OpenForWrite(const ChunkSeries& series, uint64_t index, uint64_t offset, PosixFile& file, uint64_t& size) {
    // Example: a 100-byte file written at offset 4096 gets bytes 100..4095 padded, and size
    // becomes 4096. A file already longer than the offset is left as it is, and size is its
    // length.
    if (auto r = series.OpenToWrite(index, file); !r) return r;
    const auto path = series.FilePath(index);
    const int64_t found = file.Size();
    if (found < 0) return IoResult::Fail(FileErrorText("Cannot read file", path));
    size = std::max(static_cast<uint64_t>(found), offset);
    return PadFile(file, path, static_cast<uint64_t>(found), offset);
}

}  // namespace

// The limit is tested by subtraction rather than address + length, so huge lengths cannot wrap.
// Any address at or past the limit is refused, even with length 0.
IoResult ChunkSeries::CheckRange(uint64_t address, uint64_t length) const {
    if (address >= layout_.ImageLimit() || length > layout_.ImageLimit() - address)
        return IoResult::Fail("The image would need more than " + std::to_string(layout_.maxFiles) + " temp files !");
    return {};
}

IoResult ChunkSeries::Write(uint64_t address, std::span<const uint8_t> data) {
    // Empty data returns before the range check, so an empty write succeeds at any address.
    if (data.empty()) return {};
    if (auto r = CheckRange(address, data.size()); !r) return r;
    while (!data.empty()) {
        const ChunkPlace place = Locate(address);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(data.size(), layout_.FileBytes() - place.offset));
        const auto path = FilePath(place.file);
        PosixFile file;
        uint64_t size = 0;
        if (auto r = OpenForWrite(*this, place.file, place.offset, file, size); !r) return r;
        // Each piece's file is closed right after writing, and a failed close is reported as a
        // failed write.
        if (!file.WriteAt(place.offset, data.first(n)) || !file.Close())
            return IoResult::Fail(FileErrorText("Cannot write file", path));
        data = data.subspan(n);
        address += n;
    }
    return {};
}

// Keeps one file open across writes that stay within the same chunk file, and closes it only when
// the address moves to another file or Close is called.
ChunkStreamWriter::ChunkStreamWriter(ChunkSeries& series) : series_(series) {}

ChunkStreamWriter::~ChunkStreamWriter() = default;

// Can be called again after closing, because it does nothing without a file. The file is released
// even when closing fails.
IoResult ChunkStreamWriter::Close() {
    if (!file_) return {};
    const bool closed = file_->Close();
    file_.reset();
    if (!closed) return IoResult::Fail(FileErrorText("Cannot write file", series_.FilePath(fileIndex_)));
    return {};
}

// Unlike ChunkSeries::Write, empty data still passes through CheckRange. Within an open file, a
// gap above the largest end written so far is padded; a write below that end overwrites without
// padding.
IoResult ChunkStreamWriter::Write(uint64_t address, std::span<const uint8_t> data) {
    if (auto r = series_.CheckRange(address, data.size()); !r) return r;
    while (!data.empty()) {
        const ChunkPlace place = series_.Locate(address);
        const auto path = series_.FilePath(place.file);
        if (!file_ || place.file != fileIndex_) {
            if (auto r = Close(); !r) return r;
            file_ = std::make_unique<PosixFile>();
            fileIndex_ = place.file;
            if (auto r = OpenForWrite(series_, place.file, place.offset, *file_, fileSize_); !r) return r;
        } else if (auto r = PadFile(*file_, path, fileSize_, place.offset); !r) {
            return r;
        }
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(data.size(), series_.Layout().FileBytes() - place.offset));
        if (!file_->WriteAt(place.offset, data.first(n))) return IoResult::Fail(FileErrorText("Cannot write file", path));
        fileSize_ = std::max<uint64_t>(fileSize_, place.offset + n);
        data = data.subspan(n);
        address += n;
    }
    return {};
}

IoResult ChunkSeries::Reserve(uint64_t start, uint64_t length) {
    if (auto r = CheckRange(start, length); !r) return r;
    // The loop bound cannot wrap, because CheckRange has already ensured length fits below the
    // limit minus start.
    for (uint64_t at = start; at < start + length;) {
        const ChunkPlace place = Locate(at);
        const uint64_t bytes = std::min(layout_.FileBytes() - place.offset, start + length - at);
        const auto path = FilePath(place.file);
        PosixFile out;
        if (auto r = OpenToWrite(place.file, out); !r) return r;
        if (!out.Reserve(place.offset, bytes)) return IoResult::Fail(FileErrorText("Cannot write file", path));
        at += bytes;
    }
    return {};
}

IoResult ChunkSeries::Fill(uint64_t address, uint64_t length, uint8_t value, Progress& progress) {
    // A zero length makes an empty buffer and skips the loop. Progress shows the absolute address
    // reached, in blocks, after each piece of at most 4 MiB.
    std::vector<uint8_t> piece(static_cast<size_t>(std::min(length, kPieceBytes)), value);
    while (length > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, piece.size()));
        if (auto r = Write(address, std::span(piece).first(n)); !r) return r;
        address += n;
        length -= n;
        progress.SetPosition(address / layout_.blockBytes);
    }
    return {};
}

// Only an erased fill can skip bytes: missing files and space past a file's end already read as
// erased, so only bytes inside existing files are written. Example: with 1 GiB files and file 0 at
// 100 MiB, filling 0..1 GiB writes only the first 100 MiB.
IoResult ChunkSeries::FillHoles(uint64_t address, uint64_t length, uint8_t value, Progress& progress) {
    if (value != kErasedByte) return Fill(address, length, value, progress);
    for (const uint64_t end = address + length; address < end;) {
        const ChunkPlace place = Locate(address);
        const uint64_t inFile = std::min(end - address, layout_.FileBytes() - place.offset);
        std::error_code ec;
        const uint64_t size = std::filesystem::file_size(FilePath(place.file), ec);
        if (!ec && size > place.offset) {
            if (auto r = Fill(address, std::min(inFile, size - place.offset), value, progress); !r) return r;
        }
        address += inFile;
    }
    return {};
}

IoResult ChunkSeries::RemoveFiles() const {
    // A folder under one of these names (left by hand, or by a program that used the name) would block
    // every later load or read until removed: it goes too. remove_all never follows a link.
    written_->Forget();
    std::string failed;
    for (const auto& [index, path] : SeriesFiles(folder_, prefix_)) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        if (!ec) continue;
        if (!failed.empty()) failed += '\n';
        failed += "Cannot delete file " + ShownFile(path) + " : " + ec.message() + " !";
    }
    if (!failed.empty()) return IoResult::Fail(failed);
    return {};
}

namespace {

// The set-aside series is the target prefix followed by this suffix; SeriesIndex's digit rule
// keeps its files apart from the target's.
constexpr const char* kAsideSuffix = "Old";  // the replaced image's files until the new ones are in place

std::filesystem::path SeriesPath(const std::filesystem::path& folder, const std::string& prefix, uint64_t index) {
    return folder / (prefix + std::to_string(index) + ".bin");
}

// Renames every file of one series to the other prefix; moved lists what went, so it can be undone.
IoResult MoveSeriesFiles(const std::filesystem::path& folder, const std::string& from, const std::string& to,
                         std::vector<uint64_t>& moved) {
    for (const auto& [index, path] : SeriesFiles(folder, from)) {
        std::error_code ec;
        std::filesystem::rename(path, SeriesPath(folder, to, index), ec);
        if (ec) return IoResult::Fail("Cannot rename file " + ShownFile(path) + " : " + ec.message() + " !");
        moved.push_back(index);
    }
    return {};
}

// Renames the listed files back, ignoring errors, so one file that cannot move does not stop the
// rest.
void UndoMove(const std::filesystem::path& folder, const std::string& from, const std::string& to,
              const std::vector<uint64_t>& moved) {
    for (uint64_t index : moved) {
        std::error_code ec;
        std::filesystem::rename(SeriesPath(folder, to, index), SeriesPath(folder, from, index), ec);
    }
}

}  // namespace

// Same folder and layout under the aside prefix. The new series starts with its own empty
// written-file record.
ChunkSeries ChunkSeries::SetAside() const { return ChunkSeries(folder_, prefix_ + kAsideSuffix, layout_); }

// The order is: clear old leftovers, move the target's current files aside, and rename this series
// to the target. Then check that every written file stands under its new name. On failure, both
// moves are undone in reverse order; on success, the aside files are deleted.
IoResult ChunkSeries::RenameTo(const std::string& prefix) const {
    // The old files go aside first and are deleted last, so a failure part-way puts them back instead of
    // leaving neither image.
    const ChunkSeries setAside = ChunkSeries(folder_, prefix, layout_).SetAside();
    const std::string& aside = setAside.Prefix();
    // An earlier replacement's leftovers: one that stays makes the move aside below fail and say so.
    setAside.RemoveFiles();
    std::vector<uint64_t> old, fresh;
    if (auto r = MoveSeriesFiles(folder_, prefix, aside, old); !r) {
        UndoMove(folder_, prefix, aside, old);
        return r;
    }
    IoResult moved = MoveSeriesFiles(folder_, prefix_, prefix, fresh);
    // What was written must be what now stands under the new names: a file deleted or replaced before
    // its rename would leave a hole in the image, so the old image comes back instead. The message
    // names the file as it was written.
    if (moved)
        moved = written_->Check([&](uint64_t file) { return SeriesPath(folder_, prefix, file); },
                                [this](uint64_t file) { return FilePath(file); });
    if (!moved) {
        UndoMove(folder_, prefix_, prefix, fresh);
        UndoMove(folder_, prefix, aside, old);
        return moved;
    }
    for (uint64_t index : old) {
        std::error_code ec;
        std::filesystem::remove_all(SeriesPath(folder_, aside, index), ec);  // one left is cleared next time
    }
    return {};
}

// The end is the highest file number × FileBytes plus that file's size, capped at FileBytes; empty
// or unreadable files are skipped. For example, file 0 at 1 GiB and file 2 at 10 bytes give 2 GiB
// + 10. A series with no files gives 0.
uint64_t ChunkSeries::ImageEnd() const {
    uint64_t end = 0;
    for (const auto& [index, path] : SeriesFiles(folder_, prefix_)) {
        std::error_code ec;
        const uint64_t size = std::filesystem::file_size(path, ec);
        if (ec || size == 0) continue;
        end = std::max(end, index * layout_.FileBytes() + std::min(size, layout_.FileBytes()));
    }
    return end;
}

namespace {

// One thread's share of a sum: pieces taken in turn from a common counter, each summed through one
// open file at a time.
class SumWorker {
public:
    // Offsets from the shared counter are relative to start, and a worker's running sum is read
    // only after all workers have finished.
    SumWorker(const ChunkSeries& series, uint64_t start, uint64_t length) : series_(series), start_(start), length_(length) {}

    // Sums pieces until none is left or one failed; after each piece, reports the bytes it summed.
    template <typename Report>
    IoResult Run(std::atomic<uint64_t>& next, const std::atomic<bool>& stop, Report report) {
        for (;;) {
            // Each call takes the next 16 MiB share. A worker stops when the shares run out or
            // another worker has raised stop, but it always finishes a share it has already taken.
            const uint64_t at = next.fetch_add(kSharePiece);
            if (at >= length_ || stop) return {};
            const uint64_t n = std::min(kSharePiece, length_ - at);
            if (auto r = SumSpan(start_ + at, n); !r) return r;
            report(n);
        }
    }
    uint64_t Sum() const { return sum_; }

private:
    static constexpr uint64_t kSharePiece = 16u << 20;
    // Small enough to stay in the cache between the read's copy and the sum.
    static constexpr size_t kReadPiece = 256u << 10;

    // The current file stays open while consecutive spans fall in it. A missing file adds inFile ×
    // kErasedByte without reading anything.
    IoResult SumSpan(uint64_t address, uint64_t length) {
        const uint64_t capacity = series_.Layout().FileBytes();
        while (length > 0) {
            const ChunkPlace place = series_.Locate(address);
            const uint64_t inFile = std::min(length, capacity - place.offset);
            if (!file_.IsOpen() || fileIndex_ != place.file) {
                fileIndex_ = place.file;
                if (auto r = series_.OpenToRead(place.file, file_); !r) return r;
            }
            if (!file_.IsOpen()) {
                sum_ += inFile * kErasedByte;
            } else if (auto r = SumFromFile(place, inFile); !r) {
                return r;
            }
            address += inFile;
            length -= inFile;
        }
        return {};
    }

    // The 256 KiB buffer is allocated once per worker on first use and reused for every later
    // read.
    IoResult SumFromFile(const ChunkPlace& place, uint64_t length) {
        if (buffer_.empty()) buffer_.resize(kReadPiece);
        for (uint64_t at = 0; at < length;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(length - at, buffer_.size()));
            const int64_t got = file_.ReadAt(place.offset + at, std::span(buffer_).first(n));
            if (got < 0) return IoResult::Fail(FileErrorText("Cannot read file", series_.FilePath(place.file)));
            sum_ += SumBytes(std::span(buffer_).first(static_cast<size_t>(got)));
            // A short read means the file ended. For example, asking for 256 KiB at the start of a
            // 1 MiB span and getting 100 bytes sums those 100 bytes and counts the remaining bytes
            // of the span as erased.
            if (static_cast<size_t>(got) < n) {
                sum_ += (length - at - static_cast<uint64_t>(got)) * kErasedByte;  // past the file's end
                break;
            }
            at += n;
        }
        return {};
    }

    const ChunkSeries& series_;
    uint64_t start_, length_;
    PosixFile file_;
    uint64_t fileIndex_ = 0;
    std::vector<uint8_t> buffer_;
    uint64_t sum_ = 0;
};

}  // namespace

// Sets sum to 0 first. The thread count is length / 32 MiB, clamped from 1 to WorkerThreads(); for
// example, 100 MiB gives 3 and 10 MiB gives 1. A single worker runs on the calling thread and
// updates progress after every share. Several workers run under RunWhileTicking, where the tick
// updates progress and keeps the window alive.
IoResult ChunkSeries::Sum(uint64_t start, uint64_t length, uint64_t& sum, Progress& progress) const {
    sum = 0;
    std::atomic<uint64_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    const uint64_t blockBytes = layout_.blockBytes;
    constexpr uint64_t kThreadShare = 32u << 20;  // less than this per thread is not worth a thread
    const unsigned threads = static_cast<unsigned>(std::clamp<uint64_t>(length / kThreadShare, 1, WorkerThreads()));
    std::vector<SumWorker> workers;
    workers.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back(*this, start, length);
    std::vector<IoResult> results(threads);
    const auto showDone = [&] { progress.SetPosition((start + done) / blockBytes); };
    if (threads == 1) {
        results[0] = workers[0].Run(next, stop, [&](uint64_t n) {
            done += n;
            showDone();
        });
    } else {
        RunWhileTicking(
            threads,
            [&](unsigned i) {
                results[i] = workers[i].Run(next, stop, [&](uint64_t n) { done += n; });
                // A failing worker raises stop, so the others quit once their current share is
                // done.
                if (!results[i]) stop = true;
            },
            [&] {
                showDone();
                progress.KeepAlive();
            });
        showDone();
    }
    // The first failure in worker order is returned. The sum is only complete when every worker
    // succeeded; the order of addition does not change the result.
    for (unsigned i = 0; i < threads; ++i) {
        if (!results[i]) return results[i];
        sum += workers[i].Sum();
    }
    return {};
}

// dest must hold length bytes, and length must fit in size_t.
IoResult ReadImageRange(uint8_t* dest, const ChunkSeries& source, uint64_t start, uint64_t length) {
    return source.Read(start, std::span(dest, static_cast<size_t>(length)));
}

namespace {

// Moves length bytes block by block: read(offset, piece) then write(offset, piece).
template <typename ReadFn, typename WriteFn>
IoResult CopyBlocks(uint64_t blockBytes, uint64_t length, Progress& progress, ReadFn read, WriteFn write) {
    // Progress takes one step per block before it is read, and a zero length takes no steps. The
    // buffer is no larger than one block or the length.
    std::vector<uint8_t> block(static_cast<size_t>(std::min(blockBytes, length)));
    for (uint64_t offset = 0; offset < length; offset += blockBytes) {
        progress.Step();
        const auto piece = std::span(block).first(static_cast<size_t>(std::min(blockBytes, length - offset)));
        if (auto r = read(offset, piece); !r) return r;
        if (auto r = write(offset, std::span<const uint8_t>(piece)); !r) return r;
    }
    return {};
}

}  // namespace

IoResult CopyImageToScratch(const ChunkSeries& source, ChunkSeries& scratch, uint64_t start, uint64_t length,
                            Progress& progress) {
    // The scratch series is emptied first, then source bytes from start onward are written to
    // scratch from address 0.
    if (auto r = scratch.RemoveFiles(); !r) return r;
    return CopyBlocks(
        scratch.Layout().blockBytes, length, progress,
        [&](uint64_t offset, std::span<uint8_t> piece) { return source.Read(start + offset, piece); },
        [&](uint64_t offset, std::span<const uint8_t> piece) { return scratch.Write(offset, piece); });
}

IoResult CopyImageRange(const ChunkSeries* source, ChunkSeries& dest, uint64_t dstart, uint64_t length, uint8_t fill,
                        Progress& progress) {
    return CopyBlocks(
        dest.Layout().blockBytes, length, progress,
        [&](uint64_t offset, std::span<uint8_t> piece) {
            // A null source writes the fill byte. Otherwise the source is read from its own
            // address 0 and written at dstart in the destination.
            if (source == nullptr) {
                std::fill(piece.begin(), piece.end(), fill);
                return IoResult{};
            }
            return source->Read(offset, piece);
        },
        [&](uint64_t offset, std::span<const uint8_t> piece) { return dest.Write(dstart + offset, piece); });
}
