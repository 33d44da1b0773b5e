#pragma once
// The data bytes of one chip block, page_size x PageOfBlock x BytesPerWord, computed so that no product
// can wrap: the chip load refuses a block larger than a chunk file, and the image geometry falls back
// rather than divide by a wrapped size.
#include <cstdint>
#include <optional>

// Data bytes a chunk file is sized for; no block may be larger.
inline constexpr uint64_t kChunkFileDataBytes = 0x40000000;
// Chunk files an image may use.
inline constexpr uint64_t kMaxChunkFiles = 1024;
// The block of a chip without page geometry (page_size or PageOfBlock 0).
inline constexpr uint64_t kNoPageBlockBytes = 0x10000;

// The most blocks of blockBytes data bytes (at most a chunk file's) that an image holds: whole blocks
// per chunk file, in every chunk file.
inline uint64_t MaxImageBlocks(uint64_t blockBytes) { return kMaxChunkFiles * (kChunkFileDataBytes / blockBytes); }

// The product, or nothing when it does not fit 64 bits.
inline std::optional<uint64_t> CheckedProduct(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

// A block's data bytes; a bus width of 0 counts as one byte. Nothing when the product overflows.
inline std::optional<uint64_t> BlockDataBytes(uint64_t pageSize, uint64_t pageOfBlock, uint64_t bytesPerWord) {
    const auto page = CheckedProduct(pageSize, bytesPerWord == 0 ? 1 : bytesPerWord);
    return page ? CheckedProduct(*page, pageOfBlock) : std::nullopt;
}
