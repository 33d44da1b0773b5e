#pragma once
// Sizes of the block engine for one operation: a block's data and spare, its pieces for the programmer,
// and how a block lies in the image.
#include <cstdint>

#include "operations/engine_inputs.h"
#include "operations/spare_ecc.h"

constexpr uint32_t kPageWindowBytes = 16384;   // one selected SRAM page behind the data window
constexpr uint32_t kPieceBytesMax = 131072;    // a block goes to the programmer in pieces of this size
constexpr uint32_t kDataPages = 14;            // SRAM pages 14 and 15 hold the FPGA image
constexpr uint64_t kAddressFieldLimit = 1ull << 32;

struct BlockLayout {
    uint32_t pages = 0;          // PageOfBlock
    uint32_t pageBytes = 0;      // page_size x BytesPerWord
    uint32_t sparePage = 0;      // 16 per 512 data bytes, when spare is moved
    uint32_t blockBytes = 0;     // B
    uint32_t spareBytes = 0;     // S
    uint32_t pieces = 1;         // P
    uint32_t pieceBytes = 0;     // B / P
    uint32_t pieceSpare = 0;     // S / P
    uint64_t chipBlocks = 0;     // BlockCount of the chip file (0: unknown)
    int64_t badBlockUpBound = 0;
    uint64_t blocksPerFile = 1;  // BlocksPerChunkFile
    bool imageCarriesSpare = false;  // each stored page is followed by its spare
    uint64_t Stride() const { return uint64_t{blockBytes} + (imageCarriesSpare ? spareBytes : 0); }
};

enum class LayoutError { None, Geometry };

// Sizes come from the one chip geometry of the image. Geometry when the block cannot be cut into whole 16 KB window pages.
LayoutError MakeBlockLayout(const BlockKeys& keys, uint32_t bytesPerWord, bool moveSpare, bool imageCarriesSpare,
                            BlockLayout& layout);

// Whether the spare of a page has room for the ECC of every sector.
bool SpareHoldsEcc(const BlockLayout& layout);

// Whether blocks [firstBlock, firstBlock + blocks) of the chip end past the 32-bit byte addresses the
// programmer takes. Blocks past the chip's last one (a known BlockCount) are not counted: running past the
// chip's end is a refusal of its own.
bool EndsPastAddressLimit(const BlockLayout& layout, uint64_t firstBlock, uint64_t blocks);
