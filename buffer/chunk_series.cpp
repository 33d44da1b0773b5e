#include "buffer/chunk_series.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "buffer/byte_sum.h"
#include "buffer/posix_file.h"
#include "platform/paths.h"

namespace {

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
    return GetAppDir() / "temp";
}

void SetTempFolder(const std::filesystem::path& folder) { TempFolderOverride() = folder; }

IoResult EnsureTempFolder() {
    std::error_code ec;
    const auto folder = TempFolder();
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder))
        return IoResult::Fail("Cannot create the folder " + folder.string() + " : " + ec.message() + " !");
    return {};
}

std::string SumText(uint64_t sum) {
    char text[9];
    std::snprintf(text, sizeof text, "%08" PRIX32, static_cast<uint32_t>(sum));
    return text;
}

ChunkSeries::ChunkSeries(std::filesystem::path folder, std::string prefix, ChunkLayout layout)
    : folder_(std::move(folder)), prefix_(std::move(prefix)), layout_(layout) {}

std::filesystem::path ChunkSeries::FilePath(uint64_t file) const {
    return folder_ / (prefix_ + std::to_string(file) + ".bin");
}

ChunkPlace ChunkSeries::Locate(uint64_t address) const {
    const uint64_t capacity = layout_.FileBytes();
    return {address / capacity, address % capacity};
}

IoResult ChunkSeries::Read(uint64_t address, std::span<uint8_t> dest) const {
    while (!dest.empty()) {
        const ChunkPlace place = Locate(address);
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(dest.size(), layout_.FileBytes() - place.offset));
        const auto piece = dest.first(n);
        PosixFile file;
        int64_t got = 0;
        if (file.Open(FilePath(place.file), PosixFile::Mode::Read)) {
            got = file.ReadAt(place.offset, piece);
            if (got < 0) return IoResult::Fail(FileErrorText("Cannot read file", FilePath(place.file)));
        } else if (!file.Missing()) {
            return IoResult::Fail(FileErrorText("Cannot open file", FilePath(place.file)));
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
IoResult OpenForWrite(const std::filesystem::path& path, uint64_t offset, PosixFile& file, uint64_t& size) {
    if (!file.Open(path, PosixFile::Mode::Update)) return IoResult::Fail(FileErrorText("Cannot open file", path));
    const int64_t found = file.Size();
    if (found < 0) return IoResult::Fail(FileErrorText("Cannot read file", path));
    size = std::max(static_cast<uint64_t>(found), offset);
    return PadFile(file, path, static_cast<uint64_t>(found), offset);
}

}  // namespace

IoResult ChunkSeries::CheckRange(uint64_t address, uint64_t length) const {
    if (address >= layout_.ImageLimit() || length > layout_.ImageLimit() - address)
        return IoResult::Fail("The image would need more than " + std::to_string(layout_.maxFiles) + " temp files !");
    return {};
}

IoResult ChunkSeries::Write(uint64_t address, std::span<const uint8_t> data) {
    if (data.empty()) return {};
    if (auto r = CheckRange(address, data.size()); !r) return r;
    while (!data.empty()) {
        const ChunkPlace place = Locate(address);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(data.size(), layout_.FileBytes() - place.offset));
        const auto path = FilePath(place.file);
        PosixFile file;
        uint64_t size = 0;
        if (auto r = OpenForWrite(path, place.offset, file, size); !r) return r;
        if (!file.WriteAt(place.offset, data.first(n)) || !file.Close())
            return IoResult::Fail(FileErrorText("Cannot write file", path));
        data = data.subspan(n);
        address += n;
    }
    return {};
}

ChunkStreamWriter::ChunkStreamWriter(ChunkSeries& series) : series_(series) {}

ChunkStreamWriter::~ChunkStreamWriter() = default;

IoResult ChunkStreamWriter::Close() {
    if (!file_) return {};
    const bool closed = file_->Close();
    file_.reset();
    if (!closed) return IoResult::Fail(FileErrorText("Cannot write file", series_.FilePath(fileIndex_)));
    return {};
}

