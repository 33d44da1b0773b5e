// Any bytes as a profile file: reading sections, keys and values never crashes, and a key that the
// listing returns is found again.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tolvaren-fuzz-" + std::to_string(getpid()) + ".ini");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const ProfileFile profile(file);
    for (const auto& section : profile.ReadSections()) {
        for (const auto& key : profile.ReadKeys(section)) {
            if (!profile.HasKey(section, key)) std::abort();
            (void)profile.ReadString(section, key, "default", 8);
        }
    }
    (void)ReadProfileString(file, "QX_37ExternValue", "page_size", "0");
    return 0;
}
