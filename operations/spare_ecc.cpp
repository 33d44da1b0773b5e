#include "operations/spare_ecc.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little, "byte lanes assume a little-endian host");

constexpr int kWordsPerSector = kSectorBytes / 8;

// Parity of every bit of a 64-bit value, by folding (no popcount instruction needed).
inline uint8_t Parity(uint64_t v) {
    v ^= v >> 32;
    v ^= v >> 16;
    v ^= v >> 8;
    v ^= v >> 4;
    return static_cast<uint8_t>(0x6996u >> (v & 0xF) & 1);
}

// Byte lanes of a little-endian 64-bit word whose in-word byte index has bit k set (k = 0..2).
constexpr uint64_t kLaneMask[3] = {0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};

// Bit columns of a byte, repeated over the eight lanes: CP0..CP5 select these bits of every byte.
constexpr uint64_t Lanes(uint8_t byteMask) { return 0x0101010101010101ull * byteMask; }
constexpr uint64_t kColumnMask[6] = {Lanes(0x55), Lanes(0xAA), Lanes(0x33), Lanes(0xCC), Lanes(0x0F), Lanes(0xF0)};

}  // namespace

// The line parity LP(2k+1) is the parity of every byte whose index has bit k set, and LP(2k) that of the
// rest; both are parities of XOR folds, so one pass of 64-bit XORs over the sector gives them all:
// address bits 3..8 choose words, bits 0..2 choose byte lanes of the folded word.
std::array<uint8_t, 3> SectorEcc(const uint8_t* sector) {
    uint64_t all = 0;
    uint64_t byWordBit[6] = {};  // XOR of the words whose index has bit b set
    for (int i = 0; i < kWordsPerSector / 8; ++i) {
        uint64_t v[8];
        std::memcpy(v, sector + 64 * static_cast<std::ptrdiff_t>(i), sizeof v);
        // Index bits 0..2 are fixed within the group of eight, bits 3..5 by the group.
        const uint64_t oddWords = v[1] ^ v[3] ^ v[5] ^ v[7];
        const uint64_t upperPairs = v[2] ^ v[3] ^ v[6] ^ v[7];
        const uint64_t upperHalf = v[4] ^ v[5] ^ v[6] ^ v[7];
        const uint64_t group = oddWords ^ v[0] ^ v[2] ^ v[4] ^ v[6];
        all ^= group;
        byWordBit[0] ^= oddWords;
        byWordBit[1] ^= upperPairs;
        byWordBit[2] ^= upperHalf;
        for (int b = 0; b < 3; ++b) byWordBit[3 + b] ^= (i >> b & 1) ? group : 0;
    }
    const uint8_t total = Parity(all);
    uint32_t odd = 0;  // bit k: LP(2k+1)
    for (int k = 0; k < 3; ++k) odd |= static_cast<uint32_t>(Parity(all & kLaneMask[k])) << k;
    for (int k = 3; k < 9; ++k) odd |= static_cast<uint32_t>(Parity(byWordBit[k - 3])) << k;

    uint32_t lp = 0;  // bit n: LP(n)
    for (int k = 0; k < 9; ++k) {
        const uint32_t hi = odd >> k & 1;
        lp |= ((hi ^ total) << (2 * k)) | (hi << (2 * k + 1));
    }
    uint8_t cp = 0;
    for (int c = 0; c < 6; ++c) cp |= static_cast<uint8_t>(Parity(all & kColumnMask[c]) << c);

    return {static_cast<uint8_t>(~lp), static_cast<uint8_t>(~(lp >> 8)),
            static_cast<uint8_t>(~((lp >> 16 & 0x3) | (cp << 2)))};
}

int GenerateSpareEcc(const uint8_t* data, int32_t blockBytes, int32_t pagesPerBlock, uint8_t* spare,
                     const SparePolicy& policy) {
    if (pagesPerBlock <= 0 || blockBytes <= 0) return 1;
    const int32_t page = blockBytes / pagesPerBlock;
    if (page != 512 && page != 2048) return 1;  // other page sizes keep their fill
    const int sectorsPerPage = page / kSectorBytes;
    const auto mark = static_cast<uint8_t>(policy.SpareCheckValue & 0xFF);
    // A position outside the 16-byte group would land in the next group's bytes (or past the buffer).
    const bool eccFits = policy.SpareEccPos + 3 <= kSpareBytesPerSector;
    const bool markFits = policy.SpareCheckPos < kSpareBytesPerSector;
    for (int32_t p = 0; p < pagesPerBlock; ++p) {
        for (int s = 0; s < sectorsPerPage; ++s) {
            const uint8_t* sector = data + static_cast<int64_t>(p) * page + s * kSectorBytes;
            uint8_t* group = spare + (static_cast<int64_t>(p) * sectorsPerPage + s) * kSpareBytesPerSector;
            if (eccFits) {
                const auto ecc = SectorEcc(sector);
                std::memcpy(group + policy.SpareEccPos, ecc.data(), ecc.size());
            }
            if (markFits) group[policy.SpareCheckPos] = mark;
        }
    }
    return 1;
}
