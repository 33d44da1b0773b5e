#pragma once
// Files and folders the program makes. Run as root (sudo reaches the programmer without a device rule),
// what it makes in a user's folder would be root's, and that user's next run could neither write nor
// clear it away: it goes to the folder's owner and group instead.
#include <fcntl.h>

#include <filesystem>

// fd: a file or folder the program has made for itself in folder (now, or in an earlier run as root).
// A relative folder is taken in the folder descriptor at, as the *at calls take a name: a write that holds
// the folder it walked to passes "." and that folder, never a name that may lead elsewhere by now.
// Does nothing unless running as root, and gives away only a file of root's that has no other name (never
// one a hard link put in its place). False when the owner could not be changed.
bool GiveToFolderOwner(int fd, const std::filesystem::path& folder, int at = AT_FDCWD);
