#include "buffer/file_loader.h"

#include <algorithm>
#include <vector>

#include "buffer/byte_sum.h"
#include "buffer/hex_formats.h"
#include "buffer/hex_image.h"
#include "buffer/posix_file.h"
#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace {

constexpr const char* kLoadStagingPrefix = "LoadTemp";  // the new image until it has fully loaded
constexpr size_t kCopyPiece = 256u << 10;  // stays in the cache between read, sum and write

uint64_t SettingU32(const std::filesystem::path& ini, const char* key) {
    return static_cast<uint32_t>(LenientInt(ReadProfileString(ini, kLoadSection, key, "0"), 0));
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

// Copies count bytes of the file from offset to the series at dest, summing them; a file that ends early
// leaves the rest of the range to the caller's tail. Returns the bytes copied.
IoResult CopyFileBytes(const std::string& fileName, uint64_t offset, uint64_t count, ChunkSeries& series,
                       uint64_t dest, uint64_t& copied, uint64_t& sum, Progress& progress) {
    copied = 0;
    ChunkStreamWriter out(series);
    PosixFile file;
    if (!file.Open(fileName, PosixFile::Mode::Read)) return IoResult::Fail(FileErrorText("Cannot open file", fileName));
    std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(count, kCopyPiece)));
    while (copied < count) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(count - copied, piece.size()));
        const int64_t got = file.ReadAt(offset + copied, std::span(piece).first(want));
        if (got < 0) return IoResult::Fail(FileErrorText("Cannot read file", fileName));
        if (got == 0) break;
        const auto data = std::span<const uint8_t>(piece).first(static_cast<size_t>(got));
        sum += SumBytes(data);
        if (auto r = out.Write(dest + copied, data); !r) return r;
        copied += static_cast<uint64_t>(got);
        progress.SetPosition((dest + copied) / series.Layout().blockBytes);
    }
    return out.Close();
}

struct Staged {
    uint64_t dataBytes = 0;  // n: what the sum covers from the destination start
    uint64_t sum = 0;
};

enum class Stage { Done, NotThisFormat, Failed };  // Failed: its message has been shown

// Fills the rest of the last block after the data.
IoResult FillTail(const LoadRequest& request, ChunkSeries& staging, const Staged& staged, uint64_t written) {
    const uint64_t blockBytes = staging.Layout().blockBytes;
    const uint64_t d0 = request.destStart;
    const uint64_t tailEnd = (d0 + staged.dataBytes + blockBytes - 1) / blockBytes * blockBytes;
    if (tailEnd <= d0 + written) return {};
    return staging.Fill(d0 + written, tailEnd - d0 - written, TailByte(request));
}

Stage Report(const IoResult& io) {
    if (io) return Stage::Done;
    ShowMessage(io.message, "ERROR !");
    return Stage::Failed;
}

// Decodes a hex file into the staging series. Its strict pass is the format check and the decode at
// once; a file that fails it is not of this format.
Stage StageHex(const LoadRequest& request, HexFormat format, uint64_t length, ChunkSeries& staging, Staged& staged,
               Progress& progress) {
    MappedFile file;
    if (!file.Open(request.fileName)) return Report(IoResult::Fail(FileErrorText("Cannot open file", request.fileName)));
    auto text = file.Bytes();
    if (length < text.size()) text = text.first(static_cast<size_t>(length));
    if (text.empty() || !IsRecordMark(format, text[0])) return Stage::NotThisFormat;
    MappedPassProgress pass(progress, file, text.size());
    const HexDecodeRun run =
        DecodeHexText(format, HexLayout::Strict, text, request.fill, staging, request.destStart, pass);
    if (run.status == HexStatus::SinkStopped) return Report(run.io);
    if (run.status != HexStatus::Ok) return Stage::NotThisFormat;
    staged = {run.size, run.sum};
    IoResult io = request.destStart > 0 ? staging.Fill(0, request.destStart, request.fill) : IoResult{};
    if (io) io = FillTail(request, staging, staged, run.size);
    return Report(io);
}

