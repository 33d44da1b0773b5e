#pragma once
// What can be put in place of one of the program's own files besides the file itself, with the reason
// the refusal gives for each. A reader must refuse every one at once: never read an outside file's
// bytes as the image's, never wait on a FIFO.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "temp_dir.h"

struct PlantedFile {
    const char* what;
    // Puts it at file; outside is a file of the test's folder, beyond the program's temp folder.
    std::function<void(const std::filesystem::path& file, const std::filesystem::path& outside)> plant;
    const char* reason;
};

inline constexpr const char* kOutsideBytes = "not the program's";
inline constexpr const char* kLinkReason = "it is a symbolic link, which the program does not follow for its own files";

inline const PlantedFile kPlantedFiles[] = {
    {"a link to a file elsewhere",
     [](const std::filesystem::path& file, const std::filesystem::path& outside) {
         WriteText(outside, kOutsideBytes);
         std::filesystem::create_symlink(outside, file);
     },
     kLinkReason},
    // Read as missing, it would pass for erased data: refused like any other link.
    {"a link to nothing",
     [](const std::filesystem::path& file, const std::filesystem::path& outside) {
         std::filesystem::create_symlink(outside.parent_path() / "none.bin", file);
     },
     kLinkReason},
    {"a FIFO",
     [](const std::filesystem::path& file, const std::filesystem::path&) { ::mkfifo(file.c_str(), 0600); },
     "it is a FIFO, not a regular file"},
    {"a folder",
     [](const std::filesystem::path& file, const std::filesystem::path&) {
         std::filesystem::create_directories(file / "held");
     },
     "it is a folder, not a regular file"},
};

// The refusal of a planted file, as every reader gives it.
inline std::string PlantedFileMessage(const std::filesystem::path& file, const PlantedFile& planted) {
    return "Cannot open file " + file.string() + " : " + planted.reason + " !";
}
