#pragma once
// A leftover in the temp folder that the program cannot clear, made the way that holds for the user the
// test runs as. For an ordinary user: a folder under the leftover's name holding a folder without write
// permission that holds a file (the file cannot be deleted, so neither can the folders). Root passes over
// permissions, so for root: a file with the immutable attribute, which not even root can delete or rename.
// Declare it after the test's folder, so it lets go first.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

class UndeletableFile {
public:
    UndeletableFile() = default;
    ~UndeletableFile() {
        if (fd_ < 0) return;
        // Through the descriptor: the leftover may have been moved since.
        if (immutable_) {
            SetImmutable(fd_, false);
        } else {
            ::fchmod(fd_, 0755);
        }
        ::close(fd_);
    }
    UndeletableFile(const UndeletableFile&) = delete;
    UndeletableFile& operator=(const UndeletableFile&) = delete;

    // Makes the leftover at path (folders on the way); false where neither way holds here (the caller
    // skips its test).
    bool Make(const std::filesystem::path& path) { return MakeLockedFolder(path) || MakeImmutableFile(path); }

    // The reason a failed delete of it gives.
    std::string Reason() const { return std::strerror(immutable_ ? EPERM : EACCES); }

private:
    bool MakeLockedFolder(const std::filesystem::path& path) {
        const auto locked = path / "held";
        std::filesystem::create_directories(locked);
        std::ofstream(locked / "left over") << "left over";
        const int fd = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && ::fchmod(fd, 0555) == 0 && ::faccessat(AT_FDCWD, locked.c_str(), W_OK, AT_EACCESS) != 0) {
            fd_ = fd;
            return true;
        }
        // This user may write there all the same (root): the folder would not hold.
        if (fd >= 0) {
            ::fchmod(fd, 0755);
            ::close(fd);
        }
        std::filesystem::remove_all(path);
        return false;
    }

    bool MakeImmutableFile(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "left over";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || !SetImmutable(fd, true)) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        fd_ = fd;
        immutable_ = true;
        return true;
    }

    static bool SetImmutable(int fd, bool on) {
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int fd_ = -1;
    bool immutable_ = false;
};
