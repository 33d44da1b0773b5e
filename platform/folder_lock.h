#pragma once
// One running copy per program folder: an advisory lock on a file of its own in the folder, held from
// start-up until the process ends. The system drops it however the process ends, so a copy that was
// killed never keeps the next one out.
#include <filesystem>
#include <string>

#include "platform/unique_fd.h"

// The lock file's name. The settings writes lock their own files, never this one.
inline constexpr const char* kFolderLockName = "Tolvaren.lock";

class FolderLock {
public:
    enum class State {
        Held,           // this process owns the folder until it ends or the lock goes
        HeldElsewhere,  // another running copy owns it
        Unavailable,    // the lock file cannot be made or locked (a read-only folder, a link in its place)
    };

    // Tries once and never waits. The file is made when missing, but never truncated, written or
    // deleted: deleting a locked file would let a third copy lock a new one of the same name.
    explicit FolderLock(const std::filesystem::path& folder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    // Why the lock is Unavailable, naming the file, as a message shows it.
    const std::string& error() const { return error_; }

private:
    UniqueFd fd_;
    State state_ = State::Unavailable;
    std::string error_;
};
