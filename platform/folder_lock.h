#pragma once
// One running copy per program folder: an advisory lock on the folder itself, held from start-up until
// the process ends. Nothing is made in the folder for it, so nothing there can be deleted, replaced or
// left behind to defeat it or to keep a later copy out; the system drops it however the process ends.
#include <filesystem>
#include <string>

#include "platform/unique_fd.h"

class FolderLock {
public:
    enum class State {
        Held,           // this process owns the folder until it ends
        HeldElsewhere,  // another running copy owns it
        Unavailable,    // the folder cannot be opened or locked (it is gone, or not readable to us)
    };

    // Tries once and never waits.
    explicit FolderLock(const std::filesystem::path& folder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    // Why the lock is Unavailable, naming the folder, as a message shows it.
    const std::string& error() const { return error_; }
    // Makes the held folder the current one: the paths built from the current folder then name the files
    // of the folder this copy owns, even if its name came to name another folder meanwhile. False, with
    // the reason in error(), when it cannot.
    bool MakeCurrent();

private:
    std::filesystem::path folder_;
    UniqueFd fd_;
    State state_ = State::Unavailable;
    std::string error_;
};
