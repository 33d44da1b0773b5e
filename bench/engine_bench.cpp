// Programs, verifies and reads a NAND image through the simulated programmer with zero latency and
// prints, per operation, the host throughput and the host time as a share of what the same bytes take
// on the wire at 40 MB/s (USB 2.0 high speed in practice).
//   engine_bench [image MiB, default 1024]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "buffer/chunk_series.h"
#include "chiplib/chip_record.h"
#include "chiplib/main_window_state.h"
#include "link/operation_feedback.h"
#include "operations/chunk_image.h"
#include "operations/device_engines.h"
#include "operations/feedback_view.h"
#include "operations/programmer_link.h"
#include "platform/message_box.h"
#include "sim/sim_programmer.h"

namespace {

// Used only as the divisor of the printed ratio: at 40e6 bytes a second, 1 GiB (1073741824 bytes)
// takes about 26.8 s on the wire, so a pass taking 2.68 s of host time prints ratio 0.100.
constexpr double kWireBytesPerSecond = 40e6;
// 2048 × 64 = 131072 bytes per block, the same block the simulated chip model is given below.
constexpr uint32_t kPageBytes = 2048, kPages = 64, kBlockBytes = kPageBytes * kPages;

// Copies the tag's characters at `at` with no terminator; the caller must keep at + tag.size()
// within the image.
void Tag(std::vector<uint8_t>& image, size_t at, const std::string& tag) {
    std::copy(tag.begin(), tag.end(), image.begin() + static_cast<long>(at));
}

// Random data written block by block, so the bench never holds the whole image.
bool WriteImage(uint64_t blocks) {
    // The same prefix and block size the engines' image store works with, so ProgramBlocks and
    // verify read back exactly these bytes.
    ChunkSeries image(kImagePrefix, ChunkLayout{kBlockBytes, ChipGeometry::kChunkDataBytes / kBlockBytes, 1024});
    std::vector<uint64_t> block(kBlockBytes / 8);
    // A xorshift generator needs a nonzero state, since zero stays zero; the state carries over
    // between blocks, so no two blocks repeat.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (uint64_t b = 0; b < blocks; ++b) {
        for (auto& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
        // Any failed write stops at once, and main then exits with 1 before touching the
        // programmer.
        if (!image.Write(b * kBlockBytes, {bytes, kBlockBytes})) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    // 1024 MiB gives 1073741824 / 131072 = 8192 blocks; an argument that is not a number parses as
    // 0 and gives no blocks.
    const uint64_t blocks = mib * 1024 * 1024 / kBlockBytes;
    const auto dir = std::filesystem::temp_directory_path() / ("tolvaren-engine-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "temp");
    SetTempFolder(dir / "temp");

    RecordingMessages messages;
    SetMessageService(&messages);
    RecordingSounds sounds;
    SetSoundService(&sounds);
    RecordingOperationView feedback;
    SetOperationView(&feedback);

    SimProgrammer sim;
    sim.SetRecording(false);
    SimNandChip model;
    model.pageBytes = kPageBytes;
    model.pagesPerBlock = kPages;
    // Eight blocks beyond the image, the same count as BadBlockUpBound in the chip file written
    // below.
    model.blockCount = static_cast<uint32_t>(blocks + 8);
    // With 8192 blocks the factory-bad blocks are 3, 4096 and 8191: the start, middle and end of
    // the image.
    model.factoryBad = {3, static_cast<uint32_t>(blocks / 2), static_cast<uint32_t>(blocks - 1)};
    sim.SetNandChip(model);
    SetDeviceBackend(&sim);

    ChipRecord chip;
    MainWindowState state;
    // Both images are 0xFF apart from the tags written into them.
    state.FpgaImage.assign(kFpgaImageSize, 0xFF);
    Tag(state.FpgaImage, 0x2000, "SIMFPGA:M");
    Tag(state.FpgaImage, 0x4000, "SIMPSDRV");
    Tag(state.FpgaImage, 0x6000, "SIMFPGA:P");
    state.DriverImage.assign(kDriverImageSize, 0xFF);
    Tag(state.DriverImage, 0, "SIMDRV:N");
    state.BytesPerWord = 1;
    state.ManCode = model.makerCode;
    state.DevCode = model.deviceCode;
    state.SpareCheckValue = 0xFF;
    state.SpareEccPos = 8;
    chip.NFLASH = 1;
    chip.Data_Width = "0x00FF";
    chip.IcFileName = chip.SelectedIcFile = (dir / "chip.INI").string();
    {
        char codes[64];
        // Each code is printed as four hex digits with a leading 00, for example 0x2C as
        // ManCode=002C.
        std::snprintf(codes, sizeof codes, "ManCode=00%02X\r\nDevCode=00%02X\r\n", model.makerCode, model.deviceCode);
        std::ofstream f(chip.IcFileName, std::ios::binary);
        // CRLF line ends throughout, as in the program's own chip files.
        f << "[QX_37ExternValue]\r\npage_size=" << kPageBytes << "\r\nPageOfBlock=" << kPages
          << "\r\nBlockCount=" << model.blockCount << "\r\nBadBlockUpBound=8\r\n" << codes;
    }
    SetParam16(chip.DeviceParamBlock, param::page_size, kPageBytes);
    SetParam16(chip.DeviceParamBlock, param::PageOfBlock, kPages);

    if (!WriteImage(blocks)) {
        std::fprintf(stderr, "cannot write the image under %s\n", dir.c_str());
        return 1;
    }
    ProgrammerLink link(chip, state);
    FeedbackEngineView view(state, nullptr);
    ChunkImageStore image;
    DeviceEngines engines(link, view, image, chip, state);
    EngineControls controls;
    // The valid-block count covers the whole chip, while only the image's blocks are processed.
    controls.ValidBlockEdit = std::to_string(model.blockCount);
    controls.ProcessBlockEdit = std::to_string(blocks);
    controls.SpareAreaCheckBox = true;
    engines.SetControls(controls);

    // Each engine call reports success as a nonzero byte.
    struct Step {
        const char* name;
        uint8_t (*run)(DeviceEngines&);
    } steps[] = {
        {"program", [](DeviceEngines& e) { return e.ProgramBlocks(); }},
        {"verify", [](DeviceEngines& e) { return e.verify_1Click(0); }},
        {"read", [](DeviceEngines& e) { return e.ReadBlocks(); }},
    };
    const double bytes = static_cast<double>(blocks) * kBlockBytes;
    int status = 0;
    // The steps run in order; a failed step is reported and skipped, the later steps still run,
    // and the exit status becomes 1.
    for (const auto& step : steps) {
        const auto start = std::chrono::steady_clock::now();
        const uint8_t ok = step.run(engines);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            std::printf("%s failed\n", step.name);
            status = 1;
            continue;
        }
        // Throughput is bytes / seconds / 1e6; the ratio is host seconds over wire seconds, so
        // below 1 the host keeps ahead of the bus.
        std::printf("%s %.1f MB/s ratio %.3f\n", step.name, bytes / seconds / 1e6, seconds / (bytes / kWireBytesPerSecond));
    }
    // The global services are cleared before the folder is removed, so nothing keeps using objects
    // that go out of scope when main returns.
    SetDeviceBackend(nullptr);
    SetOperationView(nullptr);
    SetMessageService(nullptr);
    SetSoundService(nullptr);
    SetTempFolder({});
    std::filesystem::remove_all(dir);
    return status;
}
