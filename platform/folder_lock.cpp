#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string LockErrorText(const char* what, const std::filesystem::path& folder, int error) {
    return std::string(what) + " the folder " + folder.string() + " : " + std::strerror(error) + " !";
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder) : folder_(folder) {
    // Reading is all a lock needs, so a folder the user may not write is locked all the same.
    // Close-on-exec: a program started from here (a document viewer) must not keep the folder after us.
    fd_.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd_.get() < 0) {
        error_ = LockErrorText("Cannot open", folder, errno);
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
        error_ = LockErrorText("Cannot lock", folder, errno);
    }
    fd_.Reset();
}

bool FolderLock::MakeCurrent() {
    if (state_ != State::Held) return false;
    if (::fchdir(fd_.get()) == 0) return true;
    error_ = LockErrorText("Cannot enter", folder_, errno);
    return false;
}
