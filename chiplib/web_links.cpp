#include "chiplib/web_links.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/paths.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kNameWidth = 255;
constexpr std::string_view kDesktopEntryHeader = "[Desktop Entry]";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A desktop entry launches a program when it is opened, whatever its name says.
bool IsDesktopEntry(const fs::path& file) {
    if (Lower(file.extension().string()) == ".desktop") return true;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (int lines = 0; lines < 64 && std::getline(in, line); ++lines) {
        if (lines == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto last = line.find_last_not_of(" \t\r");
        return line.substr(first, last - first + 1) == kDesktopEntryHeader;
    }
    return false;
}

bool StrictlyInside(const fs::path& folder, const fs::path& file) {
    auto f = folder.begin(), p = file.begin();
    for (; f != folder.end(); ++f, ++p)
        if (p == file.end() || *f != *p) return false;
    return p != file.end();
}

bool Executable(fs::perms perms) {
    return (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
}
}  // namespace

uint32_t FindUrlFile(const std::string& appDir, const std::string& maker, std::string& file) {
    file = ReadProfileString(HostPath(appDir + "\\url\\URLList.ini"), "Index", maker, kNoDocument, kNameWidth);
    return file != kNoDocument ? 1 : 0;
}

std::optional<fs::path> ResolveUrlDocument(const std::string& appDir, const std::string& name) {
    // A colon is a URL scheme or a drive; a leading separator is an absolute path.
    if (name.empty() || name.find(':') != std::string::npos || name.front() == '\\' || name.front() == '/')
        return std::nullopt;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
        if (name.compare(start, end - start, "..") == 0) return std::nullopt;
        start = end + 1;
    }
    std::error_code error;
    const fs::path folder = fs::canonical(HostPath(appDir + "\\URL"), error);
    if (error) return std::nullopt;
    const fs::path file = fs::canonical(HostPath(appDir + "\\URL\\" + name), error);
    if (error || !StrictlyInside(folder, file)) return std::nullopt;
    const fs::file_status status = fs::status(file, error);
    if (error || !fs::is_regular_file(status) || Executable(status.permissions()) || IsDesktopEntry(file))
        return std::nullopt;
    return file;
}
