/*
 * Decoded records reach one HexImageWriter per text piece through HexImageSinks. Each writer
 * copies bytes into 1 MB slabs keyed by file address and sets a bit for each byte written. A
 * slab's marked runs go to the chunk files when the slab fills, when a new slab is needed while 16
 * are held, or at Flush. The runs written are kept as address ranges; DecodeHex joins them across
 * writers and hands them to FillHexGaps, which writes the fill byte into the holes. DecodeHexFile
 * opens the file, runs DecodeHex in the free layout and turns its status into 1 or 0 and messages.
 */
#include "buffer/hex_image.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/message_box.h"

namespace {

constexpr uint64_t kSlabBytes = 1u << 20;  // records are gathered in pieces of this size
// One bit per slab byte: 1 MB / 64 gives 16384 words of marks.
constexpr size_t kMarkWords = kSlabBytes / 64;
// At most this many slabs are held; SlabFor writes out the least recently written one to make room
// for another.
constexpr size_t kCachedSlabs = 16;
// Chunk files WriteOut keeps open at once; when a ninth is needed, the one opened first is closed.
constexpr size_t kOpenFiles = 8;
// written_ is sorted and merged once it grows to this many ranges, and after that at twice the
// count left by the last merge.
constexpr size_t kFirstCompaction = 4096;

// Sets the marks of [from, to); returns how many were not set before.
uint64_t Mark(uint64_t* marks, size_t from, size_t to) {
    // Works one word at a time: from 60 to 70 sets bits 60-63 of word 0 (count 4), then bits 0-5
    // of word 1 (count 6). The popcount of the mask's bits not yet set is what gets added.
    uint64_t added = 0;
    while (from < to) {
        const size_t bit = from % 64;
        const size_t count = std::min<size_t>(64 - bit, to - from);
        // A full word needs its own case because shifting a 64-bit 1 left by 64 is undefined.
        const uint64_t mask = (count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1)) << bit;
        uint64_t& word = marks[from / 64];
        added += static_cast<uint64_t>(std::popcount(mask & ~word));
        word |= mask;
        from += count;
    }
    return added;
}

// The first position at or after from whose mark is `set`, or the end.
size_t NextMark(const uint64_t* marks, size_t from, bool set) {
    // from may equal kSlabBytes when a run reaches the slab's end; past the last word there is
    // nothing to find.
    size_t word = from / 64;
    if (word >= kMarkWords) return kSlabBytes;
    // To find a clear mark the word is inverted. Bits below from are masked off in the first word
    // only.
    uint64_t bits = (set ? marks[word] : ~marks[word]) & (~uint64_t{0} << (from % 64));
    while (bits == 0) {
        if (++word == kMarkWords) return kSlabBytes;
        bits = set ? marks[word] : ~marks[word];
    }
    return word * 64 + static_cast<size_t>(std::countr_zero(bits));
}

// Joins ranges that overlap or only touch, compacting in place: [0,4),[4,8),[10,12) become
// [0,8),[10,12).
void SortAndMerge(AddressRanges& ranges) {
    std::sort(ranges.begin(), ranges.end());
    size_t out = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (out > 0 && ranges[i].first <= ranges[out - 1].second) {
            ranges[out - 1].second = std::max(ranges[out - 1].second, ranges[i].second);
        } else {
            ranges[out++] = ranges[i];
        }
    }
    ranges.resize(out);
}

// One writer per piece of the text, and one for the Intel records placed after the pieces.
class HexImageSinks : public HexPieceSinks {
public:
    HexImageSinks(ChunkSeries& series, uint64_t base, std::optional<uint64_t> chipBytes)
        : series_(series), base_(base), chipBytes_(chipBytes) {}

    // Dropping the writers frees whatever their slabs still hold unwritten, and the series' files
    // are removed, so a retry in one piece starts from nothing.
    IoResult Reset(size_t count) override {
        writers_.clear();
        if (auto r = series_.RemoveFiles(); !r) return r;
        for (size_t i = 0; i < count; ++i) writers_.push_back(std::make_unique<HexImageWriter>(series_, base_, chipBytes_));
        return {};
    }
    HexSink& Sink(size_t index) override { return *writers_[index]; }

