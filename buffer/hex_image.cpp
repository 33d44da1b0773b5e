#include "buffer/hex_image.h"

#include <algorithm>

#include "buffer/byte_sum.h"
#include "buffer/posix_file.h"
#include "platform/message_box.h"

namespace {
constexpr size_t kRunBytes = 8u << 20;    // records in address order go out in writes this large
constexpr size_t kFirstRunBytes = 64u << 10;  // small files never pay for the whole run buffer
}

HexImageWriter::HexImageWriter(ChunkSeries& series, uint64_t base, uint8_t fill)
    : series_(series), base_(base), fill_(fill) {}

bool HexImageWriter::Data(uint64_t address, std::span<const uint8_t> bytes) {
    // Refused before anything is written beyond what the chunk files may hold.
    const uint64_t limit = series_.Layout().ImageLimit();
    error_ = series_.CheckRange(address < limit ? base_ + address : limit, bytes.size());
    if (!error_) return false;
    if (address < end_) inOrder_ = false;
    if (inOrder_) sum_ += SumBytes(bytes);
    if (run_.empty() || address != runStart_ + run_.size() || run_.size() + bytes.size() > kRunBytes) {
        if (!Flush()) return false;
        runStart_ = address;
    }
    if (run_.size() + bytes.size() > run_.capacity())  // doubling, never past one run
        run_.reserve(std::min(kRunBytes, std::max({run_.capacity() * 2, run_.size() + bytes.size(), kFirstRunBytes})));
    run_.insert(run_.end(), bytes.begin(), bytes.end());
    Mark(address, address + bytes.size());
    end_ = std::max(end_, address + bytes.size());
    return true;
}

bool HexImageWriter::Flush() {
    if (run_.empty()) return true;
    error_ = series_.Write(base_ + runStart_, run_);
    run_.clear();
    return error_.ok;
}

void HexImageWriter::Mark(uint64_t from, uint64_t to) {
    if (!written_.empty() && from >= written_.back().first) {
        auto& last = written_.back();
        if (from <= last.second) {
            last.second = std::max(last.second, to);
            return;
        }
        written_.emplace_back(from, to);
        return;
    }
    // Out of order: insert, then merge with the neighbours it now touches.
    size_t i = static_cast<size_t>(
        std::lower_bound(written_.begin(), written_.end(), std::make_pair(from, to)) - written_.begin());
    written_.insert(written_.begin() + static_cast<long>(i), {from, to});
    if (i > 0 && written_[i - 1].second >= written_[i].first) {
        written_[i - 1].second = std::max(written_[i - 1].second, written_[i].second);
        written_.erase(written_.begin() + static_cast<long>(i));
        --i;
    }
    while (i + 1 < written_.size() && written_[i + 1].first <= written_[i].second) {
        written_[i].second = std::max(written_[i].second, written_[i + 1].second);
        written_.erase(written_.begin() + static_cast<long>(i + 1));
    }
}

IoResult HexImageWriter::Finish() {
    if (!Flush()) return error_;
    // Gaps hold the fill byte; with 0xFF the chunk files already read so.
    uint64_t covered = 0, at = 0;
    for (const auto& [from, to] : written_) {
        if (from > at && fill_ != kErasedByte) {
            if (auto r = series_.Fill(base_ + at, from - at, fill_); !r) return error_ = r;
        }
        covered += to - from;
        at = to;
    }
    if (inOrder_) {
        sum_ += (end_ - covered) * fill_;
    } else if (auto r = series_.Sum(base_, end_, sum_); !r) {
        return error_ = r;
    }
    return {};
}

HexDecodeRun DecodeHexText(HexFormat format, HexLayout layout, std::span<const uint8_t> text, uint8_t fill,
                           ChunkSeries& series, uint64_t base, Progress& progress) {
    HexImageWriter writer(series, base, fill);
    progress.SetPosition(0);
    progress.Show();
    HexDecodeRun run;
    run.status = ParseHexText(format, text, layout, &writer, &progress).status;
    if (run.status == HexStatus::NoRecord && layout == HexLayout::Free) run.status = HexStatus::Ok;
    if (run.status == HexStatus::SinkStopped) run.io = writer.Error();
    if (run.status == HexStatus::Ok) {
        run.io = writer.Finish();
        if (!run.io) run.status = HexStatus::SinkStopped;
    }
    progress.Finish();
    progress.Close();
    run.size = writer.Size();
    run.sum = writer.Sum();
    return run;
}

int DecodeHexFile(HexFormat format, uint8_t fill, uint64_t length, const std::string& fileName, int report,
                  ChunkSeries& series, uint64_t base, DecodeResult& result, Progress& progress) {
    MappedFile file;
    if (!file.Open(fileName)) {
        ShowMessage(FileErrorText("Cannot open file", fileName), "ERROR !");
        return 0;
    }
    auto text = file.Bytes();
    if (length < text.size()) text = text.first(static_cast<size_t>(length));
    MappedPassProgress pass(progress, file, text.size());
    const HexDecodeRun run = DecodeHexText(format, HexLayout::Free, text, fill, series, base, pass);
    if (run.status == HexStatus::SinkStopped) {
        ShowMessage(run.io.message, "ERROR !");
        return 0;
    }
    if (run.status != HexStatus::Ok) {
        if (report == 1) ShowMessage("FORMAT ERROR !", "");
        return 0;
    }
    result.size = run.size;
    result.sum = run.sum;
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
