#include "buffer/file_loader.h"

#include <algorithm>
#include <vector>

#include "buffer/hex_formats.h"
#include "buffer/hex_image.h"
#include "buffer/posix_file.h"
#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace {

constexpr const char* kLoadStagingPrefix = "LoadTemp";  // the new image until it has fully loaded
constexpr size_t kCopyPiece = 256u << 10;  // stays in the cache between read and write

// A [LoadDlg] value in full: what the integer read takes (a negative value stands for its 32 bits),
// else decimal digits beyond its range; anything else reads 0.
uint64_t SettingU64(const std::filesystem::path& ini, const char* key) {
    const std::string text = ReadProfileString(ini, kLoadSection, key, "0");
    if (const std::optional<int32_t> value = ParseIntText(text)) return static_cast<uint32_t>(*value);
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos || i == text.size()) return 0;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || value > (UINT64_MAX - 9) / 10) return 0;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return value;
}

std::optional<HexFormat> HexFormatOf(FileFormat format) {
    switch (format) {
    case FileFormat::IntelHex: return HexFormat::Intel;
    case FileFormat::MotorolaHex: return HexFormat::Motorola;
    case FileFormat::TektronixHex: return HexFormat::Tektronix;
    default: return std::nullopt;
    }
}

// What the copy writes after the file's data: the fill byte when the operator asked for it, else the
// erased state.
uint8_t TailByte(const LoadRequest& request) { return request.fillUnused ? request.fill : kErasedByte; }

std::string EmptyFileText(const std::string& fileName) { return "The file " + fileName + " is empty !"; }

uint64_t BlockEnd(uint64_t address, uint64_t blockBytes) { return (address + blockBytes - 1) / blockBytes * blockBytes; }

// Copies exactly count bytes of the file from offset to the series at dest.
IoResult CopyFileBytes(const PosixFile& file, const std::string& fileName, uint64_t offset, uint64_t count,
                       ChunkSeries& series, uint64_t dest, Progress& progress) {
    ChunkStreamWriter out(series);
    std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(count, kCopyPiece)));
    for (uint64_t copied = 0; copied < count;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(count - copied, piece.size()));
        const int64_t got = file.ReadAt(offset + copied, std::span(piece).first(want));
        if (got < 0) return IoResult::Fail(FileErrorText("Cannot read file", fileName));
        if (static_cast<size_t>(got) < want) return IoResult::Fail(ShrunkFileText(fileName));
        if (auto r = out.Write(dest + copied, std::span<const uint8_t>(piece).first(want)); !r) return r;
        copied += want;
        progress.SetPosition((dest + copied) / series.Layout().blockBytes);
    }
    return out.Close();
}

// The destination start's lead-in: the fill byte from address 0. Missing files read 0xFF, so with
// that fill only the part of the start's own chunk file can need it.
uint64_t LeadInStart(const LoadRequest& request, const ChunkSeries& staging) {
    return request.fill == kErasedByte ? request.destStart - staging.Locate(request.destStart).offset : 0;
}
IoResult LeadIn(const LoadRequest& request, ChunkSeries& staging, Progress& progress) {
    const uint64_t from = LeadInStart(request, staging);
    return staging.FillHoles(from, request.destStart - from, request.fill, progress);
}

struct Staged {
    uint64_t dataBytes = 0;  // n: what the sum covers from the destination start
};

enum class Stage { Done, NotThisFormat, Failed };  // Failed: its message has been shown

Stage Report(const IoResult& io) {
    if (io) return Stage::Done;
    ShowMessage(io.message, "ERROR !");
    return Stage::Failed;
}

// Data at [start, start + length) must lie on the chip.
IoResult CheckOnChip(std::optional<uint64_t> chipBytes, uint64_t start, uint64_t length) {
    if (!chipBytes || (start <= *chipBytes && length <= *chipBytes - start)) return {};
    return IoResult::Fail(BeyondChipMessage(std::max(start, *chipBytes), *chipBytes));
}

