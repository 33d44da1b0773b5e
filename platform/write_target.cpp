#include "platform/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {
constexpr int kMaxLinks = 40;  // the system's own limit on the links of one name

// The parts of a name between its separators; a leading or trailing separator leaves an empty one.
std::deque<std::string> Parts(const std::string& name) {
    std::deque<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find('/', start);
        parts.push_back(name.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// What the link held open as link says, read from that link itself: swapped for another under its name
// after its owner was looked at, the other's target is never read.
bool ReadTarget(int link, std::size_t size, std::string& target) {
    for (target.resize(size + 1);; target.resize(target.size() * 2)) {
        const ssize_t n = ::readlinkat(link, "", target.data(), target.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return true;
        }
    }
}

WriteTarget Failed(int error) {
    WriteTarget failed;
    failed.error = error;
    errno = error;
    return failed;
}

WriteTarget Refused(const fs::path& link, const std::string& why) {
    WriteTarget refused;
    refused.refusal = "Cannot write through the symbolic link " + ShownFile(link) + " : " + why + " !";
    return refused;
}

UniqueFd Root() { return UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }
}  // namespace

WriteCheckedCall& AfterWriteTargetChecked() {
    static WriteCheckedCall call = nullptr;
    return call;
}

WriteTarget WriteTargetOf(const fs::path& name) {
    const std::string text = name.string();
    if (text.empty()) return Failed(ENOENT);
    const bool absolute = text.front() == '/';
    UniqueFd folder = absolute ? Root() : UniqueFd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    fs::path at = absolute ? fs::path("/") : fs::path();  // the folder held, as the name reaches it
    std::deque<std::string> parts = Parts(text);
    fs::path lastLink, lastTarget;  // the link the last part was, and its target as it names it
    bool throughLink = false;
    // Whatever is missing behind the last part's link is the missing target that link must not create.
    const auto failed = [&](int error) {
        if (error == ENOENT && throughLink)
            return Refused(lastLink, "its target " + ShownFile(lastTarget) + " does not exist");
        return Failed(error);
    };
    int links = 0;
    while (folder.get() >= 0) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part.empty() || part == "." || part == "..") {
            if (last) return Failed(EISDIR);  // the name ends in a folder
            if (part == "..") {
                folder.Reset(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                at /= part;
            }
            continue;
        }
        if (!last) {
            // Opened as a folder straight away, which mounts one that is mounted on demand; only what is
            // no folder is looked at as a link.
            const int next = ::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next >= 0) {
                folder.Reset(next);
                at /= part;
                continue;
            }
            if (errno != ENOTDIR && errno != ELOOP) return failed(errno);
        }
        // The entry itself, a link included, held so that what is looked at is what is used.
        UniqueFd entry(::openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (entry.get() < 0 || ::fstat(entry.get(), &st) != 0) {
            if (errno != ENOENT || !last || throughLink) return failed(errno);
            entry.Reset();  // a plain name that is not there yet: it is made in the folder found
        } else if (S_ISLNK(st.st_mode)) {
            const fs::path link = at / part;
            if (st.st_uid != ::geteuid() && st.st_uid != 0) return Refused(link, "it belongs to another user");
            if (++links > kMaxLinks) return Refused(link, "it leads through too many links");
            std::string target;
            if (!ReadTarget(entry.get(), static_cast<std::size_t>(st.st_size), target)) return failed(errno);
            if (target.empty()) return failed(ENOENT);
            if (last) {
                throughLink = true;
                lastLink = link;
                lastTarget = target.front() == '/' ? fs::path(target) : at / target;
            }
            std::deque<std::string> more = Parts(target);
            parts.insert(parts.begin(), more.begin(), more.end());
            if (target.front() == '/') {
                folder = Root();
                at = "/";
            }
            continue;
        } else if (!last) {
            return failed(ENOTDIR);  // a folder part that is neither folder nor link (or was changed meanwhile)
        }
        WriteTarget found;
        found.folder = std::move(folder);
        found.name = part;
        found.file = std::move(entry);
        found.throughLink = throughLink;
        if (AfterWriteTargetChecked()) AfterWriteTargetChecked()(name);
        return found;
    }
    return failed(errno);  // a folder on the way could not be held
}