    bool Disjoint() override {
        // Each writer's ranges are disjoint, so a range starting below the end reached so far meets
        // another writer's.
        AddressRanges all;
        for (const auto& w : writers_) {
            const AddressRanges& ranges = w->Written();
            all.insert(all.end(), ranges.begin(), ranges.end());
        }
        std::sort(all.begin(), all.end());
        uint64_t reached = 0;
        for (const auto& [from, to] : all) {
            if (from < reached) return false;
            reached = to;
        }
        return true;
    }

    // The union of every writer's ranges, sorted and merged; DecodeHex takes the image size and
    // the gaps to fill from it.
    AddressRanges Written() {
        AddressRanges all;
        for (const auto& w : writers_) {
            const AddressRanges& ranges = w->Written();
            all.insert(all.end(), ranges.begin(), ranges.end());
        }
        SortAndMerge(all);
        return all;
    }

private:
    ChunkSeries& series_;
    uint64_t base_;
    std::optional<uint64_t> chipBytes_;
    std::vector<std::unique_ptr<HexImageWriter>> writers_;
};

}  // namespace

// Memory for a slab is taken as it is touched (a small file never pays for the whole of it).
struct HexImageWriter::Slab {
    uint64_t index = 0;
    uint64_t used = 0;  // when it was last written to, for choosing the one to write out
    // Left uninitialized; only bytes whose mark is set are ever written out.
    std::unique_ptr<uint8_t[]> bytes = std::make_unique_for_overwrite<uint8_t[]>(kSlabBytes);
    std::unique_ptr<uint64_t[], decltype(&std::free)> marks{
        static_cast<uint64_t*>(std::calloc(kMarkWords, sizeof(uint64_t))), &std::free};
    // The number of marks set; when it equals kSlabBytes, every byte of the slab is covered.
    uint64_t marked = 0;
};

HexImageWriter::HexImageWriter(ChunkSeries& series, uint64_t base, std::optional<uint64_t> chipBytes)
    : series_(series), base_(base), chipBytes_(chipBytes), compactAt_(kFirstCompaction) {}

HexImageWriter::~HexImageWriter() = default;

// Stores why the writer stopped. The checks of error_ in Data and Flush then make every later call
// fail as well.
bool HexImageWriter::Refuse(IoResult why) {
    error_ = std::move(why);
    return false;
}

bool HexImageWriter::Data(uint64_t address, std::span<const uint8_t> bytes) {
    // A writer that has failed takes nothing more.
    if (!error_) return false;
    const uint64_t at = base_ + address;
    // Refused before a byte of it is written: data beyond the chip, or beyond what the files may hold.
    if (chipBytes_ && (at >= *chipBytes_ || bytes.size() > *chipBytes_ - at))
        return Refuse(IoResult::Fail(BeyondChipMessage(std::max(at, *chipBytes_), *chipBytes_)));
    if (auto r = series_.CheckRange(at, bytes.size()); !r) return Refuse(r);
    while (!bytes.empty()) {
        // Slabs are keyed by file address without base_; WriteOut adds base_ back.
        Slab& slab = SlabFor(address / kSlabBytes);
        // SlabFor may have written out an older slab, and that write may have failed.
        if (!error_) return false;
        const size_t offset = static_cast<size_t>(address % kSlabBytes);
        // A record that crosses a slab boundary is split: 4 bytes at 0xFFFFE put 2 in slab 0 and 2
        // in slab 1.
        const size_t count = std::min<size_t>(bytes.size(), kSlabBytes - offset);
        std::memcpy(slab.bytes.get() + offset, bytes.data(), count);
        // A byte written twice is counted once, so marked reaches kSlabBytes only at full
        // coverage. The later copy overwrites the earlier one, so the last record wins.
        slab.marked += Mark(slab.marks.get(), offset, offset + count);
        slab.used = ++clock_;
        // A whole slab goes out at once: records in address order never wait in memory.
        if (slab.marked == kSlabBytes && !WriteSlab(slab)) return false;
        address += count;
        bytes = bytes.subspan(count);
    }
    end_ = std::max(end_, address);
    return true;
}

