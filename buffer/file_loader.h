#pragma once
// Loading a data file into the chip image: format detection, hex decoding, binary copy into the chunk
// files, then the editor's block into the buffer and the byte sum. A load that fails for any reason
// leaves the previous image, the buffer and the block counts as they were.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "buffer/chunk_series.h"
#include "buffer/data_buffer.h"
#include "buffer/geometry.h"

// The load dialog's format list, by its indices.
enum class FileFormat : int {
    AutoDetect = 0,
    MsDosExe = 1,
    MsDosCom = 2,
    Binary = 3,
    IntelHex = 4,
    MotorolaHex = 5,
    TektronixHex = 6,
    Pof = 7,
};

inline constexpr const char* kLoadSection = "LoadDlg";
inline constexpr uint64_t kExeHeaderBytes = 0x200;

struct LoadOutcome {
    FileFormat format = FileFormat::Binary;  // after detection
    uint64_t blocks = 0;        // for FileBlockEdit and ProcessBlockEdit
    uint64_t sumStart = 0;      // the sum covers sumStart .. sumStart + sumBytes - 1
    uint64_t sumBytes = 0;
    uint64_t sum = 0;
    std::string sumText;        // 8 upper-case hex digits
};

struct LoadRequest {
    std::string fileName;
    FileFormat format = FileFormat::AutoDetect;
    uint8_t fill = 0xFF;              // UserFill
    uint64_t destStart = 0;           // DistSAdd
    bool useSourceRange = false;      // [LoadDlg] UnuserFillCheck is 1
    uint64_t fileLength = 0;          // FileLength
    uint64_t sourceStart = 0;         // SourceSAdd
    uint64_t sourceEnd = 0;           // SourceEAdd, inclusive
    bool fillUnused = false;          // the dialog's "Fill unused with" box
    int showSum = 1;
    int reportDetection = 0;
    std::filesystem::path settingsIni;  // where Auto Detect writes Format; empty: nowhere
    uint64_t currentBlock = 0;          // the editor's block, loaded into the buffer afterwards
    // Run once the new image is in place, before the buffer is loaded and the sum taken: the window
    // shows the block counts (which may refill the buffer).
    std::function<void(const LoadOutcome&)> imageReplaced;
};

// Fills the [LoadDlg] values of a request from the editor's settings file (integer reads, default 0).
// Addresses and lengths are read in full: values from 2^31 on are plain decimal text; a negative value
// (how they were written before) stands for its 32 bits.
void ReadLoadSettings(const std::filesystem::path& settingsIni, LoadRequest& request);
// The text the dialog writes for such a value: decimal, as integer reads take it back.
std::string LoadSettingText(uint64_t value);

// The format Auto Detect finds: the three validators in turn (mode 2 when report is 1, else 0), binary
// otherwise with "Binary Code File" (caption "Detect") when report is 1.
FileFormat AutoDetectFormat(const std::string& fileName, uint64_t length, int report);

// 1 loaded, 0 refused (with the validator's or the file/disk failure's message). Data that would lie
// beyond the chip (geometry.imageBytes) is refused before anything is written. The image goes to the
// "temp" series of the temp folder only when everything succeeded; the buffer then holds currentBlock.
// The bar shows the decode (hex), "Copy Data" and "Get Sum" in turn.
int LoadFileToBuffer(const LoadRequest& request, const ChipGeometry& geometry, DataBufferStore& buffer,
                     LoadOutcome& outcome, Progress& progress = NoProgress());

// Byte sum of image addresses start .. end (inclusive); missing data counts 0xFF. With show 1 the sum
// is shown in a box captioned "CheckSum". Stores the sum's low 32 bits in the buffer's SumValue.
// 1 summed, 0 when a chunk file could not be read (with a message).
int ComputeCheckSum(const ChunkSeries& image, uint64_t start, uint64_t end, int show, DataBufferStore& buffer,
                    uint64_t& sum, Progress& progress = NoProgress());
