#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/unique_fd.h"

namespace {
using Failure = RegularFileOpen::Failure;

// How often a name that comes or goes between the look and the open is looked at again.
constexpr int kAttempts = 4;

RegularFileOpen Refused(Failure failure, int error, mode_t kind = 0) {
    errno = error;
    return {-1, failure, error, kind};
}

}  // namespace

RegularFileOpen OpenRegularFile(const std::filesystem::path& path, FileOpenMode mode, int folder) {
    const bool followLinks = mode == FileOpenMode::Read;
    // Without O_NONBLOCK the open of a FIFO put under the name after the look would wait for a writer
    // that never comes.
    int flags = O_CLOEXEC | O_NONBLOCK | (mode == FileOpenMode::Update ? O_RDWR : O_RDONLY);
    // A link planted in place of one of the program's own files is neither read (an outside file's bytes
    // would pass for the image) nor written through.
    if (!followLinks) flags |= O_NOFOLLOW;
    for (int attempt = 1;; ++attempt) {
        struct stat st {};
        const bool found = ::fstatat(folder, path.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
        if (!found && (errno != ENOENT || mode != FileOpenMode::Update))
            return Refused(errno == ENOENT ? Failure::Missing : Failure::Other, errno);
        if (found && S_ISLNK(st.st_mode)) return Refused(Failure::Link, ELOOP, st.st_mode);
        if (found && !S_ISREG(st.st_mode)) return Refused(Failure::NotRegular, EINVAL, st.st_mode);
        // A missing file is only ever created, so nothing that appeared under the name meanwhile is opened
        // without being looked at.
        const int fd = ::openat(folder, path.c_str(), found ? flags : flags | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            const int error = errno;
            if (mode == FileOpenMode::Update && attempt < kAttempts &&
                ((found && error == ENOENT) || (!found && error == EEXIST)))
                continue;  // the file went, or another came, between the look and the open
            if (error == ENOENT) return Refused(Failure::Missing, error);
            if (error == ELOOP && !followLinks) return Refused(Failure::Link, error, S_IFLNK);
            return Refused(Failure::Other, error);
        }
        // The name may have been changed after the look: what counts is what was opened.
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            const int error = errno;
            ::close(fd);
            return Refused(Failure::Other, error);
        }
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            return Refused(Failure::NotRegular, EINVAL, opened.st_mode);
        }
        return {fd, Failure::None, 0, 0};
    }
}

std::optional<std::string> ReadToEnd(int fd, std::size_t limit, ReadCall read) {
    std::string text;
    char piece[64 * 1024];
    while (text.size() < limit) {
        const ssize_t n = read(fd, piece, std::min(sizeof piece, limit - text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(piece, static_cast<std::size_t>(n));
    }
    return text;
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, FileOpenMode mode,
                                           std::size_t limit, ReadCall read) {
    const UniqueFd file(OpenRegularFile(path, mode).fd);
    if (file.get() < 0) return std::nullopt;
    return ReadToEnd(file.get(), limit, read);
}
