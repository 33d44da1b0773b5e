// Times, for an image name of n times ".\" (a broken chip file's one long line), the chip load that
// refuses it, the mapping of its path to the host, and the path as a message shows it. Each should grow
// with the name's length: the 256 KB name may cost at most 16 times the 32 KB one (8 times is linear).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chiplib/chip_record.h"
#include "chiplib/main_window_state.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr std::size_t kStepCounts[] = {4096, 16384, 32768, 131072};  // 8 KB, 32 KB, 64 KB, 256 KB

std::string Steps(std::size_t count) {
    std::string name;
    name.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) name += ".\\";
    return name;
}

void WriteChip(const fs::path& dir, const std::string& userWav) {
    std::ofstream(dir / "INI/TEST/CHIP.INI", std::ios::binary)
        << "[QX_37ExternValue]\r\nFPGAFile=MAIN.FPG\r\nUserWav=" << userWav
        << "\r\nPinScanFPGA=PS.FPG\r\nPinScanDRV=PS.DRV\r\nPIN=48\r\nprogram_pulse_unit=uS\r\nerase_pulse_unit=uS\r\n"
           "protect_pulse_unit=uS\r\nunprotect_pulse_unit=uS\r\n";
}

// Median wall time of `work` in milliseconds.
double Median(const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    RecordingMessages messages;
    SetMessageService(&messages);
    const fs::path dir = fs::temp_directory_path() / ("tolvaren_path_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "INI/TEST");
    fs::create_directories(dir / "FPGA");
    for (const char* image : {"MAIN.FPG", "PS.FPG", "PS.DRV"}) std::ofstream(dir / "FPGA" / image) << "image";
    SetAppDir(dir);

    std::printf("%10s %14s %14s %14s\n", "name", "chip load ms", "host path ms", "shown path ms");
    double load32 = 0, load256 = 0;
    bool refused = true;
    for (const std::size_t count : kStepCounts) {
        const std::string name = Steps(count);
        const std::string path = AppDirText() + "\\FPGA\\" + name;
        WriteChip(dir, name);
        MainWindowState state;
        ChipRecord chip;
        chip.SelectedIcFile = AppDirText() + "\\INI\\TEST\\CHIP.INI";
        const double load = Median([&] {
            messages.shown.clear();
            LoadChipIni(chip, state);
        });
        refused = refused && messages.shown.size() == 1 && messages.shown[0].text == "No found " + name;
        const double host = Median([&] { HostPath(path); });
        const double shown = Median([&] { ShownPath(path); });
        std::printf("%7zu KB %14.2f %14.2f %14.2f\n", name.size() / 1024, load, host, shown);
        if (count == 16384) load32 = load;
        if (count == 131072) load256 = load;
    }
    std::printf("256 KB against 32 KB: %.1f x (linear: 8 x)\n", load256 / load32);
    if (!refused) std::printf("a load did not give its \"No found\" message\n");

    SetMessageService(nullptr);
    SetAppDir({});
    fs::remove_all(dir);
    return refused && load256 <= 16 * load32 ? 0 : 1;
}
