// Command-line front of the data-file code, for timing against standard tools:
//   format_bench decode FILE OUT.bin [--fill XX]   flat image of any supported file (detected as Auto Detect)
//   format_bench load FILE CHIPFILE                 into chunk files of the temp folder; prints the checksum
//   format_bench sum CHIPFILE                       checksum of the loaded image
//   format_bench hex intel|s3 IMAGE.bin OUT [--reverse]
//                                                   the bench's hex files: 32-byte records, in address order
//                                                   or last record first
// CHIPFILE is loaded as the program loads a chip, from the program folder it lies in (<folder>/INI/<maker>/);
// the load then accepts and refuses the files the window does. The temp folder is $FORMAT_BENCH_TEMP,
// else ./temp. A refused file exits 1 with its message.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "buffer/chunk_series.h"
#include "buffer/file_loader.h"
#include "buffer/hex_image.h"
#include "chiplib/chip_record.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

class StderrMessages : public MessageService {
public:
    MsgAnswer Show(const std::string& text, const std::string& caption, MsgIcon, MsgButtons) override {
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        return MsgAnswer::Ok;
    }
};

int Usage() {
    std::fprintf(stderr,
                 "usage: format_bench decode FILE OUT.bin [--fill XX]\n"
                 "       format_bench load FILE CHIPFILE\n"
                 "       format_bench sum CHIPFILE\n"
                 "       format_bench hex intel|s3 IMAGE.bin OUT [--reverse]\n");
    return 2;
}

std::filesystem::path BenchTemp() {
    const char* env = std::getenv("FORMAT_BENCH_TEMP");
    return env != nullptr && *env != '\0' ? std::filesystem::path(env) : std::filesystem::current_path() / "temp";
}

// The chip as the program loads it, with the program folder the chip file lies in.
bool LoadChip(const std::string& chipFile, ChipRecord& chip, MainWindowState& state) {
    const std::filesystem::path file = std::filesystem::absolute(chipFile);
    SetAppDir(file.parent_path().parent_path().parent_path());
    state.AppDir = AppDirText();
    chip.SelectedIcFile = file.string();
    return LoadChipIni(chip, state) == 1;
}

int Decode(const std::string& in, const std::filesystem::path& out, uint8_t fill) {
    HexText text(in, UINT64_MAX);
    if (auto r = text.Open(); !r) {
        std::fprintf(stderr, "%s\n", r.message.c_str());
        return 1;
    }
    // One file as large as the 32-bit address space: the series' file 0 is the flat image.
    const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : ".";
    std::string prefix = out.filename().string();
    prefix.insert(0, 1, '.');
    prefix.append(".part");
    ChunkSeries series(folder, prefix, ChunkLayout{0x100000, 0x1000, 1});
    uint8_t first = 0;
    const bool marked = text.Size() > 0 && text.ReadAt(0, std::span(&first, 1));
    // As Auto Detect: each format's strict pass in turn, which checks and decodes at once.
    for (HexFormat format : {HexFormat::Intel, HexFormat::Motorola, HexFormat::Tektronix}) {
        if (!marked || !IsRecordMark(format, first)) continue;
        const HexDecodeRun run = DecodeHex(format, HexLayout::Strict, text, fill, series, 0, NoProgress());
        if (run.status == HexStatus::IoFailed) {
            std::fprintf(stderr, "%s\n", run.io.message.c_str());
            series.RemoveFiles();
            return 1;
        }
        if (run.status != HexStatus::Ok) continue;
        std::error_code ec;
        if (run.size == 0) {
            std::ofstream(out, std::ios::binary | std::ios::trunc);  // an image without data: an empty file
        } else {
            std::filesystem::rename(series.FilePath(0), out, ec);
        }
        if (ec) std::fprintf(stderr, "Cannot write file %s : %s !\n", out.c_str(), ec.message().c_str());
        series.RemoveFiles();
        return ec ? 1 : 0;
    }
    series.RemoveFiles();
    std::error_code ec;
    std::filesystem::copy_file(in, out, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "Cannot write file %s : %s !\n", out.c_str(), ec.message().c_str());
    return ec ? 1 : 0;
}

