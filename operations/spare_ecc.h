#pragma once
// The NAND spare area of a block: a 3-byte Hamming ECC per 512-byte sector and the invalid-block mark,
// placed by the spare-area policy. Program, Verify and the fill tool build spare areas with it.
#include <array>
#include <cstdint>

// Where the mark and the ECC go inside each 16-byte spare group (main-window state).
struct SparePolicy {
    uint32_t SpareCheckPos = 0;    // invalid-block mark position
    uint32_t SpareEccPos = 8;      // first of the three ECC bytes
    uint32_t SpareCheckValue = 0xFF;  // its low byte is the mark
};

constexpr int kSectorBytes = 512;
constexpr int kSpareBytesPerSector = 16;

// The three ECC bytes of one 512-byte sector (line parities LP0..LP17, column parities CP0..CP5,
// stored inverted, so an erased and an all-zero sector both give FF FF FF).
std::array<uint8_t, 3> SectorEcc(const uint8_t* sector);

// Writes the ECC and the mark of every sector of a block into spare, which holds
// pagesPerBlock x (page / 512) x 16 bytes; every other spare byte keeps what the caller put there.
// Only 512- and 2048-byte pages carry ECC and mark. Always returns 1.
int GenerateSpareEcc(const uint8_t* data, int32_t blockBytes, int32_t pagesPerBlock, uint8_t* spare,
                     const SparePolicy& policy);
