#include "chiplib/program_images.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <vector>

#include "chiplib/main_window_state.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {
constexpr const char* kNoMemory = "Memory Can't Open 32K Byte";
constexpr const char* kCannotOpen = "Can't Open File !!";
constexpr uint8_t kErased = 0xFF;

struct ImageStop {
    std::string message;
};

// Copies the whole file into image at offset. A file larger than room is refused by its size before
// anything of it is read, and again should it have grown by the time it is read.
void ReadInto(const std::string& path, std::vector<uint8_t>& image, std::size_t offset, std::size_t room) {
    const std::string tooLarge = "Image file too large !! " + ShownPath(path);
    std::error_code ec;
    const auto size = std::filesystem::file_size(HostPath(path), ec);
    if (!ec && size > room) throw ImageStop{tooLarge};
    std::ifstream in(HostPath(path), std::ios::binary);
    if (!in) throw ImageStop{kCannotOpen};
    std::vector<char> bytes(room + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) throw ImageStop{kCannotOpen};
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > room) throw ImageStop{tooLarge};
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::vector<uint8_t> Erased(std::size_t size) { return std::vector<uint8_t>(size, kErased); }
}  // namespace

int LoadFpgaFiles(MainWindowState& state, const std::string& fpgaFile, const std::string& userWav,
                  const std::string& pinScanDrv, const std::string& pinScanFpga) {
    // Built aside and swapped in whole, so a failure keeps the previous chip's images intact.
    std::vector<uint8_t> fpga, driver;
    try {
        fpga = Erased(kFpgaImageSize);
        ReadInto(fpgaFile, fpga, kFpgaFileOffset, kFpgaRegionSize);
        // A pin-scan driver over its region would leave the region blank and the pin scan unable to
        // run; it is refused like every other image.
        ReadInto(pinScanDrv, fpga, kPinScanDrvOffset, kFpgaRegionSize);
        ReadInto(pinScanFpga, fpga, kPinScanFpgaOffset, kFpgaRegionSize);
        driver = Erased(kDriverImageSize);
        ReadInto(userWav, driver, 0, kDriverImageSize);
    } catch (const std::bad_alloc&) {
        if (state.FailTail) state.FailTail();
        ShowMessage(kNoMemory);
        return 0;
    } catch (const ImageStop& stop) {
        if (state.FailTail) state.FailTail();
        ShowMessage(stop.message);
        return 0;
    }
    state.FpgaImage = std::move(fpga);
    state.DriverImage = std::move(driver);
    state.ImagesLoaded = 1;
    return 1;
}
