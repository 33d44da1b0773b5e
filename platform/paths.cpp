#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/names.h"
#include "platform/text_codec.h"
#include "platform/unique_fd.h"

namespace fs = std::filesystem;

namespace {
std::mutex appDirMutex;
fs::path appDir;
std::atomic<bool> appDirHeld{false};

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}
}  // namespace

void SetAppDir(const fs::path& dir) {
    std::lock_guard lock(appDirMutex);
    appDir = dir;
}

fs::path GetAppDir() {
    std::lock_guard lock(appDirMutex);
    if (appDir.empty()) appDir = ExecutableFolder();
    return appDir;
}

std::string AppDirText() {
    std::string text = GetAppDir().string();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return text;
}

void HoldAppDir(bool held) { appDirHeld = held; }

fs::path OwnFolder() { return appDirHeld ? fs::path(".") : GetAppDir(); }

bool OwnFolderGone() {
    struct stat st {};
    // A folder that was deleted keeps no name: the current folder then has no links left.
    return appDirHeld && (::stat(".", &st) != 0 || st.st_nlink == 0);
}

namespace {
// One name of a path the program built, and how its bytes read: the program folder's own names are the
// host's (UTF-8), the names after them library text (Big5).
struct PathName {
    std::string_view text;  // in the path as written, or one of its spellings found
    bool library;
};

struct BuiltPath {
    bool absolute = false;
    std::vector<PathName> names;  // none empty: doubled and trailing separators name nothing
    std::deque<std::string> spellings;  // names found in another spelling on the host
};

// The parts of a text between its separators, empty ones included: host text parts at '/', library text
// at '\\' and '/' standing as characters of their own (the second byte of 功, A5 5C, is no separator).
std::vector<std::string_view> Parts(std::string_view text, bool library) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(library ? FindFirstOfInBig5(text, "\\/", start) : text.find('/', start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

void AddNames(BuiltPath& built, std::string_view text, bool library) {
    for (std::string_view part : Parts(text, library))
        if (!part.empty()) built.names.push_back({part, library});
}

// A path as the program builds it: the program folder's name, as the host names it, followed by library
// text ("\\INI\\" and a chip file's entry). Only what follows the folder's name is read as Big5: a UTF-8
// character at its end followed by "\\" could pass for one. A path outside the folder (one a settings file
// names) is library text throughout. held: the folder's name becomes the folder this copy holds. The names
// point into path.
BuiltPath SplitBuiltPath(std::string_view path, bool held) {
    const std::string folder = AppDirText();
    const bool inside = path.starts_with(folder) &&
                        (path.size() == folder.size() || path[folder.size()] == '\\' || path[folder.size()] == '/');
    BuiltPath built;
    std::string_view library = path;
    if (inside) {
        library.remove_prefix(folder.size());
        if (held) built.names.push_back({".", false});
        else AddNames(built, path.substr(0, folder.size()), false);
    }
    built.absolute = !(inside && held) && !path.empty() && (path.front() == '/' || path.front() == '\\');
    AddNames(built, library, true);
    return built;
}

// The entry of the open folder whose name matches name without regard to case, or empty.
std::string FindWithoutCase(int folder, const std::string& name) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return {};
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return {};
    }
    std::string best;
    while (const dirent* e = ::readdir(entries)) {
        const std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        // The smallest spelling wins, so the choice does not depend on directory order.
        if (SameName(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    ::closedir(entries);
    return best;
}

// The names as the host spells them: each one that does not exist as written is looked up without regard
// to case; from the first one found in no spelling on, the rest stay as written. The walk goes from
// folder to folder by handle, so its cost grows with the path's length, not with its square.
void Resolve(BuiltPath& built) {
    UniqueFd folder(::open(built.absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string name;
    for (std::size_t i = 0; i < built.names.size() && folder.get() >= 0; ++i) {
        PathName& part = built.names[i];
        if (part.text == ".") continue;
        name.assign(part.text);
        struct stat st {};
        if (part.text != ".." && ::fstatat(folder.get(), name.c_str(), &st, 0) != 0) {
            std::string found = FindWithoutCase(folder.get(), name);
            if (found.empty()) break;
            name = found;
            part.text = built.spellings.emplace_back(std::move(found));
        }
        // Nothing below a name that is no folder can be found.
        if (i + 1 < built.names.size()) folder.Reset(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
}

// The names joined by the host's separator, each as `shown` gives it.
template <typename Shown>
std::string Joined(bool absolute, const std::vector<PathName>& names, Shown shown) {
    std::string text = absolute ? "/" : "";
    for (const PathName& name : names) {
        if (!text.empty() && text.back() != '/') text += '/';
        text += shown(name);
    }
    return text;
}
}  // namespace

fs::path HostPath(std::string_view path) {
    BuiltPath built = SplitBuiltPath(path, appDirHeld);
    Resolve(built);
    return fs::path(Joined(built.absolute, built.names, [](const PathName& name) { return name.text; }));
}

bool HostFileExists(std::string_view path) {
    std::error_code ec;
    return fs::is_regular_file(HostPath(path), ec);
}

namespace {
// A name cut between characters, never inside one: UTF-8 characters for the host's names, Big5 ones for
// library text.
std::string Readable(std::string_view name, bool library) {
    std::vector<std::size_t> starts;  // where each character begins
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (library) {
            starts.push_back(i);
            if (IsBig5PairAt(name, i)) ++i;
        } else if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    if (starts.size() <= kShownNameLength) return std::string(name);
    const std::size_t tail = kShownNameLength / 2, head = kShownNameLength - tail - 1;
    return std::string(name.substr(0, starts[head])) + "\u2026" + std::string(name.substr(starts[starts.size() - tail]));
}
}  // namespace

std::string ShownPath(std::string_view path) {
    BuiltPath built = SplitBuiltPath(path, false);
    Resolve(built);
    // "." and a name with ".." after it go, as the host would walk them.
    std::vector<PathName> kept;
    for (const PathName& name : built.names) {
        if (name.text == ".") continue;
        if (name.text == ".." && !kept.empty() && kept.back().text != "..") kept.pop_back();
        else if (name.text != ".." || !built.absolute) kept.push_back(name);
    }
    const std::string shown =
        Joined(built.absolute, kept, [](const PathName& name) { return Readable(name.text, name.library); });
    return shown.empty() ? "." : shown;
}

std::string ShownFile(const fs::path& path) {
    if (appDirHeld && path.is_relative()) return (GetAppDir() / path).lexically_normal().string();
    return path.string();
}

std::string ShownName(std::string_view name) {
    const std::vector<std::string_view> parts = Parts(name, true);
    std::string shown;
    for (std::size_t i = 0; i < parts.size(); ++i) shown += (i > 0 ? "/" : "") + Readable(parts[i], true);
    return shown;
}

bool StaysInFolder(std::string_view name) {
    // A colon is a drive or a URL scheme; a leading separator is a root.
    if (name.find(':') != std::string_view::npos || name.starts_with('\\') || name.starts_with('/')) return false;
    const std::vector<std::string_view> parts = Parts(name, true);
    return std::find(parts.begin(), parts.end(), "..") == parts.end();
}

bool LiesInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue;  // a trailing separator
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}
