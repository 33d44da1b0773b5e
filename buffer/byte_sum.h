#pragma once
// Unsigned byte sums at memory speed, for the checksum and the loaders that sum while they write.
#include <cstdint>
#include <span>

uint64_t SumBytes(std::span<const uint8_t> bytes);
