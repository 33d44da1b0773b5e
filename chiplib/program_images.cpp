#include "chiplib/program_images.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "chiplib/main_window_state.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace {
constexpr const char* kNoMemory = "Memory Can't Open 32K Byte";
constexpr const char* kCannotOpen = "Can't Open File !!";
constexpr uint8_t kErased = 0xFF;

struct ImageStop {
    std::string message;
};

std::filesystem::path ImageFolder(const std::string& appDir) { return HostPath(appDir + "\\FPGA"); }

// The file a name finally leads to, when that lies inside the folder.
std::optional<std::filesystem::path> ResolvedInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(file, ec);
    if (ec || !LiesInside(real, folder)) return std::nullopt;
    return real;
}

// Whether the open file is the one its name leads to inside the image folder after every link: a link to
// a file elsewhere must not make the programmer take that file.
bool OpenedInsideFolder(const struct stat& opened, const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto real = ResolvedInside(file, folder);
    struct stat named {};
    return real && ::stat(real->c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Copies the whole file into image at offset. A file larger than room is refused by its size before
// anything of it is read, and again should it have grown by the time it is read.
void ReadInto(const std::string& path, const std::filesystem::path& folder, std::vector<uint8_t>& image,
              std::size_t offset, std::size_t room) {
    const std::string tooLarge = "Image file too large !! " + ShownPath(path);
    const std::filesystem::path file = HostPath(path);
    // A FIFO or device under an image's name is refused without being opened: waiting on it would hang
    // the chip load, and opening it has effects of its own.
    const UniqueFd in(OpenRegularFile(file, FileOpenMode::Read).fd);
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !OpenedInsideFolder(st, file, folder))
        throw ImageStop{kCannotOpen};
    if (static_cast<uint64_t>(st.st_size) > room) throw ImageStop{tooLarge};
    const auto bytes = ReadToEnd(in.get(), room + 1);
    if (!bytes) throw ImageStop{kCannotOpen};
    if (bytes->size() > room) throw ImageStop{tooLarge};
    std::copy(bytes->begin(), bytes->end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::vector<uint8_t> Erased(std::size_t size) { return std::vector<uint8_t>(size, kErased); }

// A step reloading its chip shows its end first; the fail tail, then the message.
int Refused(const MainWindowState& state, const std::string& message) {
    if (state.ChipLoadRefused) state.ChipLoadRefused();
    if (state.FailTail) state.FailTail();
    ShowMessage(message);
    return 0;
}
}  // namespace

bool ImageInsideFolder(const std::string& appDir, const std::string& path) {
    return ResolvedInside(HostPath(path), ImageFolder(appDir)).has_value();
}

int LoadFpgaFiles(MainWindowState& state, const std::string& fpgaFile, const std::string& userWav,
                  const std::string& pinScanDrv, const std::string& pinScanFpga) {
    // Built aside and swapped in whole, so a failure keeps the previous chip's images intact.
    std::vector<uint8_t> fpga, driver;
    try {
        const std::filesystem::path folder = ImageFolder(state.AppDir);
        fpga = Erased(kFpgaImageSize);
        ReadInto(fpgaFile, folder, fpga, kFpgaFileOffset, kFpgaRegionSize);
        // A pin-scan driver over its region would leave the region blank and the pin scan unable to
        // run; it is refused like every other image.
        ReadInto(pinScanDrv, folder, fpga, kPinScanDrvOffset, kFpgaRegionSize);
        ReadInto(pinScanFpga, folder, fpga, kPinScanFpgaOffset, kFpgaRegionSize);
        driver = Erased(kDriverImageSize);
        ReadInto(userWav, folder, driver, 0, kDriverImageSize);
    } catch (const std::bad_alloc&) {
        return Refused(state, kNoMemory);
    } catch (const ImageStop& stop) {
        return Refused(state, stop.message);
    }
    state.FpgaImage = std::move(fpga);
    state.DriverImage = std::move(driver);
    state.ImagesLoaded = 1;
    return 1;
}