int Load(const std::string& in, const std::string& chipFile) {
    ChipRecord chip;
    MainWindowState state;
    if (!LoadChip(chipFile, chip, state)) return 1;
    SetTempFolder(BenchTemp());
    LoadRequest request;
    request.fileName = in;
    request.format = FileFormat::AutoDetect;
    request.fill = 0xFF;
    request.fillUnused = true;
    request.showSum = 0;
    DataBufferStore buffer;
    LoadOutcome outcome;
    if (!LoadFileToBuffer(request, GeometryForChip(chip, state, false), buffer, outcome)) return 1;
    std::printf("%s\n", outcome.sumText.c_str());
    return 0;
}

int Sum(const std::string& chipFile) {
    ChipRecord chip;
    MainWindowState state;
    if (!LoadChip(chipFile, chip, state)) return 1;
    SetTempFolder(BenchTemp());
    const ChunkSeries image(kImagePrefix, GeometryForChip(chip, state, false).Layout());
    const uint64_t end = image.ImageEnd();
    uint64_t sum = 0;
    DataBufferStore buffer;
    if (end > 0 && !ComputeCheckSum(image, 0, end - 1, 0, buffer, sum)) return 1;
    std::printf("%s\n", SumText(sum).c_str());
    return 0;
}

// One record as text: Intel data (type 00) or extended linear address (04), or S3.
std::string Record(bool intel, unsigned type, uint32_t address, const uint8_t* data, size_t n) {
    std::vector<uint8_t> bytes;
    if (intel) bytes = {uint8_t(n), uint8_t(address >> 8), uint8_t(address), uint8_t(type)};
    else bytes = {uint8_t(n + 5), uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)};
    bytes.insert(bytes.end(), data, data + n);
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    bytes.push_back(intel ? uint8_t(0x100 - (sum & 0xFF)) : uint8_t(~sum));
    std::string text = intel ? ":" : "S3";
    static const char* digits = "0123456789ABCDEF";
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text + "\r\n";
}

int WriteHex(const std::string& kind, const std::string& in, const std::string& out, bool reverse) {
    constexpr size_t kRecordBytes = 32;
    constexpr uint64_t kSegment = 0x10000;
    const bool intel = kind == "intel";
    if (!intel && kind != "s3") return Usage();
    std::ifstream source(in, std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    std::ofstream text(out, std::ios::binary | std::ios::trunc);
    // Segment by segment (each Intel segment opened by its 04 record), both reversed when asked.
    const uint64_t segments = (image.size() + kSegment - 1) / kSegment;
    for (uint64_t k = 0; k < segments; ++k) {
        const uint64_t segment = reverse ? segments - 1 - k : k;
        if (intel) {
            const uint8_t upper[2] = {uint8_t(segment >> 8), uint8_t(segment)};
            text << Record(true, 4, 0, upper, 2);
        }
        const uint64_t from = segment * kSegment, to = std::min<uint64_t>(from + kSegment, image.size());
        const uint64_t records = (to - from + kRecordBytes - 1) / kRecordBytes;
        for (uint64_t r = 0; r < records; ++r) {
            const uint64_t at = from + (reverse ? records - 1 - r : r) * kRecordBytes;
            text << Record(intel, 0, uint32_t(at), image.data() + at, std::min<uint64_t>(kRecordBytes, to - at));
        }
    }
    if (intel) text << Record(true, 1, 0, nullptr, 0);
    else text << "S70500000000FA\r\n";
    return text ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    StderrMessages messages;
    SetMessageService(&messages);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "decode" && (argc == 4 || (argc == 6 && std::string(argv[4]) == "--fill"))) {
        unsigned long fill = 0xFF;
        if (argc == 6) {
            char* end = nullptr;
            fill = std::strtoul(argv[5], &end, 16);
            if (*argv[5] == '\0' || *end != '\0' || fill > 0xFF) return Usage();
        }
        return Decode(argv[2], argv[3], static_cast<uint8_t>(fill));
    }
    if (command == "load" && argc == 4) return Load(argv[2], argv[3]);
    if (command == "sum" && argc == 3) return Sum(argv[2]);
    if (command == "hex" && (argc == 5 || (argc == 6 && std::string(argv[5]) == "--reverse")))
        return WriteHex(argv[2], argv[3], argv[4], argc == 6);
    return Usage();
}
