#include "platform/replace_file.h"

#include <dirent.h>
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
std::string TempStem(const std::string& target, pid_t writer) {
    return "." + target + "." + std::to_string(writer) + ".";
}

// The process that wrote a temporary name of the target's (TempStem and a number), or nothing for
// any other name.
std::optional<pid_t> TempWriter(std::string_view name, const std::string& target) {
    const std::string start = "." + target + ".";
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

// Deletes the temporary files a writer of the target in folder left when it was killed part-way. A writer
// still running (another thread of ours, another process) keeps its file.
void ClearDeadWritersFiles(int folder, const std::string& target) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (entries == nullptr) {
        if (listed >= 0) ::close(listed);
        return;  // a folder we may write but not list keeps them
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::optional<pid_t> writer = TempWriter(entry->d_name, target);
        if (!writer || *writer == ::getpid() || *writer <= 0) continue;
        if (::kill(*writer, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}
}  // namespace

FinishCalls& ReplacementFinishCalls() {
    static FinishCalls calls{::fsync, ::close};
    return calls;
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

bool ReplacementFile::Begin(const fs::path& file) { return Begin(WriteTargetOf(file)); }

bool ReplacementFile::Begin(const WriteTarget& where, int old) {
    Discard();
    refusal_ = where.refusal;
    if (!refusal_.empty()) {
        errno = EPERM;
        return false;
    }
    if (!where.Found()) {
        errno = where.error;
        return false;
    }
    folder_.Reset(::fcntl(where.folder.get(), F_DUPFD_CLOEXEC, 0));
    if (folder_.get() < 0) return false;
    name_ = where.name;
    // The entry the walk found, never what a link put under the name since would lead to: a name swapped
    // for a link to another file (a set-user-ID program) must not lend the replacement that file's owner
    // and mode.
    if (old < 0) old = where.file.get();
    struct stat st {};
    const bool exists = old >= 0;
    if (exists && ::fstat(old, &st) != 0) return false;
    if (exists && !S_ISREG(st.st_mode)) {
        // Renaming over a folder, a device or a pipe would put a file where it was.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // Read-only as its owner set it: not replaced either. Another owner's file is replaced only where
    // the replacement can be given to that owner (as root); otherwise the rename would take it over.
    const bool root = ::geteuid() == 0;
    if (exists && ((st.st_mode & S_IWUSR) == 0 || (!root && st.st_uid != ::geteuid()))) {
        errno = EACCES;
        return false;
    }
    ClearDeadWritersFiles(folder_.get(), name_);
    const std::string stem = TempStem(name_, ::getpid());
    for (;;) {
        temp_ = stem + std::to_string(nextTemp++);
        // Exclusive: a file or a link planted under the temporary name is never written through. Made for
        // its owner alone until it has the old file's mode: opened by another user in between, it would
        // stay open to them for the new content of a file they may not read.
        fd_ = ::openat(folder_.get(), temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       exists ? 0600 : 0666);
        if (fd_ >= 0) break;
        if (errno != EEXIST) {
            temp_.clear();
            return false;
        }
    }
    if (!exists) {
        GiveToFolderOwner(fd_, ".", folder_.get());
        return true;
    }
    // The old file's owner and group, then its mode (a change of owner clears the set-id bits). Only root
    // may give a file away; anyone may try the group. Refused only where the replacement would take the
    // file from its owner: a group not kept, or an owner on a file system that shows every file as one
    // user's, is no reason to refuse.
    const bool given = ::fchown(fd_, root ? st.st_uid : static_cast<uid_t>(-1), st.st_gid) == 0 && root;
    struct stat made {};
    const bool owned = given || (::fstat(fd_, &made) == 0 && made.st_uid == st.st_uid);
    mode_ = st.st_mode & 07777;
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
    // Over whatever the name holds in the folder found now: a link put there meanwhile is replaced, never
    // followed.
    if (!Close() || ::renameat(folder_.get(), temp_.c_str(), folder_.get(), name_.c_str()) != 0) {
        const int error = errno;
        Discard();
        errno = error;
        return false;
    }
    temp_.clear();
    const int dir = ::openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    if (!temp_.empty()) ::unlinkat(folder_.get(), temp_.c_str(), 0);
    temp_.clear();
    errno = error;
}
