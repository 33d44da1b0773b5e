/*
 * Owns one descriptor. Open goes through OpenRegularFile and keeps its failure kind, errno and
 * found file type, so OpenErrorText can later explain a refusal. Reads loop over pread and writes
 * go through WriteAllAt, both at explicit offsets, so the file position is never used. Moving
 * hands the descriptor over and leaves the source closed.
 */
#include "buffer/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_owner.h"
#include "platform/replace_file.h"
#include "platform/paths.h"

PosixFile::~PosixFile() {
    if (fd_ >= 0) ::close(fd_);
}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
    if (this != &other) {
        // Only the descriptor moves; the failure details stay as they were.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

namespace {

// What stands at a path instead of a regular file, for the operator.
const char* KindText(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something else";
}

}  // namespace

bool PosixFile::Open(const std::filesystem::path& path, Mode mode) {
    // Any previous descriptor is closed first, so a failed Open leaves the object closed.
    if (fd_ >= 0) ::close(fd_);
    const RegularFileOpen opened = OpenRegularFile(path, mode);
    fd_ = opened.fd;
    failure_ = opened.failure;
    error_ = opened.error;
    kind_ = opened.kind;
    if (fd_ >= 0 && mode == Mode::Update) GiveToFolderOwner(fd_, path.parent_path());  // made by a run as root
    return fd_ >= 0;
}

std::string PosixFile::OpenErrorText(const std::filesystem::path& path) const {
    std::string reason;
    switch (failure_) {
    case Failure::Link: reason = "it is a symbolic link, which the program does not follow for its own files"; break;
    case Failure::NotRegular: reason = std::string("it is ") + KindText(kind_) + ", not a regular file"; break;
    // Missing keeps no errno, so the text for ENOENT is used.
    case Failure::Missing: reason = std::strerror(ENOENT); break;
    case Failure::Other:
    case Failure::None: reason = std::strerror(error_); break;
    }
    return "Cannot open file " + ShownFile(path) + " : " + reason + " !";
}

int64_t PosixFile::ReadAt(uint64_t offset, std::span<uint8_t> dest) const {
    size_t done = 0;
    while (done < dest.size()) {
        const ssize_t n = ::pread(fd_, dest.data() + done, dest.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            // An interrupted read is retried, and a short read continues from where it stopped.
            if (errno == EINTR) continue;
            return -1;
        }
        // A return of 0 means end of file, so the count comes back short only there.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool PosixFile::WriteAt(uint64_t offset, std::span<const uint8_t> data) const { return WriteAllAt(fd_, offset, data); }

bool PosixFile::Reserve(uint64_t offset, uint64_t bytes) const {
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(bytes)) == 0) return true;
    // Any other error, such as a full disk, returns false.
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

int64_t PosixFile::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

bool PosixFile::Close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    // The descriptor is given up even when close reports an error, so a second Close returns true.
    fd_ = -1;
    return rc == 0;
}

std::string FileErrorText(const char* what, const std::filesystem::path& path) {
    // Reads errno when called, so it must follow the failed call before anything else sets errno.
    return std::string(what) + " " + ShownFile(path) + " : " + std::strerror(errno) + " !";
}

std::string ShrunkFileText(const std::filesystem::path& path) {
    return "The file " + ShownFile(path) + " became shorter while it was read !";
}
