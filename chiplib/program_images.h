#pragma once
// The FPGA image and the driver image the programmer is given for a chip, built from the chip's four
// image files.
#include <cstddef>
#include <string>

struct MainWindowState;

constexpr std::size_t kFpgaImageSize = 32768;
constexpr std::size_t kFpgaRegionSize = 8192;
constexpr std::size_t kFpgaFileOffset = 8192, kPinScanDrvOffset = 16384, kPinScanFpgaOffset = 24576;
constexpr std::size_t kDriverImageSize = 24576;
constexpr std::size_t kDriverSendSize = 12288;  // what the set-up sends of the driver image

// Whether an image file (host or backslash path) lies inside the FPGA folder of appDir (backslash text)
// once its symbolic links are followed; a link to a file elsewhere counts as a name that climbs out.
bool ImageInsideFolder(const std::string& appDir, const std::string& path);

// Builds FpgaImage and DriverImage from the files (host or backslash paths) and sets ImagesLoaded.
// Returns 1, or 0 after the fail tail and one message; the previous images are then kept whole.
// An image file larger than its region is refused by its size before it is read; one that does not lie
// inside the FPGA folder of state.AppDir once its links are followed cannot be opened.
int LoadFpgaFiles(MainWindowState& state, const std::string& fpgaFile, const std::string& userWav,
                  const std::string& pinScanDrv, const std::string& pinScanFpga);
