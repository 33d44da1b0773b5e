/*
 * Returns the unsigned sum of every byte in the span as a 64-bit value; an empty span gives 0.
 * With SSE2 it sums 64 bytes per loop into two 64-bit lanes. Without SSE2 it sums eight-byte words
 * into four 16-bit lanes, folded often enough that no lane carries into the next. Both paths add
 * the remaining tail one byte at a time.
 */
#include "buffer/byte_sum.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

uint64_t SumBytes(std::span<const uint8_t> bytes) {
#ifdef __SSE2__
    // psadbw adds eight bytes at a time into two 64-bit lanes.
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    __m128i acc = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    // Each psadbw against zero gives the sum of eight bytes (at most 2040) in each 64-bit half.
    // Loads are unaligned, so the span may start at any address.
    while (left >= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        acc = _mm_add_epi64(acc, _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)),
                                               _mm_add_epi64(_mm_sad_epu8(c, zero), _mm_sad_epu8(d, zero))));
        p += 64;
        left -= 64;
    }
    // The two 64-bit lanes are stored to memory and added together to get the total of the 64-byte
    // blocks.
    uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), acc);
    uint64_t total = lanes[0] + lanes[1];
    for (size_t i = 0; i < left; ++i) total += p[i];
    return total;
#else
    // Eight bytes at a time into four 16-bit lanes; 128 words add at most 128 x 510 to a lane.
    constexpr uint64_t kLaneMask = 0x00FF00FF00FF00FFull;
    // The mask keeps the even bytes and the shifted mask keeps the odd ones, so each word adds at
    // most 2 × 255 = 510 to a 16-bit lane. A fold of 128 words stays at or below 65280, under
    // 65536.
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
        // The four 16-bit lanes are added into the 64-bit total, and the lanes restart from zero
        // for the next fold.
        total += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
        p += words * 8;
        left -= words * 8;
    }
    // At most seven bytes remain here after the eight-byte words.
    for (size_t i = 0; i < left; ++i) total += p[i];
    return total;
#endif
}
