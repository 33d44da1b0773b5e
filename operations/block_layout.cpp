/*
 * Derives a block's data and spare sizes and its piece split from the chip keys and the geometry.
 * A block that cannot travel as whole 16 KB window pages is refused. A separate check tests
 * whether a block range stays within the programmer's 32-bit byte addresses.
 */
#include "operations/block_layout.h"

#include <algorithm>

#include "buffer/geometry.h"

LayoutError MakeBlockLayout(const BlockKeys& keys, uint32_t bytesPerWord, bool moveSpare, bool imageCarriesSpare,
                            BlockLayout& layout) {
    // Reset first, so a refused geometry leaves every field at its default.
    layout = {};
    if (keys.page_size <= 0 || keys.PageOfBlock <= 0) return LayoutError::Geometry;
    const ChipGeometry g = MakeGeometry(static_cast<uint64_t>(keys.page_size), static_cast<uint64_t>(keys.PageOfBlock),
                                        bytesPerWord, moveSpare);
    if (!g.HasPageGeometry() || g.DataBytes() > UINT32_MAX / 2) return LayoutError::Geometry;
    layout.pages = static_cast<uint32_t>(keys.PageOfBlock);
    layout.blockBytes = static_cast<uint32_t>(g.DataBytes());
    layout.pageBytes = layout.blockBytes / layout.pages;
    layout.spareBytes = static_cast<uint32_t>(g.SpareBytes());
    layout.sparePage = layout.spareBytes / layout.pages;
    layout.blocksPerFile = g.BlocksPerChunkFile();
    // There is always at least one piece: 65536 bytes give 1, 262144 give 2 pieces of 131072,
    // 393216 give 3.
    layout.pieces = layout.blockBytes / kPieceBytesMax ? layout.blockBytes / kPieceBytesMax : 1;
    layout.pieceBytes = layout.blockBytes / layout.pieces;
    layout.pieceSpare = layout.spareBytes / layout.pieces;
    layout.chipBlocks = keys.BlockCount > 0 ? static_cast<uint64_t>(keys.BlockCount) : 0;
    layout.badBlockUpBound = keys.BadBlockUpBound;
    layout.imageCarriesSpare = imageCarriesSpare && moveSpare;
    // Only whole window pages travel, and a piece must fit the data pages and the spare window.
    const bool whole = layout.pieceBytes % kPageWindowBytes == 0 &&
                       uint64_t{layout.pieceBytes} * layout.pieces == layout.blockBytes &&
                       uint64_t{layout.pieceSpare} * layout.pieces == layout.spareBytes;
    // 300000 bytes split into 2 pieces of 150000, which is not a multiple of 16384, so that
    // geometry is refused.
    if (!whole || layout.pieceBytes > kDataPages * kPageWindowBytes || layout.pieceSpare > kPageWindowBytes)
        return LayoutError::Geometry;
    return LayoutError::None;
}

bool SpareHoldsEcc(const BlockLayout& layout) {
    // The integer division ignores a partial last sector, so only whole sectors need room.
    return layout.sparePage >= layout.pageBytes / kSectorBytes * kSpareBytesPerSector;
}

bool EndsPastAddressLimit(const BlockLayout& layout, uint64_t firstBlock, uint64_t blocks) {
    if (layout.chipBlocks) {
        // A first block at or past the chip's end is left to the separate past-chip-end refusal.
        if (firstBlock >= layout.chipBlocks) return false;
        blocks = std::min(blocks, layout.chipBlocks - firstBlock);
    }
    if (blocks == 0 || layout.blockBytes == 0) return false;
    // Compared in whole blocks, so that no product can overflow.
    const uint64_t blocksInLimit = kAddressFieldLimit / layout.blockBytes;
    // With blockBytes 131072, blocksInLimit is 32768: firstBlock 32760 with 8 blocks fits, but
    // with 9 blocks it does not.
    return firstBlock >= blocksInLimit || blocks > blocksInLimit - firstBlock;
}