// Decodes a hex file into the staging series. Its strict pass is the format check and the decode at
// once; a file that fails it is not of this format.
Stage StageHex(const LoadRequest& request, HexFormat format, const HexText& text, ChunkSeries& staging,
               Staged& staged, std::optional<uint64_t> chipBytes, Progress& progress) {
    uint8_t first = 0;
    if (text.Size() == 0) return Stage::NotThisFormat;
    if (auto r = text.ReadAt(0, std::span(&first, 1)); !r) return Report(r);
    if (!IsRecordMark(format, first)) return Stage::NotThisFormat;
    const uint64_t d0 = request.destStart;
    if (auto r = CheckOnChip(chipBytes, d0, 0); !r) return Report(r);
    HexDecodeOptions options;
    options.chipBytes = chipBytes;
    options.fillGaps = false;
    const HexDecodeRun run = DecodeHex(format, HexLayout::Strict, text, request.fill, staging, d0, progress, options);
    if (run.status == HexStatus::IoFailed) return Report(run.io);
    if (run.status != HexStatus::Ok) return Stage::NotThisFormat;
    staged.dataBytes = run.size;
    // The rest of the image's blocks: before the destination, between the records, after the data.
    const uint64_t blockBytes = staging.Layout().blockBytes;
    const uint64_t end = BlockEnd(d0 + run.size, blockBytes);
    ProgressScope scope(progress, "Copy Data", end / blockBytes);
    IoResult io = LeadIn(request, staging, progress);
    if (io) io = FillHexGaps(staging, d0, request.fill, run.written, progress);
    if (io && end > d0 + run.size) io = staging.Fill(d0 + run.size, end - d0 - run.size, TailByte(request), progress);
    return Report(io);
}

// Copies a binary file (exe, com, binary, POF) into the staging series.
Stage StageBinary(const LoadRequest& request, FileFormat format, const PosixFile& file, uint64_t length,
                  ChunkSeries& staging, Staged& staged, std::optional<uint64_t> chipBytes, Progress& progress) {
    const uint64_t blockBytes = staging.Layout().blockBytes;
    const uint64_t d0 = request.destStart;
    uint64_t offset = 0, count = length;
    if (format == FileFormat::MsDosExe) {
        offset = request.sourceStart != 0 ? request.sourceStart : kExeHeaderBytes;
        count = length > kExeHeaderBytes ? length - kExeHeaderBytes : 0;
    } else if (request.useSourceRange) {
        offset = request.sourceStart;
        count = request.sourceEnd >= request.sourceStart ? request.sourceEnd - request.sourceStart + 1 : 0;
    }
    staged.dataBytes = count;
    if (auto r = CheckOnChip(chipBytes, d0, count); !r) return Report(r);
    const uint64_t limit = staging.Layout().ImageLimit();
    if (auto r = staging.CheckRange(std::min(d0, limit), count); !r) return Report(r);
    const uint64_t end = BlockEnd(d0 + count, blockBytes);
    if (auto r = staging.CheckRange(0, end); !r) return Report(r);
    ProgressScope scope(progress, "Copy Data", end / blockBytes);
    const uint64_t leadIn = LeadInStart(request, staging);
    IoResult io = end > leadIn ? staging.Reserve(leadIn, end - leadIn) : IoResult{};
    // The lead-in first, so the files grow in order.
    if (io) io = LeadIn(request, staging, progress);
    // What the file holds of the range; the rest of the range (a file shorter than asked for) and of
    // its last block take the tail byte.
    const uint64_t fromFile = std::min(count, length > offset ? length - offset : 0);
    if (io) io = CopyFileBytes(file, request.fileName, offset, fromFile, staging, d0, progress);
    if (io && end > d0 + fromFile) io = staging.Fill(d0 + fromFile, end - d0 - fromFile, TailByte(request), progress);
    return Report(io);
}

