// Command-line front of the data-file code, for timing against standard tools:
//   format_bench decode FILE OUT.bin [--fill XX]   flat image of any supported file (detected as Auto Detect)
//   format_bench load FILE CHIPFILE                 into chunk files of the temp folder; prints the checksum
//   format_bench sum CHIPFILE                       checksum of the loaded image
// The temp folder is $FORMAT_BENCH_TEMP, else ./temp. A refused file exits 1 with its message.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "buffer/chunk_series.h"
#include "buffer/file_loader.h"
#include "buffer/hex_image.h"
#include "platform/int_text.h"
#include "platform/message_box.h"
#include "platform/profile.h"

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
                 "       format_bench sum CHIPFILE\n");
    return 2;
}

std::filesystem::path BenchTemp() {
    const char* env = std::getenv("FORMAT_BENCH_TEMP");
    return env != nullptr && *env != '\0' ? std::filesystem::path(env) : std::filesystem::current_path() / "temp";
}

ChipGeometry ChipFileGeometry(const std::string& chipFile) {
    const ProfileFile file(chipFile);
    const int32_t page = LenientInt(file.ReadString("QX_37ExternValue", "page_size", "0"), 0);
    const int32_t pages = LenientInt(file.ReadString("QX_37ExternValue", "PageOfBlock", "0"), 0);
    return MakeGeometry(page > 0 ? uint64_t(page) : 0, pages > 0 ? uint64_t(pages) : 0, 1, false);
}

int Decode(const std::string& in, const std::filesystem::path& out, uint8_t fill) {
    std::error_code ec;
    const uint64_t length = std::filesystem::file_size(in, ec);
    if (ec) {
        std::fprintf(stderr, "Cannot open file %s : %s !\n", in.c_str(), ec.message().c_str());
        return 1;
    }
    const FileFormat format = AutoDetectFormat(in, length, 0);
    if (format == FileFormat::Binary) {
        std::filesystem::copy_file(in, out, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) std::fprintf(stderr, "Cannot write file %s : %s !\n", out.c_str(), ec.message().c_str());
        return ec ? 1 : 0;
    }
    // One file as large as the 32-bit address space: the series' file 0 is the flat image.
    const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : ".";
    std::string prefix = out.filename().string();
    prefix.insert(0, 1, '.');
    prefix.append(".part");
    ChunkSeries series(folder, prefix, ChunkLayout{0x100000, 0x1000, 1});
    series.RemoveFiles();
    DecodeResult result;
    const HexFormat hex = format == FileFormat::IntelHex      ? HexFormat::Intel
                          : format == FileFormat::MotorolaHex ? HexFormat::Motorola
                                                              : HexFormat::Tektronix;
    if (!DecodeHexFile(hex, fill, length, in, 1, series, 0, result)) {
        series.RemoveFiles();
        return 1;
    }
    std::filesystem::rename(series.FilePath(0), out, ec);
    if (ec && result.size == 0) {
        // An image without data: an empty file.
        std::FILE* f = std::fopen(out.c_str(), "wb");
        if (f != nullptr) std::fclose(f);
        return f != nullptr ? 0 : 1;
    }
    if (ec) std::fprintf(stderr, "Cannot write file %s : %s !\n", out.c_str(), ec.message().c_str());
    return ec ? 1 : 0;
}

int Load(const std::string& in, const std::string& chipFile) {
    SetTempFolder(BenchTemp());
    LoadRequest request;
    request.fileName = in;
    request.format = FileFormat::AutoDetect;
    request.fill = 0xFF;
    request.fillUnused = true;
    request.showSum = 0;
    DataBufferStore buffer;
    LoadOutcome outcome;
    if (!LoadFileToBuffer(request, ChipFileGeometry(chipFile), buffer, outcome)) return 1;
    std::printf("%s\n", outcome.sumText.c_str());
    return 0;
}

int Sum(const std::string& chipFile) {
    SetTempFolder(BenchTemp());
    const ChunkSeries image(kImagePrefix, ChipFileGeometry(chipFile).Layout());
    const uint64_t end = image.ImageEnd();
    uint64_t sum = 0;
    DataBufferStore buffer;
    if (end > 0 && !ComputeCheckSum(image, 0, end - 1, 0, buffer, sum)) return 1;
    std::printf("%s\n", SumText(sum).c_str());
    return 0;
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
    return Usage();
}