HexImageWriter::Slab& HexImageWriter::SlabFor(uint64_t index) {
    // The slab of the previous call is checked first, so records that follow each other in one
    // slab skip the search.
    if (last_ != nullptr && last_->index == index) return *last_;
    for (const auto& slab : slabs_) {
        if (slab->index == index) return *(last_ = slab.get());
    }
    // The failure of this write is left in error_ for Data to find.
    if (slabs_.size() >= kCachedSlabs) {
        const auto oldest = std::min_element(slabs_.begin(), slabs_.end(),
                                             [](const auto& a, const auto& b) { return a->used < b->used; });
        WriteSlab(**oldest);
    }
    auto slab = std::make_unique<Slab>();
    // make_unique throws by itself; calloc's null result is turned into the same exception here.
    if (!slab->marks) throw std::bad_alloc();
    slab->index = index;
    slabs_.push_back(std::move(slab));
    return *(last_ = slabs_.back().get());
}

// Writes each run of marked bytes: NextMark finds a run's first set mark, then the first clear
// mark after it. The slab is destroyed at the end, so the caller's reference is dead once this
// returns.
bool HexImageWriter::WriteSlab(Slab& slab) {
    const uint64_t first = slab.index * kSlabBytes;
    bool ok = true;
    for (size_t from = NextMark(slab.marks.get(), 0, true); ok && from < kSlabBytes;) {
        const size_t to = NextMark(slab.marks.get(), from, false);
        ok = WriteOut(first + from, std::span<const uint8_t>(slab.bytes.get() + from, to - from));
        // The ranges written, joined where records came in address order or in reverse.
        const uint64_t a = first + from, b = first + to;
        if (!written_.empty() && written_.back().second == a) {
            written_.back().second = b;
        } else if (!written_.empty() && written_.back().first == b) {
            written_.back().first = a;
        } else {
            written_.emplace_back(a, b);
        }
        from = NextMark(slab.marks.get(), to, true);
    }
    // Merging each time the list doubles keeps the cost per range steady: 4096 entries merged down
    // to 3000 set the next merge at 6000; merged down to 10, it is set back at 4096.
    if (written_.size() >= compactAt_) {
        SortAndMerge(written_);
        compactAt_ = std::max(kFirstCompaction, 2 * written_.size());
    }
    // last_ is cleared before the erase, so SlabFor never hands back a destroyed slab.
    if (last_ == &slab) last_ = nullptr;
    slabs_.erase(std::find_if(slabs_.begin(), slabs_.end(), [&](const auto& s) { return s.get() == &slab; }));
    return ok;
}

// Splits the bytes at chunk-file boundaries: Locate maps an image address to a file and an offset,
// and n is what fits before that file's end.
bool HexImageWriter::WriteOut(uint64_t address, std::span<const uint8_t> bytes) {
    const uint64_t capacity = series_.Layout().FileBytes();
    uint64_t at = base_ + address;
    while (!bytes.empty()) {
        const ChunkPlace place = series_.Locate(at);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes.size(), capacity - place.offset));
        auto open = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f.first == place.file; });
        if (open == files_.end()) {
            // Files are dropped in the order they were opened, not by last use.
            if (files_.size() >= kOpenFiles) {
                if (!files_.front().second.Close())
                    return Refuse(IoResult::Fail(FileErrorText("Cannot write file", series_.FilePath(files_.front().first))));
                files_.erase(files_.begin());
            }
            PosixFile file;
            if (auto r = series_.OpenToWrite(place.file, file); !r) return Refuse(r);
            files_.emplace_back(place.file, std::move(file));
            open = files_.end() - 1;
        }
        if (!open->second.WriteAt(place.offset, bytes.first(n)))
            return Refuse(IoResult::Fail(FileErrorText("Cannot write file", series_.FilePath(place.file))));
        at += n;
        bytes = bytes.subspan(n);
    }
    return true;
}

bool HexImageWriter::Flush() {
    while (error_ && !slabs_.empty()) WriteSlab(*slabs_.front());
    for (auto& [index, file] : files_) {
        if (!file.Close() && error_) error_ = IoResult::Fail(FileErrorText("Cannot write file", series_.FilePath(index)));
    }
    files_.clear();
    return error_.ok;
}

const AddressRanges& HexImageWriter::Written() {
    // Merges in place on each call, so the ranges come out sorted, neither overlapping nor
    // touching.
    SortAndMerge(written_);
    return written_;
}

