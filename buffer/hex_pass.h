#pragma once
// One pass over hex text on every core: the text is cut at line ends into pieces parsed at once, each
// into its own sink. A valid record never holds a line end, so every piece parses as it would in one
// pass, except for what a piece cannot know alone; that is settled afterwards, or the text is parsed
// again in one piece: an end record before the last piece, a failure (the single pass names the first),
// Tektronix kinds mixed in a strict pass, data landing where another piece's data lies (the later
// record wins only in order). Intel data before a piece's first address record needs the state the
// earlier pieces leave; it is placed afterwards, in order, through one more sink.
#include <cstddef>

#include "buffer/hex_formats.h"
#include "buffer/progress.h"

// The sinks of one pass: pieces + 1 of them (the last takes the Intel data placed afterwards).
class HexPieceSinks {
public:
    virtual ~HexPieceSinks() = default;
    // Starts an attempt with that many sinks, dropping whatever an earlier attempt wrote.
    virtual IoResult Reset(size_t count) = 0;
    virtual HexSink& Sink(size_t index) = 0;
    // After every sink has flushed: whether no two sinks wrote the same address.
    virtual bool Disjoint() = 0;
};

struct HexPassOptions {
    unsigned threads = 0;              // 0: every core (at most 8)
    uint64_t pieceBytes = 4u << 20;    // no piece is cut smaller
};

// Parses the whole text. The bar steps once per hundredth of it; the window thread is kept painted.
// With no sinks the pass only checks the records.
HexParseResult RunHexPass(HexFormat format, HexLayout layout, const HexText& text, HexPieceSinks* sinks,
                          Progress& progress, const HexPassOptions& options = {});