FileFormat FileFormatOf(HexFormat format) {
    switch (format) {
    case HexFormat::Intel: return FileFormat::IntelHex;
    case HexFormat::Motorola: return FileFormat::MotorolaHex;
    case HexFormat::Tektronix: return FileFormat::TektronixHex;
    }
    return FileFormat::Binary;
}

// Auto Detect while staging: each hex format in turn, binary when none accepts the file. Tells the
// operator the format found when report is 1, exactly once.
Stage StageDetected(const LoadRequest& request, const PosixFile& file, const HexText& text, ChunkSeries& staging,
                    Staged& staged, FileFormat& format, std::optional<uint64_t> chipBytes, Progress& progress) {
    for (HexFormat hex : {HexFormat::Intel, HexFormat::Motorola, HexFormat::Tektronix}) {
        const Stage stage = StageHex(request, hex, text, staging, staged, chipBytes, progress);
        if (stage == Stage::Failed) return stage;
        if (stage == Stage::Done) {
            format = FileFormatOf(hex);
            if (request.reportDetection == 1)
                ShowMessage(FoundFormatMessage(hex), "Auto detect");
            return stage;
        }
        if (auto r = staging.RemoveFiles(); !r) return Report(r);
    }
    format = FileFormat::Binary;
    if (request.reportDetection == 1) ShowMessage("Binary Code File", "Detect");
    staged = {};
    return StageBinary(request, format, file, text.Size(), staging, staged, chipBytes, progress);
}

// The sum of [start, start + length) as ComputeCheckSum gives it.
int SumRange(const ChunkSeries& image, uint64_t start, uint64_t length, int show, DataBufferStore& buffer,
             uint64_t& sum, Progress& progress) {
    sum = 0;
    if (length > 0) {
        const uint64_t blockBytes = image.Layout().blockBytes;
        ProgressScope scope(progress, "Get Sum", (start + length - 1) / blockBytes + 1);
        if (auto r = image.Sum(start, length, sum, progress); !r) {
            ShowMessage(r.message, "ERROR !");
            return 0;
        }
        progress.Finish();
        if (show == 1) ShowMessage(SumText(sum), "CheckSum");
    } else if (show == 1) {
        ShowMessage(SumText(sum), "CheckSum");
    }
    buffer.SumValue = static_cast<uint32_t>(sum);
    return 1;
}

}  // namespace

void ReadLoadSettings(const std::filesystem::path& settingsIni, LoadRequest& request) {
    request.fill = static_cast<uint8_t>(SettingU64(settingsIni, "UserFill"));
    request.destStart = SettingU64(settingsIni, "DistSAdd");
    request.useSourceRange = SettingU64(settingsIni, "UnuserFillCheck") == 1;
    request.fileLength = SettingU64(settingsIni, "FileLength");
    request.sourceStart = SettingU64(settingsIni, "SourceSAdd");
    request.sourceEnd = SettingU64(settingsIni, "SourceEAdd");
}

std::string LoadSettingText(uint64_t value) { return std::to_string(value); }

FileFormat AutoDetectFormat(const std::string& fileName, uint64_t length, int report) {
    const int mode = report == 1 ? 2 : 0;
    if (IsIntelHexFile(mode, fileName, length)) return FileFormat::IntelHex;
    if (IsMotorolaHexFile(mode, fileName, length)) return FileFormat::MotorolaHex;
    if (IsTektronixHexFile(mode, fileName, length)) return FileFormat::TektronixHex;
    if (report == 1) ShowMessage("Binary Code File", "Detect");
    return FileFormat::Binary;
}

