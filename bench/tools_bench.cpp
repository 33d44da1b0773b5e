// Command-line front of the buffer tools, for timing against standard tools. The chip has 2048-byte
// pages, 64 per block (1 GiB chunk files), with 64 spare bytes per page when --spare is given.
//   tools_bench fill MIB [--spare]        "All Bit 0" over the first MIB MiB of data, the image deleted first
//   tools_bench sum                       checksum of the image in temp0.bin
//   tools_bench copy                      Copy of the first chunk file onto the second (deleted first)
//   tools_bench save FORMAT OUT           the first chunk file as binary, intel or s3
// The temp folder is $TOOLS_BENCH_TEMP, else ./temp. A refusal exits 1 with its message.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "buffer/block_tool.h"
#include "buffer/fill_tool.h"
#include "buffer/save_file.h"
#include "buffer/sum_tool.h"
#include "operations/spare_ecc.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: tools_bench fill MIB [--spare]\n"
                 "       tools_bench sum\n"
                 "       tools_bench copy\n"
                 "       tools_bench save binary|intel|s3 OUT\n");
    return 2;
}

int Done(const IoResult& result) {
    if (result) return 0;
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return 1;
}

ChipGeometry Chip(bool spare) { return MakeGeometry(2048, 64, 1, spare); }

int Fill(uint64_t mib, bool spare) {
    const ChipGeometry geometry = Chip(spare);
    ChunkSeries image(kImagePrefix, geometry.Layout());
    if (auto r = image.RemoveFiles(); !r) return Done(r);
    const uint64_t blocks = (mib << 20) / geometry.DataBytes();
    FillRequest request{FillPattern::AllBit0, 0, {0, blocks * geometry.BlockBytes() - 1}, 0, 0};
    const SparePolicy policy{0, 8, 0xFF};
    return Done(FillData(image, geometry, request, [&policy](std::span<const uint8_t> data, std::span<uint8_t> out) {
        GenerateSpareEcc(data.data(), int32_t(data.size()), 1, out.data(), policy);
    }));
}

int Sum() {
    const ChunkSeries image(kImagePrefix, Chip(false).Layout());
    uint64_t sum = 0;
    if (auto r = GetRangeSum(image, {0, image.ImageEnd() - 1}, sum); !r) return Done(r);
    std::printf("%s\n", SumText(sum).c_str());
    return 0;
}

int Copy() {
    ChunkSeries image(kImagePrefix, Chip(false).Layout());
    const uint64_t file = image.Layout().FileBytes();
    std::error_code ec;
    std::filesystem::remove(image.FilePath(1), ec);
    return Done(BlockProcess(image, {BlockAction::Copy, {0, file - 1}, file, 0xFF, 0}));
}

int Save(const std::string& format, const std::string& out) {
    const ChunkSeries image(kImagePrefix, Chip(false).Layout());
    const SaveFormat chosen = format == "binary" ? SaveFormat::Binary
                              : format == "intel" ? SaveFormat::IntelHex
                              : format == "s3"    ? SaveFormat::MotorolaS3
                                                  : SaveFormat(-1);
    if (chosen == SaveFormat(-1)) return Usage();
    return Done(SaveImage(image, chosen, out, {0, image.ImageEnd() - 1}));
}

}  // namespace

int main(int argc, char** argv) {
    const char* temp = std::getenv("TOOLS_BENCH_TEMP");
    SetTempFolder(temp != nullptr && *temp != '\0' ? std::filesystem::path(temp) : std::filesystem::current_path() / "temp");
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "fill" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "--spare")))
        return Fill(std::strtoull(argv[2], nullptr, 10), argc == 4);
    if (command == "sum" && argc == 2) return Sum();
    if (command == "copy" && argc == 2) return Copy();
    if (command == "save" && argc == 4) return Save(argv[2], argv[3]);
    return Usage();
}
