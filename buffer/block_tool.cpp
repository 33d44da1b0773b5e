/*
 * Carries out the block tool's Copy, Move and Swap on a chunked chip image. BlockProcess first
 * checks the range order, destination overflow, Swap overlap, the chip extent and the room for
 * every range the action will write. Only then does it move data, in pieces of at most 4 MiB,
 * through the series' Read and Write. Progress is counted in bytes moved and shown in blocks. The
 * run ends by asking the series whether every file it wrote is still in place.
 */
#include "buffer/block_tool.h"

#include <algorithm>
#include <vector>

namespace {

// This is the largest buffer used per read/write pair; ranges shorter than this use a buffer of
// exactly their length.
constexpr uint64_t kPiece = 4u << 20;
constexpr const char* kRangeError = "Range Error!!";

// Counts every byte read and written, shown in blocks.
class Steps {
public:
    // The position is total bytes moved divided by the block size. Each moved byte counts twice
    // (read and write) and each swapped byte four times, which matches the 2 or 4 steps per block
    // that BlockProcess sets as the range.
    Steps(Progress& progress, uint64_t blockBytes) : progress_(progress), blockBytes_(blockBytes) {}
    void Moved(uint64_t bytes) {
        done_ += bytes;
        progress_.SetPosition(done_ / blockBytes_);
    }

private:
    Progress& progress_;
    uint64_t blockBytes_;
    uint64_t done_ = 0;
};

// memmove over the image: upward moves that overlap go from the top down, so no source byte is
// overwritten before it is read.
IoResult MoveBytes(ChunkSeries& image, uint64_t from, uint64_t to, uint64_t length, Steps& steps) {
    // Equal addresses or an empty length leave the image as it is.
    if (from == to || length == 0) return {};
    std::vector<uint8_t> piece(static_cast<std::size_t>(std::min(kPiece, length)));
    // True only when the destination lies above the source and overlaps it. Then pieces go from
    // the top down: for example, 10 MiB in 4 MiB pieces is done at offsets 6, 2 and 0 MiB with
    // sizes 4, 4 and 2. Every other case goes bottom up, which is safe because reads stay ahead of
    // writes.
    const bool downward = to > from && to - from < length;
    for (uint64_t done = 0; done < length;) {
        const uint64_t n = std::min<uint64_t>(piece.size(), length - done);
        const uint64_t offset = downward ? length - done - n : done;
        const auto bytes = std::span(piece).first(static_cast<std::size_t>(n));
        if (auto r = image.Read(from + offset, bytes); !r) return r;
        if (auto r = image.Write(to + offset, bytes); !r) return r;
        steps.Moved(2 * n);
        done += n;
    }
    return {};
}

// Both pieces are read before either is written. This is only correct when the two ranges do not
// overlap, which BlockProcess refuses beforehand.
IoResult SwapBytes(ChunkSeries& image, uint64_t a, uint64_t b, uint64_t length, Steps& steps) {
    const std::size_t size = static_cast<std::size_t>(std::min(kPiece, length));
    std::vector<uint8_t> first(size), second(size);
    for (uint64_t done = 0; done < length;) {
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(size, length - done));
        const auto x = std::span(first).first(n), y = std::span(second).first(n);
        if (auto r = image.Read(a + done, x); !r) return r;
        if (auto r = image.Read(b + done, y); !r) return r;
        if (auto r = image.Write(b + done, x); !r) return r;
        if (auto r = image.Write(a + done, y); !r) return r;
        steps.Moved(4 * uint64_t{n});
        done += n;
    }
    return {};
}

// The parts of the source a Move fills: all of it, or what the destination does not cover.
std::vector<ToolRange> MoveFillRanges(const ToolRange& source, const ToolRange& dest) {
    if (!RangesOverlap(source, dest)) return {source};
    std::vector<ToolRange> parts;
    if (source.start < dest.start) parts.push_back({source.start, dest.start - 1});
    if (source.end > dest.end) parts.push_back({dest.end + 1, source.end});
    return parts;
}

}  // namespace

// Both ends are inclusive, so ranges that share a single byte count as overlapping.
bool RangesOverlap(const ToolRange& a, const ToolRange& b) { return a.start <= b.end && b.start <= a.end; }

IoResult BlockProcess(ChunkSeries& image, const BlockRequest& request, Progress& progress,
                      const FreeSpaceQuery& freeSpace) {
    const ToolRange& source = request.source;
    const uint64_t length = source.Length();
    // The destination's end is only computed after this check, so dest + (end − start) cannot wrap
    // past UINT64_MAX.
    if (source.end < source.start || request.dest > UINT64_MAX - (length - 1)) return IoResult::Fail(kRangeError);
    const ToolRange dest = request.Destination();
    if (request.action == BlockAction::Swap && RangesOverlap(source, dest)) return IoResult::Fail(kRangeError);
    if (auto r = CheckToolRange(image, source, request.chipBytes); !r) return r;
    if (auto r = CheckToolRange(image, dest, request.chipBytes); !r) return r;

    // Lists every range the action will write: the destination always, plus Move's fill parts,
    // plus the source for Swap. This lets the room check refuse the work before anything is
    // written.
    std::vector<ToolRange> writes{dest};
    const std::vector<ToolRange> fills = MoveFillRanges(source, dest);
    if (request.action == BlockAction::Move) writes.insert(writes.end(), fills.begin(), fills.end());
    if (request.action == BlockAction::Swap) writes.push_back(source);
    if (auto r = CheckRoomForWrites(image, writes, freeSpace); !r) return r;

    const uint64_t blockBytes = image.Layout().blockBytes;
    // Rounds up, so a range of 1.5 blocks counts as 2 blocks, giving 4 steps for Copy or 8 for
    // Swap.
    const uint64_t blocks = (length + blockBytes - 1) / blockBytes;
    const ProgressScope scope(progress, "Block Process", (request.action == BlockAction::Swap ? 4 : 2) * blocks);
    Steps steps(progress, blockBytes);
    IoResult done;
    switch (request.action) {
    case BlockAction::Copy: done = MoveBytes(image, source.start, dest.start, length, steps); break;
    case BlockAction::Move:
        done = MoveBytes(image, source.start, dest.start, length, steps);
        // The fill runs after the move, so it only overwrites source bytes that have already been
        // copied and lie outside the destination. Once a step has failed, the remaining fills are
        // skipped.
        for (const ToolRange& part : fills) {
            if (done) done = image.Fill(part.start, part.Length(), request.moveFill);
        }
        break;
    case BlockAction::Swap: done = SwapBytes(image, source.start, dest.start, length, steps); break;
    }
    if (!done) return done;
    return image.CheckWritten();  // a file deleted under the tool holds none of what it moved
}
