#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {
std::atomic<unsigned> nextTemp{0};

// Closes fd and reports whether the close (and so the last writes) succeeded; keeps errno of a failure.
bool CloseChecked(int& fd) {
    const int closing = fd;
    fd = -1;
    return closing < 0 || ::close(closing) == 0;
}
}  // namespace

fs::path FollowLinks(fs::path file) {
    constexpr int kMaxLinks = 40;  // the system's own limit on a chain of links
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(file, ec)) break;
        const fs::path target = fs::read_symlink(file, ec);
        if (ec) break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file;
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
    target_ = FollowLinks(file);
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !S_ISREG(old.st_mode)) {
        // Renaming over a folder, a device or a pipe would put a file where it was.
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (exists && (old.st_mode & S_IWUSR) == 0) {  // read-only, as the owner set it
        errno = EACCES;
        return false;
    }
    const fs::path folder = target_.parent_path();
    const std::string stem = "." + target_.filename().string() + "." + std::to_string(::getpid()) + ".";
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
    if (exists && ::fchmod(fd_, old.st_mode & 07777) != 0) {
        const int error = errno;
        Discard();
        errno = error;
        return false;
    }
    return true;
}

bool ReplacementFile::Close() {
    if (fd_ < 0) return !temp_.empty();
    const bool synced = ::fsync(fd_) == 0;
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
    CloseChecked(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    errno = error;
}
