/*
 * RunHexPass decides how many pieces the text is worth cutting into, and CutAtLineEnds puts their
 * bounds just after line feeds. Pass::Pieces then parses the pieces at once, each into its own
 * sink, sharing a stop flag and a byte counter. When the pieces cannot settle the text alone,
 * Pieces returns nothing and OnePiece parses the whole text again after resetting the sinks. For
 * Intel text, PlaceLeadingRecords replays each piece's records ahead of its first address record,
 * under the state the earlier pieces leave. PercentSteps turns the shared counter into bar steps
 * that never go back.
 */
#include "buffer/hex_pass.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include "buffer/worker_threads.h"

namespace {

constexpr size_t kSearchBytes = 64u << 10;
constexpr uint64_t kInlineBytes = 1u << 20;  // a text this small is parsed on the calling thread

// Bounds of about equal pieces, each cut just after a line feed; fewer pieces where the text has no
// line feed to cut at.
IoResult CutAtLineEnds(const HexText& text, unsigned pieces, std::vector<uint64_t>& bounds) {
    // Cut i is looked for from the i-th even share (or the last cut, if that is later) up to where
    // cut i+1 would go: 100 bytes in 4 pieces looks in [25, 50), and a line feed at 30 cuts at 31.
    const uint64_t size = text.Size();
    std::vector<uint8_t> buffer(kSearchBytes);
    bounds.assign(1, 0);
    for (unsigned i = 1; i < pieces; ++i) {
        const uint64_t nextCut = size / pieces * (i + 1);
        for (uint64_t at = std::max(size / pieces * i, bounds.back()); at < nextCut;) {
            // A read may run past nextCut, so a line feed just beyond it still counts. Each search
            // starts at or after the last cut, so the cuts keep growing.
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kSearchBytes, size - at));
            if (auto r = text.ReadAt(at, std::span(buffer).first(n)); !r) return r;
            if (const void* lf = std::memchr(buffer.data(), '\n', n)) {
                const uint64_t cut = at + static_cast<uint64_t>(static_cast<const uint8_t*>(lf) - buffer.data()) + 1;
                // A line feed as the last byte would leave the final piece empty.
                if (cut < size) bounds.push_back(cut);
                break;
            }
            at += n;
        }
    }
    bounds.push_back(size);
    return {};
}

// The percent-style bar: one step per hundredth of the text parsed.
class PercentSteps {
public:
    PercentSteps(Progress& progress, uint64_t size) : progress_(progress), size_(size) {}
    void Show(uint64_t done) {
        // An empty text counts as complete. 257 of 1000 bytes makes 25 steps, and only steps not
        // yet taken are issued, so a restarted count never moves the bar back.
        const uint64_t percent = size_ == 0 ? 100 : std::min<uint64_t>(done * 100 / size_, 100);
        for (; steps_ < percent; ++steps_) progress_.Step();
    }

private:
    Progress& progress_;
    uint64_t size_;
    uint64_t steps_ = 0;
};

class Pass {
public:
    Pass(HexFormat format, HexLayout layout, const HexText& text, HexPieceSinks* sinks, Progress& progress)
        : format_(format), layout_(layout), text_(text), sinks_(sinks), progress_(progress), steps_(progress, text.Size()) {}

    // The pieces at once; nothing when they cannot settle the text alone.
    std::optional<HexParseResult> Pieces(const std::vector<uint64_t>& bounds) {
        // n pieces get n + 1 sinks; the extra one takes the Intel records that PlaceLeadingRecords
        // replays.
        const size_t n = bounds.size() - 1;
        if (sinks_ != nullptr) {
            if (auto r = sinks_->Reset(n + 1); !r) return Failed(r);
        }
        const bool intel = format_ == HexFormat::Intel;
        std::vector<HexRangeResult> results(n);
        std::atomic<bool> stop{false};
        Run(n, [&](unsigned i) {
            // Only Intel needs the earlier pieces' address state. Its later pieces start with
            // none, so their data before the first 02 or 04 record is checked but held back.
            const auto start = i == 0 || !intel ? std::optional(HexAddressState{}) : std::nullopt;
            results[i] = ParseHexRange(format_, text_, bounds[i], bounds[i + 1], layout_, Sink(i), start, &done_, &stop);
            // The flag makes the other pieces give up early, since the single pass will redo the
            // work.
            if (results[i].parse.status != HexStatus::Ok) stop = true;
        });
        for (const HexRangeResult& r : results)
            if (r.readFailed) return r.parse;  // the file itself failed: no second try
        if (stop) return std::nullopt;       // the single pass names the first failure
        HexParseResult total;
        bool standard = false, extended = false;
        for (size_t i = 0; i < n; ++i) {
            // An end record before the last piece means text was parsed that a single pass,
            // stopping at that record, would never reach.
            if (results[i].ended && i + 1 < n) return std::nullopt;
            total.records += results[i].parse.records;
            standard = standard || results[i].standard;
            extended = extended || results[i].extended;
        }
        if (layout_ == HexLayout::Strict && standard && extended) return std::nullopt;
        if (sinks_ != nullptr) {
            if (intel) {
                std::optional<HexParseResult> failed;
                bool settled = true;
                // With a single job, Run still keeps the window painted while a large text is
                // replayed.
                Run(1, [&](unsigned) { settled = PlaceLeadingRecords(bounds, results, failed); });
                if (failed) return failed;
                if (!settled) return std::nullopt;
            }
            // Overlapping writes from different sinks would let timing, not file order, decide
            // which record wins.
            if (!sinks_->Disjoint()) return std::nullopt;
        }
        if (total.records == 0) total.status = HexStatus::NoRecord;
        return total;
    }