IoResult ChunkStreamWriter::Write(uint64_t address, std::span<const uint8_t> data) {
    if (auto r = series_.CheckRange(address, data.size()); !r) return r;
    while (!data.empty()) {
        const ChunkPlace place = series_.Locate(address);
        const auto path = series_.FilePath(place.file);
        if (!file_ || place.file != fileIndex_) {
            if (auto r = Close(); !r) return r;
            file_ = std::make_unique<PosixFile>();
            fileIndex_ = place.file;
            if (auto r = OpenForWrite(path, place.offset, *file_, fileSize_); !r) return r;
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

IoResult ChunkSeries::Reserve(uint64_t length) {
    if (auto r = CheckRange(0, length); !r) return r;
    for (uint64_t file = 0; file * layout_.FileBytes() < length; ++file) {
        const uint64_t bytes = std::min(layout_.FileBytes(), length - file * layout_.FileBytes());
        const auto path = FilePath(file);
        PosixFile out;
        if (!out.Open(path, PosixFile::Mode::Update)) return IoResult::Fail(FileErrorText("Cannot open file", path));
        if (!out.Reserve(bytes)) return IoResult::Fail(FileErrorText("Cannot write file", path));
    }
    return {};
}

IoResult ChunkSeries::Fill(uint64_t address, uint64_t length, uint8_t value) {
    std::vector<uint8_t> piece(static_cast<size_t>(std::min(length, kPieceBytes)), value);
    while (length > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, piece.size()));
        if (auto r = Write(address, std::span(piece).first(n)); !r) return r;
        address += n;
        length -= n;
    }
    return {};
}

IoResult ChunkSeries::RemoveFiles() const {
    for (const auto& [index, path] : SeriesFiles(folder_, prefix_)) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) return IoResult::Fail("Cannot delete file " + path.string() + " : " + ec.message() + " !");
    }
    return {};
}

namespace {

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
        if (ec) return IoResult::Fail("Cannot rename file " + path.string() + " : " + ec.message() + " !");
        moved.push_back(index);
    }
    return {};
}

void UndoMove(const std::filesystem::path& folder, const std::string& from, const std::string& to,
              const std::vector<uint64_t>& moved) {
    for (uint64_t index : moved) {
        std::error_code ec;
        std::filesystem::rename(SeriesPath(folder, to, index), SeriesPath(folder, from, index), ec);
    }
}

}  // namespace

IoResult ChunkSeries::RenameTo(const std::string& prefix) const {
    // The old files go aside first and are deleted last, so a failure part-way puts them back instead of
    // leaving neither image.
    const std::string aside = prefix + kAsideSuffix;
    ChunkSeries(folder_, aside, layout_).RemoveFiles();  // an earlier replacement's leftovers, where it can
    std::vector<uint64_t> old, fresh;
    if (auto r = MoveSeriesFiles(folder_, prefix, aside, old); !r) {
        UndoMove(folder_, prefix, aside, old);
        return r;
    }
    if (auto r = MoveSeriesFiles(folder_, prefix_, prefix, fresh); !r) {
        UndoMove(folder_, prefix_, prefix, fresh);
        UndoMove(folder_, prefix, aside, old);
        return r;
    }
    for (uint64_t index : old) {
        std::error_code ec;
        std::filesystem::remove(SeriesPath(folder_, aside, index), ec);  // one left is cleared next time
    }
    return {};
}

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

IoResult ChunkSeries::Sum(uint64_t start, uint64_t length, uint64_t& sum, Progress& progress) const {
    // Pieces small enough to stay in the cache between the read's copy and the sum.
    constexpr uint64_t kSumPiece = 256u << 10;
    sum = 0;
    std::vector<uint8_t> piece(static_cast<size_t>(std::min(length, kSumPiece)));
    uint64_t done = 0;
    while (done < length) {
        const uint64_t address = start + done;
        const ChunkPlace place = Locate(address);
        const uint64_t inFile = std::min(length - done, layout_.FileBytes() - place.offset);
        PosixFile file;
        if (!file.Open(FilePath(place.file), PosixFile::Mode::Read)) {
            if (!file.Missing()) return IoResult::Fail(FileErrorText("Cannot open file", FilePath(place.file)));
            sum += inFile * kErasedByte;
        } else {
            for (uint64_t at = 0; at < inFile;) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(inFile - at, piece.size()));
                const int64_t got = file.ReadAt(place.offset + at, std::span(piece).first(n));
                if (got < 0) return IoResult::Fail(FileErrorText("Cannot read file", FilePath(place.file)));
                sum += SumBytes(std::span(piece).first(static_cast<size_t>(got)));
                if (static_cast<size_t>(got) < n) {
                    // The rest of this file's share lies past its end.
                    sum += (inFile - at - static_cast<uint64_t>(got)) * kErasedByte;
                    break;
                }
                at += n;
                progress.SetPosition((done + at) / layout_.blockBytes);
            }
        }
        done += inFile;
        progress.SetPosition(done / layout_.blockBytes);
    }
    return {};
}

IoResult ReadImageRange(uint8_t* dest, const ChunkSeries& source, uint64_t start, uint64_t length) {
    return source.Read(start, std::span(dest, static_cast<size_t>(length)));
}

namespace {

// Moves length bytes block by block: read(offset, piece) then write(offset, piece).
template <typename ReadFn, typename WriteFn>
IoResult CopyBlocks(uint64_t blockBytes, uint64_t length, Progress& progress, ReadFn read, WriteFn write) {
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
            if (source == nullptr) {
                std::fill(piece.begin(), piece.end(), fill);
                return IoResult{};
            }
            return source->Read(offset, piece);
        },
        [&](uint64_t offset, std::span<const uint8_t> piece) { return dest.Write(dstart + offset, piece); });
}
