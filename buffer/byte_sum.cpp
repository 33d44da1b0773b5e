#include "buffer/byte_sum.h"

#include <algorithm>
#include <cstring>

uint64_t SumBytes(std::span<const uint8_t> bytes) {
    // Eight bytes at a time into four 16-bit lanes; 128 words add at most 128 x 510 to a lane.
    constexpr uint64_t kLaneMask = 0x00FF00FF00FF00FFull;
    constexpr size_t kWordsPerFold = 128;
    uint64_t total = 0;
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left >= 8) {
        uint64_t lanes = 0;
        const size_t words = std::min(left / 8, kWordsPerFold);
        for (size_t i = 0; i < words; ++i) {
            uint64_t w;
            std::memcpy(&w, p + i * 8, 8);
            lanes += (w & kLaneMask) + ((w >> 8) & kLaneMask);
        }
        total += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
        p += words * 8;
        left -= words * 8;
    }
    for (size_t i = 0; i < left; ++i) total += p[i];
    return total;
}
