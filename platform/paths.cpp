#include "platform/paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/names.h"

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

// The entry of dir whose name matches name without regard to case, or empty.
fs::path FindWithoutCase(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    fs::path best;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // The smallest spelling wins, so the choice does not depend on directory order.
        if (SameName(entry, name) && (best.empty() || entry < best.string())) best = entry;
    }
    return best;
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
std::string WithSlashes(std::string_view path) {
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The path as the host names it, every component that exists found in its spelling.
fs::path Resolved(const fs::path& written) {
    fs::path result = written.root_path();
    bool resolving = true;  // once a component is missing in every spelling, the rest is kept as written
    std::error_code ec;
    for (const fs::path& part : written.relative_path()) {
        if (part.empty()) continue;  // doubled separators
        fs::path next = result / part;
        if (resolving && part != "." && part != ".." && !fs::exists(next, ec)) {
            const fs::path found = FindWithoutCase(result, part.string());
            if (found.empty()) resolving = false;
            else next = result / found;
        }
        result = std::move(next);
    }
    return result;
}
}  // namespace

fs::path HostPath(std::string_view path) {
    std::string text = WithSlashes(path);
    if (appDirHeld) {
        const std::string folder = WithSlashes(AppDirText());
        // The folder's own name, or a path below it: taken through the folder this copy holds.
        if (text.starts_with(folder) && (text.size() == folder.size() || text[folder.size()] == '/'))
            text = "." + text.substr(folder.size());
    }
    return Resolved(fs::path(text));
}

bool HostFileExists(std::string_view path) {
    std::error_code ec;
    return fs::is_regular_file(HostPath(path), ec);
}

namespace {
// A component cut at UTF-8 characters, never inside one.
std::string Readable(std::string_view component) {
    std::vector<std::size_t> starts;  // where each character begins
    for (std::size_t i = 0; i < component.size(); ++i)
        if ((static_cast<unsigned char>(component[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (starts.size() <= kShownNameLength) return std::string(component);
    const std::size_t tail = kShownNameLength / 2, head = kShownNameLength - tail - 1;
    return std::string(component.substr(0, starts[head])) + "\u2026" +
           std::string(component.substr(starts[starts.size() - tail]));
}

// Every component of a path with '/' separators made readable.
std::string ReadableComponents(std::string_view path) {
    std::string shown;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        shown += Readable(path.substr(start, end - start));
        if (end < path.size()) shown += '/';
        start = end + 1;
    }
    return shown;
}
}  // namespace

std::string ShownPath(std::string_view path) {
    return ReadableComponents(Resolved(fs::path(WithSlashes(path))).lexically_normal().string());
}

std::string ShownFile(const fs::path& path) {
    if (appDirHeld && path.is_relative()) return (GetAppDir() / path).lexically_normal().string();
    return path.string();
}

std::string ShownName(std::string_view name) {
    std::string shown(name);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    return ReadableComponents(shown);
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
