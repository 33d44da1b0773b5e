#pragma once
// Profile (INI) files: section and key names match as names do (SameName in platform/names.h),
// the first match wins, values are trimmed and lose one pair of surrounding quotes, a present but empty
// value is "" (not the default), a missing file reads as empty, CR-only line ends read like CR LF. Writes
// keep every other line as it was, comments and blank lines included, and end lines with CR LF; each is
// one locked read-modify-write through symbolic links, flushed to disk before it replaces the file (reads
// take no lock: they see the old file or the new one whole). A write waits a few seconds at most for a
// lock another process holds, then fails. A file without its owner's write bit is read-only: writes to it
// fail and leave it as it is; so do writes, not as root, to another owner's file and writes through a link
// whose target does not exist (nothing is created there). A replacement keeps the file's owner, group and
// mode; a file made by a run as root is its folder owner's. A write locks, reads and replaces the file the
// check of its name found: another file renamed under the name since fails it, unless it is another
// writer's replacement (the same owner, group and mode) or, where there was none, another writer's new file.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/names.h"  // the rule names match by
#include "platform/regular_file.h"

inline constexpr std::size_t kNoLengthLimit = static_cast<std::size_t>(-1);

// A file read once, for many look-ups (a chip file's hundred keys).
class ProfileFile {
public:
    explicit ProfileFile(const std::filesystem::path& file);
    bool Exists() const { return exists_; }
    // At most maxLen characters of the value, for a caller that keeps only so many (a field of fixed
    // width); the fallback loses its trailing blanks.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback,
                           std::size_t maxLen = kNoLengthLimit) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadKeys(std::string_view section) const;  // in file order
    std::vector<std::string> ReadSections() const;                       // in file order, first spellings

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* Find(std::string_view section) const;
    bool exists_ = false;
    std::vector<Section> sections_;
};

std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view fallback,
                              std::size_t maxLen = kNoLengthLimit);
std::vector<std::string> ReadProfileKeys(const std::filesystem::path& file, std::string_view section);
std::vector<std::string> ReadProfileSections(const std::filesystem::path& file);

// Creates the file, the section or the key as needed; replaces the first matching key in place.
// False when the file could not be read or written (a read-only file included), or when a name or the
// value holds a line break (the old file is then unchanged).
bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value);
// Removes every section of that name with its lines. True also when there was nothing to remove.
bool EraseProfileSection(const std::filesystem::path& file, std::string_view section);

// The read every settings file is read with. A disk may fail a read part-way; tests put in one that does,
// to show that a file read only in part is never taken for the whole file nor written back cut.
ReadCall& ProfileReadCall();

// The clock a write's wait for another process's lock is measured by, and the pause between its tries.
// Tests put in a clock of their own that the pauses move on, to see how long a write waited in all
// without timing it.
struct LockWaitCalls {
    std::chrono::steady_clock::time_point (*now)();
    void (*pause)(std::chrono::milliseconds);
};
LockWaitCalls& ProfileLockWaitCalls();
