#include "buffer/fill_tool.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// How a block lies in the image: pages of data each followed by its spare bytes.
struct PageShape {
    uint64_t data = 0;
    uint64_t spare = 0;
    uint64_t pages = 1;
    uint64_t Stride() const { return data + spare; }
};

PageShape ShapeOf(const ChipGeometry& geometry) {
    if (!geometry.HasPageGeometry()) return {geometry.DataBytes(), 0, 1};
    const uint64_t data = geometry.DataBytes() / geometry.pageOfBlock;
    return {data, geometry.SpareBytes() / geometry.pageOfBlock, geometry.pageOfBlock};
}

// Random bytes in address order, eight from each number of the generator.
class RandomBytes {
public:
    explicit RandomBytes(uint64_t seed) : engine_(seed) {}
    void Fill(uint8_t* out, uint64_t n) {
        for (uint64_t i = 0; i < n; ++i) {
            if (left_ == 0) {
                word_ = engine_();
                left_ = 8;
            }
            out[i] = static_cast<uint8_t>(word_);
            word_ >>= 8;
            --left_;
        }
    }

private:
    std::mt19937_64 engine_;
    uint64_t word_ = 0;
    int left_ = 0;
};

class BlockFiller {
public:
    BlockFiller(const PageShape& shape, const FillRequest& request, const PageSpareBuilder& buildSpare)
        : shape_(shape), buildSpare_(buildSpare), random_(request.seed) {
        if (request.pattern != FillPattern::Random) {
            pattern_.resize(static_cast<std::size_t>(shape.data * shape.pages));
            for (uint64_t i = 0; i < pattern_.size(); ++i) pattern_[i] = PatternByte(request.pattern, request.userValue, i);
        }
    }

    // Puts the pattern into the data bytes at block offsets lo..hi of block (which holds the block's
    // bytes of the touched pages) and rebuilds the spare of every touched page. Returns the first and
    // last offset that changed.
    ToolRange Apply(std::vector<uint8_t>& block, uint64_t lo, uint64_t hi) {
        const uint64_t stride = shape_.Stride();
        const uint64_t first = lo / stride, last = hi / stride;
        for (uint64_t p = first; p <= last; ++p) {
            const uint64_t page = p * stride;
            const uint64_t from = std::max(lo, page), to = std::min(hi, page + shape_.data - 1);
            if (from <= to) {
                uint8_t* out = block.data() + from;
                const uint64_t index = p * shape_.data + (from - page);
                if (pattern_.empty()) random_.Fill(out, to - from + 1);
                else std::memcpy(out, pattern_.data() + index, static_cast<std::size_t>(to - from + 1));
            }
            if (shape_.spare != 0) {
                const auto spare = std::span(block).subspan(static_cast<std::size_t>(page + shape_.data),
                                                            static_cast<std::size_t>(shape_.spare));
                std::fill(spare.begin(), spare.end(), kErasedByte);
                buildSpare_(std::span<const uint8_t>(block).subspan(static_cast<std::size_t>(page),
                                                                    static_cast<std::size_t>(shape_.data)),
                            spare);
            }
        }
        if (shape_.spare == 0) return {lo, hi};
        return {std::min(lo, first * stride + shape_.data), (last + 1) * stride - 1};
    }

    bool Random() const { return pattern_.empty(); }

private:
    PageShape shape_;
    const PageSpareBuilder& buildSpare_;
    RandomBytes random_;
    std::vector<uint8_t> pattern_;  // one block's data bytes, for every pattern but random
};

}  // namespace

uint8_t PatternByte(FillPattern pattern, uint16_t userValue, uint64_t i) {
    const bool odd = (i & 1) != 0;
    switch (pattern) {
    case FillPattern::AllBit1: return 0xFF;
    case FillPattern::AllBit0: return 0x00;
    case FillPattern::SequentialByte: return static_cast<uint8_t>(i);
    // Words counted from 0 in every block, each stored low byte first as the 16-bit view shows words.
    case FillPattern::SequentialWord: return static_cast<uint8_t>(odd ? (i / 2) >> 8 : i / 2);
    case FillPattern::UserByte: return static_cast<uint8_t>(userValue);
    case FillPattern::UserWord: return static_cast<uint8_t>(odd ? userValue >> 8 : userValue);
    case FillPattern::Random: return 0;
    }
    return 0;
}

IoResult FillData(ChunkSeries& image, const ChipGeometry& geometry, const FillRequest& request,
                  const PageSpareBuilder& buildSpare, Progress& progress, const FreeSpaceQuery& freeSpace) {
    const ToolRange& range = request.range;
    if (auto r = CheckToolRange(image, range, request.chipBytes); !r) return r;
    const PageShape shape = ShapeOf(geometry);
    const uint64_t blockBytes = image.Layout().blockBytes;
    if (shape.Stride() * shape.pages != blockBytes) return IoResult::Fail("The chip's block layout is not known !");
    // The spare of the last touched page is written too.
    const uint64_t lastPageEnd = range.end - range.end % shape.Stride() + shape.Stride() - 1;
    const ToolRange writes[] = {{range.start, shape.spare != 0 ? lastPageEnd : range.end}};
    if (auto r = CheckRoomForWrites(image, writes, freeSpace); !r) return r;

    const uint64_t firstBlock = range.start / blockBytes, lastBlock = range.end / blockBytes;
    const ProgressScope scope(progress, "Fill Data...", lastBlock - firstBlock + 1);
    BlockFiller filler(shape, request, buildSpare);
    std::vector<uint8_t> block(static_cast<std::size_t>(blockBytes));
    std::vector<uint8_t> whole;  // a fully covered block, the same for every block but with random data
    ChunkStreamWriter out(image);
    for (uint64_t b = firstBlock; b <= lastBlock; ++b) {
        const uint64_t base = b * blockBytes;
        const uint64_t lo = std::max(range.start, base) - base;
        const uint64_t hi = std::min(range.end, base + blockBytes - 1) - base;
        if (lo == 0 && hi == blockBytes - 1 && !filler.Random()) {
            if (whole.empty()) {
                whole.resize(block.size());
                filler.Apply(whole, 0, blockBytes - 1);
            }
            if (auto r = out.Write(base, whole); !r) return r;
        } else {
            // Only the touched pages are read: the rest of the block stays as it is on disk.
            const uint64_t from = lo - lo % shape.Stride(), to = std::min(blockBytes, hi - hi % shape.Stride() + shape.Stride());
            if (lo != 0 || hi != blockBytes - 1) {
                if (auto r = image.Read(base + from, std::span(block).subspan(from, to - from)); !r) return r;
            }
            const ToolRange changed = filler.Apply(block, lo, hi);
            if (auto r = out.Write(base + changed.start,
                                   std::span<const uint8_t>(block).subspan(changed.start, changed.Length()));
                !r)
                return r;
        }
        progress.SetPosition(b - firstBlock + 1);
    }
    if (auto r = out.Close(); !r) return r;
    return image.CheckWritten();  // a file deleted under the fill holds none of it
}