int LoadFileToBuffer(const LoadRequest& request, const ChipGeometry& geometry, DataBufferStore& buffer,
                     LoadOutcome& outcome, Progress& progress) {
    // Opened once: detection, decoding and the copy all read this one file, so a file put in its place
    // meanwhile (an editor saving by rename) cannot end up mixed into the image. A FIFO or a folder put
    // there since the dialog looked is refused at once.
    PosixFile file;
    if (!file.Open(request.fileName, PosixFile::Mode::Read)) {
        ShowMessage(file.OpenErrorText(request.fileName), "ERROR !");
        return 0;
    }
    const int64_t size = file.Size();
    if (size < 0) {
        ShowMessage(FileErrorText("Cannot read file", request.fileName), "ERROR !");
        return 0;
    }
    const auto actual = static_cast<uint64_t>(size);
    // A file with nothing in it would replace the image with fill alone.
    if (actual == 0) {
        ShowMessage(EmptyFileText(request.fileName), "ERROR !");
        return 0;
    }
    // The recorded length is what the dialog saw; a file that has shrunk since is read to its end.
    const uint64_t length = request.fileLength == 0 ? actual : std::min(request.fileLength, actual);
    HexText text(file, request.fileName, length);
    if (auto r = text.Open(); !r) {
        ShowMessage(r.message, "ERROR !");
        return 0;
    }

    if (auto r = EnsureTempFolder(); !r) {
        ShowMessage(r.message, "ERROR !");
        return 0;
    }
    const ChunkLayout layout = geometry.Layout();
    ChunkSeries staging(kLoadStagingPrefix, layout);
    // Whatever an earlier load or replacement left under these names would block this one.
    for (const ChunkSeries& leftovers : {staging, ChunkSeries(kImagePrefix, layout).SetAside()}) {
        if (auto r = leftovers.RemoveFiles(); !r) {
            ShowMessage(r.message, "ERROR !");
            return 0;
        }
    }
    const std::optional<uint64_t> chipBytes = geometry.imageBytes;
    FileFormat format = request.format;
    Staged staged;
    Stage stage = Stage::Failed;
    if (format == FileFormat::AutoDetect) {
        stage = StageDetected(request, file, text, staging, staged, format, chipBytes, progress);
        if (!request.settingsIni.empty())
            WriteProfileString(request.settingsIni, kLoadSection, "Format", std::to_string(static_cast<int>(format)));
    } else if (auto hex = HexFormatOf(format)) {
        stage = StageHex(request, *hex, text, staging, staged, chipBytes, progress);
        if (stage == Stage::NotThisFormat) ShowMessage(NotFormatMessage(*hex), "ERROR !");
    } else {
        stage = StageBinary(request, format, file, length, staging, staged, chipBytes, progress);
    }
    if (stage != Stage::Done) {
        staging.RemoveFiles();
        return 0;
    }
    if (auto r = staging.RenameTo(kImagePrefix); !r) {
        ShowMessage(r.message, "ERROR !");
        staging.RemoveFiles();
        return 0;
    }

    outcome.format = format;
    outcome.blocks = geometry.BlocksFor(request.destStart + staged.dataBytes);
    outcome.sumStart = request.destStart;
    outcome.sumBytes = staged.dataBytes;
    if (request.imageReplaced) request.imageReplaced(outcome);

    // The editor's block into the buffer.
    const ChunkSeries image(kImagePrefix, layout);
    const uint64_t blockBytes = layout.blockBytes;
    if (buffer.GetBufferSize() < blockBytes && !buffer.ResizeBuffer(blockBytes)) {
        ShowMessage("Memory Error !", "Dump Edit", MsgIcon::Error);
    } else if (auto r = image.Read(request.currentBlock * blockBytes, buffer.Bytes().first(blockBytes)); !r) {
        ShowMessage(r.message, "ERROR !");
    }

    SumRange(image, outcome.sumStart, outcome.sumBytes, request.showSum, buffer, outcome.sum, progress);
    outcome.sumText = SumText(outcome.sum);
    return 1;
}

int ComputeCheckSum(const ChunkSeries& image, uint64_t start, uint64_t end, int show, DataBufferStore& buffer,
                    uint64_t& sum, Progress& progress) {
    return SumRange(image, start, end >= start ? end - start + 1 : 0, show, buffer, sum, progress);
}
