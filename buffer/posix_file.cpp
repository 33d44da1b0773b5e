#include "buffer/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/replace_file.h"

PosixFile::~PosixFile() {
    if (fd_ >= 0) ::close(fd_);
}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool PosixFile::Open(const std::filesystem::path& path, Mode mode) {
    if (fd_ >= 0) ::close(fd_);
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    // The chunk and staging files are the program's own: a link planted in their place is not written through.
    case Mode::Update: flags |= O_RDWR | O_CREAT | O_NOFOLLOW; break;
    }
    fd_ = ::open(path.c_str(), flags, 0644);
    missing_ = fd_ < 0 && errno == ENOENT;
    return fd_ >= 0;
}

int64_t PosixFile::ReadAt(uint64_t offset, std::span<uint8_t> dest) const {
    size_t done = 0;
    while (done < dest.size()) {
        const ssize_t n = ::pread(fd_, dest.data() + done, dest.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool PosixFile::WriteAt(uint64_t offset, std::span<const uint8_t> data) const { return WriteAllAt(fd_, offset, data); }

bool PosixFile::Reserve(uint64_t offset, uint64_t bytes) const {
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(bytes)) == 0) return true;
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
    fd_ = -1;
    return rc == 0;
}

std::string FileErrorText(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + " : " + std::strerror(errno) + " !";
}

std::string ShrunkFileText(const std::filesystem::path& path) {
    return "The file " + path.string() + " became shorter while it was read !";
}
