#pragma once
// The one block geometry of a chip and the chunk-file layout that follows from it. Every user of the
// image (buffer store, chunk files, loader, tools, editor, engines, scan) takes its sizes from here.
#include <cstdint>
#include <optional>

#include "chiplib/block_bytes.h"

struct ChipRecord;
struct MainWindowState;

// How an image is cut into chunk files: whole blocks per file, at most kMaxChunkFiles files.
struct ChunkLayout {
    static constexpr uint32_t kMaxChunkFiles = ::kMaxChunkFiles;
    uint64_t blockBytes = kNoPageBlockBytes;
    uint64_t blocksPerFile = 0x4000;
    uint32_t maxFiles = kMaxChunkFiles;

    uint64_t FileBytes() const { return blockBytes * blocksPerFile; }
    uint64_t ImageLimit() const { return FileBytes() * maxFiles; }  // first address no file can hold
};

struct ChipGeometry {
    static constexpr uint64_t kChunkDataBytes = kChunkFileDataBytes;  // data bytes a chunk file is sized for
    static constexpr uint64_t kFallbackBlockBytes = kNoPageBlockBytes;  // chips without page geometry
    static constexpr uint64_t kSpareUnitData = 512;           // 16 spare bytes per 512 data bytes
    static constexpr uint64_t kSparePerUnit = 16;

    uint64_t pageSize = 0;
    uint64_t pageOfBlock = 0;
    uint64_t bytesPerWord = 1;
    bool includeSpare = false;
    // Bytes of the chip's image (main array, its spare bytes when they are included, extra area); no
    // value for a geometry made without a chip, which only the chunk files bound.
    std::optional<uint64_t> imageBytes;

    bool HasPageGeometry() const { return pageSize != 0 && pageOfBlock != 0; }
    uint64_t DataBytes() const;   // page_size x PageOfBlock x BytesPerWord, or 64 KB
    uint64_t SpareBytes() const;  // 16 per 512 data bytes when spare data is included
    uint64_t BlockBytes() const { return DataBytes() + SpareBytes(); }
    uint64_t BlocksPerChunkFile() const { return kChunkDataBytes / DataBytes(); }
    ChunkLayout Layout() const { return {BlockBytes(), BlocksPerChunkFile(), ChunkLayout::kMaxChunkFiles}; }
    // Whole blocks needed for a byte count (ceiling).
    uint64_t BlocksFor(uint64_t bytes) const;
};

ChipGeometry MakeGeometry(uint64_t pageSize, uint64_t pageOfBlock, uint64_t bytesPerWord, bool includeSpare);

// The current chip's geometry: page_size, PageOfBlock and BlockCount read afresh from the chip file named
// by IcFileName, BytesPerWord from the state (0 before any chip counts as 1). A NAND chip's image is
// BlockCount whole blocks; a chip without page geometry (or block count) holds max address + 1 words.
// The extra area, when the chip has one, follows the main array.
ChipGeometry GeometryForChip(const ChipRecord& chip, const MainWindowState& state, bool includeSpare);
