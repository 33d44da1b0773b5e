/*
 * Tracks the device and inode each file index had when a step first opened it, and later compares
 * them with lstat of its name. Opened takes the identity from the open descriptor and, for the
 * first 64 records, keeps a duplicate descriptor. StillThere checks one file before it is opened
 * again, and Check checks every record at the step's end. Each of these, and Forget, runs under
 * the one mutex, and Forget drops all records.
 */
#include "buffer/written_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "buffer/posix_file.h"
#include "platform/paths.h"

namespace {

// Files held open at most: a step writes a few chunk files, and the descriptors are not to run out.
constexpr size_t kHeldFiles = 64;

// While the program's own folder is gone, its message replaces the per-file one.
IoResult Went(std::string text) { return IoResult::Fail(OwnFolderGone() ? kOwnFolderGoneText : std::move(text)); }

std::string DeletedText(const std::filesystem::path& path) {
    return "The file " + ShownFile(path) + " was deleted while Tolvaren was writing the image !";
}

std::string ReplacedText(const std::filesystem::path& path) {
    return "The file " + ShownFile(path) + " was replaced by another file while Tolvaren was writing the image !";
}

}  // namespace

IoResult WrittenFiles::Compare(const Written& file, const std::filesystem::path& path,
                               const std::filesystem::path& shown) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link put at the name has an inode of its own and
    // counts as replaced.
    if (::lstat(path.c_str(), &st) != 0) {
        // ENOTDIR covers a folder on the path that is no longer a folder.
        if (errno == ENOENT || errno == ENOTDIR) return Went(DeletedText(shown));
        return IoResult::Fail(FileErrorText("Cannot open file", path));
    }
    if (st.st_dev != file.device || st.st_ino != file.inode) return Went(ReplacedText(shown));
    return {};
}

IoResult WrittenFiles::StillThere(uint64_t index, const std::filesystem::path& path) const {
    const std::lock_guard lock(mutex_);
    const auto it = files_.find(index);
    return it == files_.end() ? IoResult{} : Compare(it->second, path, path);
}

IoResult WrittenFiles::Opened(uint64_t index, int fd, const std::filesystem::path& path) {
    const std::lock_guard lock(mutex_);
    // A file opened again was looked at just before (StillThere); one changed in between shows at the end.
    if (files_.count(index) != 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return IoResult::Fail(FileErrorText("Cannot open file", path));
    Written& file = files_[index];
    file.device = st.st_dev;
    file.inode = st.st_ino;
    // The size is counted after the insert, so the first 64 records hold a descriptor; the
    // duplicate is closed on exec, out of any child process.
    if (files_.size() <= kHeldFiles) file.held.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    return {};
}

IoResult WrittenFiles::Check(const NameOf& at, const NameOf& shown) const {
    const std::lock_guard lock(mutex_);
    std::string went;
    for (const auto& [index, file] : files_) {
        const std::filesystem::path path = at(index);
        // With shown empty, the compared name also names the file in the message.
        const IoResult r = Compare(file, path, shown ? shown(index) : path);
        if (r) continue;
        // The folder message is returned alone, without the other files' messages.
        if (r.message == kOwnFolderGoneText) return r;  // the folder says it for all its files
        if (!went.empty()) went += '\n';
        went += r.message;
    }
    if (!went.empty()) return IoResult::Fail(went);
    return {};
}

void WrittenFiles::Forget() {
    const std::lock_guard lock(mutex_);
    files_.clear();
}
