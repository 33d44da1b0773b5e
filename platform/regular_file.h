#pragma once
// The one way the program opens a file it reads or keeps (data files, chunk files, images, pictures,
// settings): only a regular file is ever opened. A device or FIFO under the name is refused by looking at
// the name first, since opening one has effects of its own (a tape rewinds, a serial port raises its
// lines, a FIFO lets a waiting writer go on).
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Read: a file the operator or a library names, symbolic links followed. ReadOwn and Update: one of the
// program's own files, never through a symbolic link in its place; Update opens it for reading and writing
// and creates it when missing.
enum class FileOpenMode { Read, ReadOwn, Update };

struct RegularFileOpen {
    enum class Failure { None, Missing, Link, NotRegular, Other };
    int fd = -1;  // the caller's to close
    Failure failure = Failure::None;
    int error = 0;    // errno of the failure
    mode_t kind = 0;  // what stood under the name instead of a regular file (NotRegular)
};

// Never waits. The name is looked at before the open (stat, or lstat for the program's own files) and
// the file again through the descriptor after it, since the name may change in between; whatever is not
// a regular file is refused. errno is set on failure (ENOENT for a missing file). A relative path is taken
// in the folder descriptor folder (by default the current folder), as the *at calls take it.
RegularFileOpen OpenRegularFile(const std::filesystem::path& path, FileOpenMode mode, int folder = AT_FDCWD);

// A read as ::read does it; a caller may put in its own (tests show a read failing part-way).
using ReadCall = ssize_t (*)(int fd, void* buffer, std::size_t count);

// At most limit bytes of an open file from where it stands; nothing when a read fails (a file read
// part-way must never be taken for the whole file).
std::optional<std::string> ReadToEnd(int fd, std::size_t limit = SIZE_MAX, ReadCall read = ::read);
// The first limit bytes of a regular file, opened as OpenRegularFile opens it; nothing when it cannot be.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, FileOpenMode mode,
                                           std::size_t limit = SIZE_MAX, ReadCall read = ::read);
