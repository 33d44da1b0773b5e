#pragma once
// Saving the chip image to data files: as binary, the raw blocks from address 0 up to the block that
// holds the end address, one output per chunk file; as Intel HEX, Motorola S1/S2/S3 or Tektronix hex,
// the range at its absolute addresses in one file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "buffer/chunk_series.h"
#include "buffer/progress.h"
#include "buffer/tool_range.h"

// The save dialog's format list, by its indices.
enum class SaveFormat : int { Binary = 0, IntelHex, MotorolaS1, MotorolaS2, MotorolaS3, Tektronix };

// The files a save writes. Binary: the name for chunk file 0, then the name followed by 1, 2, ... for
// the further chunk files the blocks up to the end address span; every other format: the name alone.
std::vector<std::filesystem::path> SaveOutputs(const std::string& name, SaveFormat format, const ChunkLayout& layout,
                                               uint64_t end);

// Refuses a save while the program folder is gone (the image went with it), a range a hex format cannot
// address, and an output inside the temp folder (it holds the image itself). Nothing is written.
IoResult CheckSaveTarget(SaveFormat format, const ToolRange& range, const std::vector<std::filesystem::path>& outputs);

// Writes the outputs. Missing image data is saved as 0xFF. Each output is written beside its file and
// renamed over it only when all are complete (a name that is a symbolic link keeps the link and replaces
// its target); every write and close is checked, and a failed save leaves the old files as they were. A
// read-only output (no write bit for its owner) is refused.
IoResult SaveImage(const ChunkSeries& image, SaveFormat format, const std::string& name, const ToolRange& range,
                   Progress& progress = NoProgress());
