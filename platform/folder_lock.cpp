#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

std::string LockErrorText(const std::filesystem::path& file, const char* reason) {
    return "Cannot lock the file " + file.string() + " : " + reason + " !";
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kFolderLockName;
    // A link planted under the name must not make us create or lock a file elsewhere, and a FIFO must not
    // hold up the start. Read-only is enough for the lock, so a file another user made serves as well.
    // Close-on-exec: a program started from here (a document viewer) must not keep the folder after us.
    fd_.Reset(::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (fd_.get() < 0) {
        error_ = LockErrorText(file, errno == ELOOP ? "a symbolic link stands in its place" : std::strerror(errno));
        return;
    }
    struct stat held {};
    if (::fstat(fd_.get(), &held) != 0 || !S_ISREG(held.st_mode)) {
        error_ = LockErrorText(file, "not a regular file");
        fd_.Reset();
        return;
    }
    int locked = ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR) locked = ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    if (locked == 0) {
        state_ = State::Held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        state_ = State::HeldElsewhere;
    } else {
        error_ = LockErrorText(file, std::strerror(errno));
    }
    fd_.Reset();
}
