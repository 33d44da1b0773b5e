#pragma once
// A file that not even root can delete or rename (the immutable attribute): a leftover in the temp
// folder that the program cannot clear. Declare it after the test's folder, so it lets go first.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

class UndeletableFile {
public:
    UndeletableFile() = default;
    ~UndeletableFile() {
        if (fd_ < 0) return;
        SetImmutable(fd_, false);  // through the descriptor: the file may have been moved since
        ::close(fd_);
    }
    UndeletableFile(const UndeletableFile&) = delete;
    UndeletableFile& operator=(const UndeletableFile&) = delete;

    // Creates the file (folders on the way) and makes it immutable; false where the file system or the
    // process's rights do not allow it (the caller skips its test).
    bool Make(const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "left over";
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || !SetImmutable(fd, true)) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }

private:
    static bool SetImmutable(int fd, bool on) {
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int fd_ = -1;
};