IoResult HexImageWriter::Finish(uint8_t fill) {
    if (!Flush()) return error_;
    return FillHexGaps(series_, base_, fill, Written());
}

// Walks the sorted ranges and fills from the end of the previous one (0 at first) to the start of
// the next: with [4,8),[12,16) it fills [0,4) and [8,12), and nothing past 16.
IoResult FillHexGaps(ChunkSeries& series, uint64_t base, uint8_t fill, const AddressRanges& written, Progress& progress) {
    uint64_t at = 0;
    for (const auto& [from, to] : written) {
        if (from > at) {
            if (auto r = series.FillHoles(base + at, from - at, fill, progress); !r) return r;
        }
        at = to;
    }
    return {};
}

HexDecodeRun DecodeHex(HexFormat format, HexLayout layout, const HexText& text, uint8_t fill, ChunkSeries& series,
                       uint64_t base, Progress& progress, const HexDecodeOptions& options) {
    HexImageSinks sinks(series, base, options.chipBytes);
    progress.SetPosition(0);
    progress.Show();
    const HexParseResult pass = RunHexPass(format, layout, text, &sinks, progress, options.pass);
    HexDecodeRun run;
    // A free-layout decode that finds no record succeeds with an empty image of size 0; a strict
    // pass keeps NoRecord.
    run.status = pass.status == HexStatus::NoRecord && layout == HexLayout::Free ? HexStatus::Ok : pass.status;
    run.io = pass.io;
    if (run.status == HexStatus::Ok) {
        run.written = sinks.Written();
        // The end of the highest merged range, one past the highest address written.
        run.size = run.written.empty() ? 0 : run.written.back().second;
        if (options.fillGaps) {
            PaintOnly paint(progress);
            if (auto r = FillHexGaps(series, base, fill, run.written, paint); !r) {
                run.status = HexStatus::IoFailed;
                run.io = r;
            }
        }
    }
    // The bar is finished and closed on failure too.
    progress.Finish();
    progress.Close();
    return run;
}

HexDecodeRun DecodeHexText(HexFormat format, HexLayout layout, std::span<const uint8_t> text, uint8_t fill,
                           ChunkSeries& series, uint64_t base, Progress& progress, const HexDecodeOptions& options) {
    return DecodeHex(format, layout, HexText(text), fill, series, base, progress, options);
}

int DecodeHexFile(HexFormat format, uint8_t fill, uint64_t length, const std::string& fileName, int report,
                  ChunkSeries& series, uint64_t base, DecodeResult& result, Progress& progress) {
    // Only the first length bytes of the file are read.
    HexText text(fileName, length);
    if (auto r = text.Open(); !r) {
        ShowMessage(r.message, "ERROR !");
        return 0;
    }
    const HexDecodeRun run = DecodeHex(format, HexLayout::Free, text, fill, series, base, progress);
    if (run.status == HexStatus::IoFailed) {
        ShowMessage(run.io.message, "ERROR !");
        return 0;
    }
    // NoRecord counts as Ok in the free layout, so what arrives here is a bad record; whether it
    // is shown depends on report.
    if (run.status != HexStatus::Ok) {
        if (report == 1) ShowMessage("FORMAT ERROR !", "");
        return 0;
    }
    // result is changed only on success.
    result.size = run.size;
    return 1;
}

int DecodeIntelHex(uint8_t fill, uint64_t length, const std::string& fileName, int report, ChunkSeries& series,
                   uint64_t base, DecodeResult& result, Progress& progress) {
    return DecodeHexFile(HexFormat::Intel, fill, length, fileName, report, series, base, result, progress);
}
int DecodeMotorolaS(uint8_t fill, uint64_t length, const std::string& fileName, int report, ChunkSeries& series,
                    uint64_t base, DecodeResult& result, Progress& progress) {
    return DecodeHexFile(HexFormat::Motorola, fill, length, fileName, report, series, base, result, progress);
}
int DecodeTektronix(uint8_t fill, uint64_t length, const std::string& fileName, int report, ChunkSeries& series,
                    uint64_t base, DecodeResult& result, Progress& progress) {
    return DecodeHexFile(HexFormat::Tektronix, fill, length, fileName, report, series, base, result, progress);
}