// Copies a binary file (exe, com, binary, POF) into the staging series.
Stage StageBinary(const LoadRequest& request, FileFormat format, uint64_t length, ChunkSeries& staging,
                  Staged& staged, Progress& progress) {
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
    const uint64_t limit = staging.Layout().ImageLimit();
    if (auto r = staging.CheckRange(std::min(d0, limit), count); !r) return Report(r);
    if (auto r = staging.CheckRange(0, (d0 + count + blockBytes - 1) / blockBytes * blockBytes); !r) return Report(r);
    ProgressScope scope(progress, "Copy Data", (d0 + count + blockBytes - 1) / blockBytes);
    IoResult io = staging.Reserve((d0 + count + blockBytes - 1) / blockBytes * blockBytes);
    // The destination start's lead-in first, so the files grow in order.
    if (io && d0 > 0) io = staging.Fill(0, d0, request.fill);
    uint64_t written = 0;
    if (io) io = CopyFileBytes(request.fileName, offset, count, staging, d0, written, staged.sum, progress);
    // Bytes the file did not supply inside the range count as the tail byte.
    if (io) staged.sum += (count - written) * TailByte(request);
    if (io) io = FillTail(request, staging, staged, written);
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
Stage StageDetected(const LoadRequest& request, uint64_t length, ChunkSeries& staging, Staged& staged,
                    FileFormat& format, Progress& progress) {
    for (HexFormat hex : {HexFormat::Intel, HexFormat::Motorola, HexFormat::Tektronix}) {
        const Stage stage = StageHex(request, hex, length, staging, staged, progress);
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
    return StageBinary(request, format, length, staging, staged, progress);
}

}  // namespace

void ReadLoadSettings(const std::filesystem::path& settingsIni, LoadRequest& request) {
    request.fill = static_cast<uint8_t>(SettingU32(settingsIni, "UserFill"));
    request.destStart = SettingU32(settingsIni, "DistSAdd");
    request.useSourceRange = SettingU32(settingsIni, "UnuserFillCheck") == 1;
    request.fileLength = SettingU32(settingsIni, "FileLength");
    request.sourceStart = SettingU32(settingsIni, "SourceSAdd");
    request.sourceEnd = SettingU32(settingsIni, "SourceEAdd");
}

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
    std::error_code ec;
    const uint64_t actual = std::filesystem::file_size(request.fileName, ec);
    if (ec) {
        ShowMessage("Cannot open file " + request.fileName + " : " + ec.message() + " !", "ERROR !");
        return 0;
    }
    // The recorded length is what the dialog saw; a file that has shrunk since is read to its end.
    const uint64_t length = request.fileLength == 0 ? actual : std::min(request.fileLength, actual);

    if (auto r = EnsureTempFolder(); !r) {
        ShowMessage(r.message, "ERROR !");
        return 0;
    }
    const ChunkLayout layout = geometry.Layout();
    ChunkSeries staging(kLoadStagingPrefix, layout);
    if (auto r = staging.RemoveFiles(); !r) {
        ShowMessage(r.message, "ERROR !");
        return 0;
    }
    FileFormat format = request.format;
    Staged staged;
    Stage stage = Stage::Failed;
    if (format == FileFormat::AutoDetect) {
        stage = StageDetected(request, length, staging, staged, format, progress);
        if (!request.settingsIni.empty())
            WriteProfileString(request.settingsIni, kLoadSection, "Format", std::to_string(static_cast<int>(format)));
    } else if (auto hex = HexFormatOf(format)) {
        stage = StageHex(request, *hex, length, staging, staged, progress);
        if (stage == Stage::NotThisFormat) ShowMessage(NotFormatMessage(*hex), "ERROR !");
    } else {
        stage = StageBinary(request, format, length, staging, staged, progress);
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

    // The editor's block into the buffer.
    const ChunkSeries image(kImagePrefix, layout);
    const uint64_t blockBytes = layout.blockBytes;
    if (buffer.GetBufferSize() < blockBytes && !buffer.ResizeBuffer(blockBytes)) {
        ShowMessage("Memory Error !", "Dump Edit", MsgIcon::Error);
    } else if (auto r = image.Read(request.currentBlock * blockBytes, buffer.Bytes().first(blockBytes)); !r) {
        ShowMessage(r.message, "ERROR !");
    }

    outcome.format = format;
    outcome.blocks = geometry.BlocksFor(request.destStart + staged.dataBytes);
    outcome.sumStart = request.destStart;
    outcome.sumBytes = staged.dataBytes;
    outcome.sum = staged.sum;
    outcome.sumText = SumText(staged.sum);
    buffer.SumValue = static_cast<uint32_t>(staged.sum);
    if (request.showSum == 1) ShowMessage(outcome.sumText, "CheckSum");
    return 1;
}

int ComputeCheckSum(const ChunkSeries& image, uint64_t start, uint64_t end, int show, DataBufferStore& buffer,
                    uint64_t& sum, Progress& progress) {
    sum = 0;
    if (end >= start) {
        ProgressScope scope(progress, "Get Sum", end / image.Layout().blockBytes + 1);
        if (auto r = image.Sum(start, end - start + 1, sum, progress); !r) {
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
