#pragma once
// Files replaced whole: the new content is written beside the file under a name no other writer uses,
// flushed to disk and renamed over the file only when complete, so a failed write (a full disk) never
// leaves half a file and the old one stays byte for byte. A name that is a symbolic link WriteTargetOf
// follows stays a link, and its target gets the new content.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <sys/types.h>
#include <string>

#include "platform/unique_fd.h"
#include "platform/write_target.h"

// Writes all of data at offset; false with errno set when the disk took less (ENOSPC, EFBIG).
bool WriteAllAt(int fd, uint64_t offset, std::span<const uint8_t> data);

// The flush and the close that finish a new file (fsync and close). A disk may report a failed write
// only there (space found short on a delayed allocation, a network share gone); tests put in calls that
// fail to show that the old file then stays.
struct FinishCalls {
    int (*flush)(int fd);
    int (*close)(int fd);
};
FinishCalls& ReplacementFinishCalls();

class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();  // a new file never committed is removed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the new file beside the file `file` finally names, with the old file's owner, group and
    // mode, or as a new file in that folder (see GiveToFolderOwner); first clears what a writer of that
    // file killed part-way left beside it. False, with errno, when the old file is read-only (no write bit
    // for its owner), belongs to another owner we cannot give the new file to (not running as root: the
    // rename would take the file over), is no regular file, or nothing can be created beside it; and when
    // the name is a link WriteTargetOf refuses, with the reason in Refusal().
    bool Begin(const std::filesystem::path& file);
    // The same where a walk of the name has found the file. Everything happens in the folder found: the
    // new file is made there and renamed over the name found there, and the old file's owner, group and
    // mode are those of the entry found (old: of the file the caller holds open instead, a settings
    // write's locked file), whatever the name holds by then.
    bool Begin(const WriteTarget& where, int old = -1);
    const std::string& Refusal() const { return refusal_; }
    int Descriptor() const { return fd_; }
    bool WriteAt(uint64_t offset, std::span<const uint8_t> data) const { return WriteAllAt(fd_, offset, data); }
    // Flushes the new file to disk and closes it; it keeps its temporary name until Commit. A full disk
    // may show only here.
    bool Close();
    // Closes the new file if need be and renames it over the old one. False, with errno, leaves the old
    // file as it was and removes the new one.
    bool Commit();

private:
    void Discard();
    UniqueFd folder_;
    std::string name_, temp_;  // in folder_
    std::string refusal_;
    std::optional<mode_t> mode_;  // the replaced file's, kept by the new one
    int fd_ = -1;
};
