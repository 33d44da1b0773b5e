#include "platform/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_owner.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {
std::atomic<unsigned> nextTemp{0};

// Closes fd and reports whether the close (and so the last writes) succeeded; keeps errno of a failure.
bool CloseChecked(int& fd) {
    const int closing = fd;
    fd = -1;
    return closing < 0 || ReplacementFinishCalls().close(closing) == 0;
}

// The temporary names of a file's replacements: "." + name + "." + the writer's process id + "." + n.
std::string TempStem(const fs::path& target, pid_t writer) {
    return "." + target.filename().string() + "." + std::to_string(writer) + ".";
}

// The process that wrote a temporary name of the target's (TempStem and a number), or nothing for
// any other name.
std::optional<pid_t> TempWriter(std::string_view name, const fs::path& target) {
    const std::string start = "." + target.filename().string() + ".";
    if (!name.starts_with(start)) return std::nullopt;
    const char* const end = name.data() + name.size();
    pid_t writer = 0;
    unsigned n = 0;
    const auto [dot, pidError] = std::from_chars(name.data() + start.size(), end, writer);
    if (pidError != std::errc() || dot == end || *dot != '.') return std::nullopt;
    const auto [last, nError] = std::from_chars(dot + 1, end, n);
    if (nError != std::errc() || last != end) return std::nullopt;
    return writer;
}

// Deletes the temporary files a writer of the target left when it was killed part-way. A writer still
// running (another thread of ours, another process) keeps its file.
void ClearDeadWritersFiles(const fs::path& target) {
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<pid_t> writer = TempWriter(it->path().filename().string(), target);
        if (!writer || *writer == ::getpid() || *writer <= 0) continue;
        if (::kill(*writer, 0) == 0 || errno != ESRCH) continue;
        std::error_code kind;
        if (it->symlink_status(kind).type() == fs::file_type::regular) ::unlink(it->path().c_str());
    }
}
}  // namespace

FinishCalls& ReplacementFinishCalls() {
    static FinishCalls calls{::fsync, ::close};
    return calls;
}

WriteTarget WriteTargetOf(const fs::path& name) {
    constexpr int kMaxLinks = 40;  // the system's own limit on a chain of links
    fs::path file = name;
    fs::path link;  // the last link followed
    const auto refused = [](const fs::path& at, const std::string& why) {
        return WriteTarget{{}, "Cannot write through the symbolic link " + ShownFile(at) + " : " + why + " !"};
    };
    for (int i = 0; i <= kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) {
            if (link.empty() || errno != ENOENT) return {file, {}};  // a plain name is made or fails on its own
            return refused(link, "its target " + ShownFile(file) + " does not exist");
        }
        if (!S_ISLNK(st.st_mode)) return {file, {}};
        if (st.st_uid != ::geteuid()) return refused(file, "it belongs to another user");
        std::error_code ec;
        const fs::path target = fs::read_symlink(file, ec);
        if (ec) return {file, {}};
        link = file;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return refused(link, "it leads through too many links");
}

bool WriteAllAt(int fd, uint64_t offset, std::span<const uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Begin(const fs::path& file) {
    Discard();
    WriteTarget where = WriteTargetOf(file);
    refusal_ = std::move(where.refusal);
    if (!refusal_.empty()) {
        errno = EPERM;
        return false;
    }
    target_ = std::move(where.file);
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !S_ISREG(old.st_mode)) {
        // Renaming over a folder, a device or a pipe would put a file where it was.
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // Read-only as its owner set it: not replaced either. Another owner's file is replaced only where
    // the replacement can be given to that owner (as root); otherwise the rename would take it over.
    const bool root = ::geteuid() == 0;
    if (exists && ((old.st_mode & S_IWUSR) == 0 || (!root && old.st_uid != ::geteuid()))) {
        errno = EACCES;
        return false;
    }
    ClearDeadWritersFiles(target_);
    const fs::path folder = target_.parent_path();
    const std::string stem = TempStem(target_, ::getpid());
    for (;;) {
        temp_ = folder / (stem + std::to_string(nextTemp++));
        // Exclusive: a file or a link planted under the temporary name is never written through.
        fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        if (errno != EEXIST) {
            temp_.clear();
            return false;
        }
    }
    if (!exists) {
        GiveToFolderOwner(fd_, folder);
        return true;
    }
    // The old file's owner and group, then its mode (a change of owner clears the set-id bits). Only root
    // may give a file away; anyone may try the group. Refused only where the replacement would take the
    // file from its owner: a group not kept, or an owner on a file system that shows every file as one
    // user's, is no reason to refuse.
    const bool given = ::fchown(fd_, root ? old.st_uid : static_cast<uid_t>(-1), old.st_gid) == 0 && root;
    struct stat made {};
    const bool owned = given || (::fstat(fd_, &made) == 0 && made.st_uid == old.st_uid);
    mode_ = old.st_mode & 07777;
    if (!owned || ::fchmod(fd_, *mode_) != 0) {
        const int error = owned ? errno : EACCES;
        Discard();
        errno = error;
        return false;
    }
    return true;
}

bool ReplacementFile::Close() {
    if (fd_ < 0) return !temp_.empty();
    // A write by a user without rights over the file clears its set-id bits: they are set again last.
    if (mode_ && ::fchmod(fd_, *mode_) != 0) {
        const int error = errno;
        CloseChecked(fd_);
        errno = error;
        return false;
    }
    const bool synced = ReplacementFinishCalls().flush(fd_) == 0;
    const int error = errno;
    const bool closed = CloseChecked(fd_);
    if (!synced) errno = error;
    return synced && closed;
}

bool ReplacementFile::Commit() {
    if (temp_.empty()) {
        errno = EBADF;
        return false;
    }
    if (!Close() || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        Discard();
        errno = error;
        return false;
    }
    temp_.clear();
    const fs::path folder = target_.parent_path();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // the rename itself reaches the disk too
        ::close(dir);
    }
    return true;
}

void ReplacementFile::Discard() {
    const int error = errno;
    mode_.reset();
    CloseChecked(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    errno = error;
}
