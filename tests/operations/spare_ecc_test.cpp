#include "operations/spare_ecc.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Bit by bit, exactly as the parity code is defined: a slow twin to hold the fast one against.
std::array<uint8_t, 3> ReferenceEcc(const uint8_t* s) {
    int lp[18] = {};
    int cp[6] = {};
    for (int i = 0; i < 512; ++i) {
        int bit[8];
        for (int b = 0; b < 8; ++b) bit[b] = s[i] >> b & 1;
        cp[0] ^= bit[0] ^ bit[2] ^ bit[4] ^ bit[6];
        cp[1] ^= bit[1] ^ bit[3] ^ bit[5] ^ bit[7];
        cp[2] ^= bit[0] ^ bit[1] ^ bit[4] ^ bit[5];
        cp[3] ^= bit[2] ^ bit[3] ^ bit[6] ^ bit[7];
        cp[4] ^= bit[0] ^ bit[1] ^ bit[2] ^ bit[3];
        cp[5] ^= bit[4] ^ bit[5] ^ bit[6] ^ bit[7];
        int par = 0;
        for (int b = 0; b < 8; ++b) par ^= bit[b];
        for (int k = 0; k < 9; ++k) lp[2 * k + (i >> k & 1)] ^= par;
    }
    uint8_t b0 = 0, b1 = 0, b2 = 0;
    for (int n = 0; n < 8; ++n) {
        b0 |= lp[n] << n;
        b1 |= lp[8 + n] << n;
    }
    b2 = lp[16] | lp[17] << 1;
    for (int c = 0; c < 6; ++c) b2 |= cp[c] << (2 + c);
    return {static_cast<uint8_t>(~b0), static_cast<uint8_t>(~b1), static_cast<uint8_t>(~b2)};
}

struct EccVector {
    const char* name;
    uint8_t fill;
    std::vector<std::pair<int, uint8_t>> bytes;  // (index, value) over the fill
    std::array<uint8_t, 3> ecc;
};

TEST(SectorEcc, KnownVectors) {
    const EccVector vectors[] = {
        {"erased", 0xFF, {}, {0xFF, 0xFF, 0xFF}},
        {"zeros", 0x00, {}, {0xFF, 0xFF, 0xFF}},
        {"low bit of byte 0", 0x00, {{0, 0x01}}, {0xAA, 0xAA, 0xAA}},
        {"high bit of byte 511", 0x00, {{511, 0x80}}, {0x55, 0x55, 0x55}},
        // Byte 15 separates the two line-parity bytes and bit 1 separates the columns: a swap of either
        // pair of outputs gives another result.
        {"bit 1 of byte 15", 0x00, {{15, 0x02}}, {0x55, 0xAA, 0xA6}},
        // Byte 256 sets only address bit 8, which lives in the third byte with the columns.
        {"bit 6 of byte 256", 0x00, {{256, 0x40}}, {0xAA, 0xAA, 0x59}},
    };
    for (const auto& v : vectors) {
        std::vector<uint8_t> sector(512, v.fill);
        for (auto [i, b] : v.bytes) sector[i] = b;
        EXPECT_EQ(SectorEcc(sector.data()), v.ecc) << v.name;
        EXPECT_EQ(ReferenceEcc(sector.data()), v.ecc) << v.name << " (reference)";
    }
    std::vector<uint8_t> ramp(512);
    for (int i = 0; i < 512; ++i) ramp[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(SectorEcc(ramp.data()), (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
}

TEST(SectorEcc, MatchesBitByBitOnRandomAndSparseSectors) {
    std::mt19937 rng(2026);
    std::vector<uint8_t> sector(512);
    for (int round = 0; round < 2000; ++round) {
        if (round % 2 == 0) {
            for (auto& b : sector) b = static_cast<uint8_t>(rng());
        } else {  // single flipped bits are where a misplaced parity shows
            std::fill(sector.begin(), sector.end(), round % 4 == 1 ? 0x00 : 0xFF);
            sector[rng() % 512] ^= static_cast<uint8_t>(1u << (rng() % 8));
        }
        ASSERT_EQ(SectorEcc(sector.data()), ReferenceEcc(sector.data())) << "round " << round;
    }
}

struct LayoutCase {
    const char* name;
    int pageBytes;
    int pages;
    SparePolicy policy;
    bool placed;  // whether ECC and mark land in the spare at all
};

TEST(GenerateSpareEcc, PlacesEccAndMarkPerSectorGroupAndKeepsTheFill) {
    const LayoutCase cases[] = {
        {"512-byte pages, defaults", 512, 4, {5, 6, 0xFF}, true},
        {"2048-byte pages, defaults", 2048, 3, {0, 8, 0xFF}, true},
        {"2048-byte pages, own mark value", 2048, 2, {0, 8, 0x1234}, true},
        // The last ECC position the policy allows: bytes 13-15 close each group.
        {"512-byte pages, ECC at 13", 512, 3, {5, 13, 0xFF}, true},
        {"2048-byte pages, ECC at 13", 2048, 2, {0, 13, 0xFF}, true},
        {"4096-byte pages", 4096, 2, {0, 8, 0xFF}, false},
        {"1024-byte pages", 1024, 2, {0, 8, 0xFF}, false},
    };
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        std::vector<uint8_t> data(static_cast<size_t>(c.pageBytes) * c.pages);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        const size_t groups = data.size() / 512;
        std::vector<uint8_t> spare(groups * 16, 0xA5);
        EXPECT_EQ(GenerateSpareEcc(data.data(), static_cast<int32_t>(data.size()), c.pages, spare.data(), c.policy), 1);
        for (size_t g = 0; g < groups; ++g) {
            const auto ecc = ReferenceEcc(data.data() + g * 512);
            for (uint32_t i = 0; i < 16; ++i) {
                uint8_t want = 0xA5;
                if (c.placed && i >= c.policy.SpareEccPos && i < c.policy.SpareEccPos + 3) want = ecc[i - c.policy.SpareEccPos];
                if (c.placed && i == c.policy.SpareCheckPos) want = c.policy.SpareCheckValue & 0xFF;
                ASSERT_EQ(spare[g * 16 + i], want) << c.name << " group " << g << " byte " << i;
            }
        }
    }
}

TEST(GenerateSpareEcc, PositionsOutsideTheGroupWriteNothingThere) {
    // An edited policy may point past the 16-byte group; the neighbour group and the buffer end stay intact.
    std::vector<uint8_t> data(512, 0x00);
    data[0] = 0x01;
    std::vector<uint8_t> spare(16 + 4, 0xA5);
    GenerateSpareEcc(data.data(), 512, 1, spare.data(), {16, 14, 0x00});
    EXPECT_EQ(std::vector<uint8_t>(spare.begin(), spare.end()), std::vector<uint8_t>(20, 0xA5));
}

}  // namespace
