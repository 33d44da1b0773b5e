// Any bytes as a profile file, then a write and an erase picked from the input: reading never crashes,
// a key that the listing returns is found again, a written value reads back, an erased section is gone,
// and a write with a line break leaves the file as it was.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace {

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A name the file can hold as written: no blanks at its ends, no line break, nothing that starts a
// comment or a header, no "]" in a section nor "=" in a key.
bool PlainName(std::string_view name, char forbidden) {
    if (name.empty() || name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t')
        return false;
    if (name.front() == ';' || name.front() == '[') return false;
    return name.find_first_of(std::string("\r\n\0", 3) + forbidden) == std::string_view::npos;
}

// A value that reads back as written: no blanks at its ends, no quotes that the reader would strip.
bool PlainValue(std::string_view value) {
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string_view::npos) return false;
    if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t'))
        return false;
    return value.size() < 2 || !((value.front() == '"' || value.front() == '\'') && value.back() == value.front());
}

}  // namespace

// Input: file bytes, then after the last 0xFF byte "section \x01 key \x01 value \x01 erased section".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tolvaren-fuzz-" + std::to_string(getpid()) + ".ini");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.rfind('\xFF');
    const std::string_view text = cut == std::string_view::npos ? input : input.substr(0, cut);
    std::string_view ops = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    auto next = [&ops] {
        const std::size_t end = ops.find('\x01');
        const std::string_view part = ops.substr(0, end);
        ops = end == std::string_view::npos ? std::string_view() : ops.substr(end + 1);
        return std::string(part);
    };
    const std::string section = next(), key = next(), value = next(), erased = next();

    std::filesystem::remove(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    {
        const ProfileFile profile(file);
        for (const auto& s : profile.ReadSections()) {
            for (const auto& k : profile.ReadKeys(s)) {
                if (!profile.HasKey(s, k)) std::abort();
                (void)profile.ReadString(s, k, "default", 8);
            }
        }
    }

    const std::string before = Contents(file);
    const bool written = WriteProfileString(file, section, key, value);
    const bool lineBreak = (section + key + value).find_first_of("\r\n") != std::string::npos;
    if (lineBreak && (written || Contents(file) != before)) std::abort();  // nothing may be injected
    if (written && PlainName(section, ']') && PlainName(key, '=') && PlainValue(value) &&
        ReadProfileString(file, section, key, "\x01") != value)
        std::abort();

    if (EraseProfileSection(file, erased) && PlainName(erased, ']')) {
        const auto sections = ReadProfileSections(file);
        if (std::any_of(sections.begin(), sections.end(), [&](const std::string& s) { return SameName(s, erased); }))
            std::abort();
    }
    return 0;
}