    HexParseResult OnePiece() {
        if (sinks_ != nullptr) {
            if (auto r = sinks_->Reset(1); !r) return Failed(r);
        }
        // The counter restarts for the single pass. PercentSteps only moves forward, so the bar
        // holds still until this pass gets past the point the pieces reached.
        done_ = 0;
        HexRangeResult result;
        Run(1, [&](unsigned) {
            result = ParseHexRange(format_, text_, 0, text_.Size(), layout_, Sink(0), HexAddressState{}, &done_);
        });
        if (result.parse.status == HexStatus::Ok && result.parse.records == 0) result.parse.status = HexStatus::NoRecord;
        return result.parse;
    }

private:
    static HexParseResult Failed(const IoResult& io) { return {HexStatus::IoFailed, 0, 0, io}; }
    HexSink* Sink(size_t i) { return sinks_ != nullptr ? &sinks_->Sink(i) : nullptr; }

    void Run(size_t count, const std::function<void(unsigned)>& work) {
        if (count == 1 && text_.Size() <= kInlineBytes) {
            work(0);  // over before the window could need painting
        } else {
            RunWhileTicking(static_cast<unsigned>(count), work, [this] {
                steps_.Show(done_);
                progress_.KeepAlive();
            });
        }
        // One last update after the work, whichever way it ran.
        steps_.Show(done_);
    }

    // Intel data records ahead of each piece's first address record, in file order, with the state the
    // pieces before leave; false when they did not parse again as they did.
    bool PlaceLeadingRecords(const std::vector<uint64_t>& bounds, const std::vector<HexRangeResult>& results,
                             std::optional<HexParseResult>& failed) {
        // Piece 0 started with a real state, so it has nothing to replay. A piece with no address
        // record is replayed whole and leaves the state as it was: with a 04 record in piece 0 and
        // none in piece 1, piece 2's lead is placed under piece 0's base.
        const size_t n = results.size();
        HexAddressState state;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t leadEnd = results[i].firstAddressAt.value_or(bounds[i + 1]);
            if (i > 0 && leadEnd > bounds[i]) {
                const HexRangeResult lead =
                    ParseHexRange(format_, text_, bounds[i], leadEnd, layout_, &sinks_->Sink(n), state);
                // A read failure becomes the result; any other failure sends the text to the
                // single pass.
                if (lead.readFailed) failed = lead.parse;
                if (lead.parse.status != HexStatus::Ok) return false;
            }
            if (results[i].state) state = *results[i].state;
        }
        return true;
    }

    HexFormat format_;
    HexLayout layout_;
    const HexText& text_;
    HexPieceSinks* sinks_;
    Progress& progress_;
    PercentSteps steps_;
    std::atomic<uint64_t> done_{0};
};

}  // namespace

HexParseResult RunHexPass(HexFormat format, HexLayout layout, const HexText& text, HexPieceSinks* sinks,
                          Progress& progress, const HexPassOptions& options) {
    Pass pass(format, layout, text, sinks, progress);
    const uint64_t threads = options.threads != 0 ? options.threads : WorkerThreads();
    // With 20 MB of text, 4 MB pieces and 8 threads, the text is cut in 5. Below 8 MB it stays one
    // piece.
    const uint64_t pieces = std::clamp<uint64_t>(text.Size() / std::max<uint64_t>(options.pieceBytes, 1), 1, threads);
    if (pieces > 1) {
        std::vector<uint64_t> bounds;
        if (auto r = CutAtLineEnds(text, static_cast<unsigned>(pieces), bounds); !r)
            return {HexStatus::IoFailed, 0, 0, r};
        // When no line feed could be found to cut at, fewer than two pieces remain and only the
        // single pass runs.
        if (bounds.size() > 2) {
            if (std::optional<HexParseResult> settled = pass.Pieces(bounds)) return *settled;
        }
    }
    return pass.OnePiece();
}
