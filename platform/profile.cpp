#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <thread>

#include "platform/file_owner.h"
#include "platform/message_box.h"
#include "platform/regular_file.h"
#include "platform/replace_file.h"
#include "platform/text_codec.h"
#include "platform/unique_fd.h"
#include "platform/write_target.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// A section header's name, or nothing for any other line. The name ends at the first "]" that is a
// character of its own: the header [也] (5B A4 5D 5D) names 也, whose second byte only looks like "]".
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    return Trim(line.substr(0, FindFirstOfInBig5(line, "]")));
}

// A key line's name, or nothing for comments, blanks, headers and lines without "=". "=", ";" and the
// blanks lie below every second byte of a Big5 character (0x40 and up): a plain find is exact for them.
std::optional<std::string_view> KeyName(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
    const auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Trim(trimmed.substr(0, eq));
}

std::string Unquote(std::string_view value) {
    value = Trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The lines of a text without their line ends. CR LF, LF and a lone CR each end a line, so settings and
// chip files read the same whichever editor last saved them.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

// The lines of the file; nothing when the file cannot be read (a FIFO or device is not even opened).
std::optional<std::vector<std::string>> ReadLines(const fs::path& file) {
    auto text = ReadRegularFile(file, FileOpenMode::Read, SIZE_MAX, ProfileReadCall());
    if (!text) return std::nullopt;
    return SplitLines(*text);
}

// How long a write waits for another process to let go of the file: a process that keeps its lock
// (an editor, a stuck copy) fails the write with the caller's message instead of freezing the window.
constexpr auto kLockPatience = std::chrono::seconds(3);
constexpr auto kLockRetry = std::chrono::milliseconds(10);

// The exclusive lock on fd, tried until deadline; false when another holder kept it that long. Only a
// regular file is waited for: a link to the program folder, which this copy holds, would wait on itself.
bool LockBefore(int fd, std::chrono::steady_clock::time_point deadline) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || ProfileLockWaitCalls().now() >= deadline) return false;
        ProfileLockWaitCalls().pause(kLockRetry);
    }
}

// The target file opened and locked for one read-modify-write, so two writers never lose each other's
// keys. The lock sits on the file itself; a writer that locked a file just replaced by another writer
// sees that the name names a new file and locks that one instead. The file is taken by its name in the
// folder a walk of the whole name found, never through a link, and only when it is the file the walk
// checked or one that lends the write nothing that one would not: what is locked, read and replaced is
// what was checked.
class LockedFile {
public:
    // createIfMissing: make an empty file to lock (removed again when the update fails).
    bool Lock(const WriteTarget& target, bool createIfMissing) {
        folder_ = target.folder.get();
        name_ = target.name;
        // Every way round the loop passes the one deadline: a name that keeps changing (replaced, or gone
        // between the look and the exclusive create) never holds the write longer than a lock would.
        for (bool first = true;; first = false) {
            if (!first && ProfileLockWaitCalls().now() >= deadline_) return false;
            const RegularFileOpen opened = OpenRegularFile(name_, FileOpenMode::ReadOwn, folder_);
            int fd = opened.fd;
            created_ = false;
            if (fd < 0 && opened.failure == RegularFileOpen::Failure::Missing && createIfMissing) {
                fd = ::openat(folder_, name_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
                if (fd < 0 && errno == EEXIST) continue;  // another writer made it first
                created_ = fd >= 0;
            }
            fd_.Reset(fd);
            if (fd < 0 || !LendsNothing(target.file.get())) return false;
            if (!LockBefore(fd_.get(), deadline_)) return false;
            if (StillNamed()) return true;
        }
    }
    int fd() const { return fd_.get(); }
    bool Created() const { return created_; }
    // Removes the file Lock made, unless its name holds another file by now.
    void RemoveCreated() const {
        if (created_ && StillNamed()) ::unlinkat(folder_, name_.c_str(), 0);
    }

private:
    // The name in the folder still holds the file locked.
    bool StillNamed() const {
        struct stat held {}, named {};
        return ::fstat(fd_.get(), &held) == 0 && ::fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    }

    // The file opened is the one the walk checked (checked: the entry it found, or none), or one another
    // writer put there since: its replacement, which keeps that file's owner, group and mode, or where the
    // walk found nothing, a new file of the writer's own or, run as root, of the folder owner's, as one
    // made here is. Any other file renamed under the name meanwhile (another user's set-user-ID program)
    // would lend the replacement its owner and mode: the write is refused, as for a link put there.
    bool LendsNothing(int checked) const {
        struct stat held {}, was {}, folder {};
        if (created_) return true;
        if (::fstat(fd_.get(), &held) != 0) return false;
        if (checked >= 0)
            return ::fstat(checked, &was) == 0 &&
                   ((held.st_dev == was.st_dev && held.st_ino == was.st_ino) ||
                    (held.st_uid == was.st_uid && held.st_gid == was.st_gid && held.st_mode == was.st_mode));
        return held.st_uid == ::geteuid() ||
               (::geteuid() == 0 && ::fstat(folder_, &folder) == 0 && held.st_uid == folder.st_uid);
    }

    UniqueFd fd_;
    int folder_ = -1;
    std::string name_;
    bool created_ = false;
    // One patience for the whole write, however often the file is replaced under it.
    const std::chrono::steady_clock::time_point deadline_ = ProfileLockWaitCalls().now() + kLockPatience;
};

// Replaces the file whole (see ReplacementFile) in the folder found, keeping the owner, group and mode of
// the file held locked: a failed write never leaves half a file.
bool WriteLines(const WriteTarget& where, int locked, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\r\n");
    ReplacementFile out;
    return out.Begin(where, locked) &&
           out.WriteAt(0, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) && out.Commit();
}

// A settings file that is a link the program will not write through is named once a run; its later
// writes fail with their callers' own messages, as a read-only file's do (an exit writes many keys).
void TellRefusedLink(const std::string& refusal) {
    static std::mutex mutex;
    static std::set<std::string> told;
    {
        const std::lock_guard lock(mutex);
        if (!told.insert(refusal).second) return;
    }
    ShowMessage(refusal, "ERROR", MsgIcon::Error);
}

// One locked read-modify-write of a file's lines. change edits the lines and says whether there is
// anything to write; false from it leaves the file alone and counts as success.
bool UpdateLines(const fs::path& path, bool createIfMissing,
                 const std::function<bool(std::vector<std::string>&)>& change) {
    const WriteTarget target = WriteTargetOf(path);
    if (!target.refusal.empty()) {
        TellRefusedLink(target.refusal);
        return false;
    }
    if (!target.Found()) return false;
    // Created only under its own name: a link of ours leads only to a file that exists.
    LockedFile locked;
    if (!locked.Lock(target, createIfMissing && !target.throughLink)) return false;
    if (locked.Created()) GiveToFolderOwner(locked.fd(), ".", target.folder.get());
    auto text = ReadToEnd(locked.fd(), SIZE_MAX, ProfileReadCall());
    std::vector<std::string> lines;
    if (text) lines = SplitLines(*text);
    bool ok = text.has_value();  // never replace a file we could not read
    if (ok && change(lines)) ok = WriteLines(target, locked.fd(), lines);
    if (!ok) locked.RemoveCreated();
    return ok;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string KeyLine(std::string_view key, std::string_view value) {
    return std::string(key).append(1, '=').append(value);
}
}  // namespace

ReadCall& ProfileReadCall() {
    static ReadCall call = ::read;
    return call;
}

LockWaitCalls& ProfileLockWaitCalls() {
    static LockWaitCalls calls{std::chrono::steady_clock::now,
                               [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
    return calls;
}

ProfileFile::ProfileFile(const fs::path& file) {
    auto lines = ReadLines(file);
    if (!lines) return;
    exists_ = true;
    for (const std::string& line : *lines) {
        if (auto name = SectionName(line)) {
            sections_.push_back({std::string(*name), {}});
        } else if (auto key = KeyName(line); key && !sections_.empty()) {
            const std::string_view trimmed = Trim(line);
            sections_.back().entries.push_back(
                {std::string(*key), Unquote(trimmed.substr(trimmed.find('=') + 1))});
        }
    }
}

const ProfileFile::Section* ProfileFile::Find(std::string_view section) const {
    for (const Section& s : sections_)
        if (SameName(s.name, section)) return &s;
    return nullptr;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback, std::size_t maxLen) const {
    // The default loses its trailing blanks, as a value read from the file does: both read alike.
    std::string value(fallback.substr(0, fallback.find_last_not_of(kBlanks) + 1));
    if (const Section* s = Find(section)) {
        for (const Entry& e : s->entries) {
            if (SameName(e.key, key)) {
                value = e.value;
                break;
            }
        }
    }
    if (value.size() > maxLen) value.resize(maxLen);
    return value;
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
    if (const Section* s = Find(section))
        for (const Entry& e : s->entries)
            if (SameName(e.key, key)) return true;
    return false;
}

std::vector<std::string> ProfileFile::ReadKeys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = Find(section))
        for (const Entry& e : s->entries) keys.push_back(e.key);
    return keys;
}

std::vector<std::string> ProfileFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) {
        bool seen = false;
        for (const std::string& n : names) seen = seen || SameName(n, s.name);
        if (!seen) names.push_back(s.name);
    }
    return names;
}

std::string ReadProfileString(const fs::path& file, std::string_view section, std::string_view key,
                              std::string_view fallback, std::size_t maxLen) {
    return ProfileFile(file).ReadString(section, key, fallback, maxLen);
}

std::vector<std::string> ReadProfileKeys(const fs::path& file, std::string_view section) {
    return ProfileFile(file).ReadKeys(section);
}

std::vector<std::string> ReadProfileSections(const fs::path& file) {
    return ProfileFile(file).ReadSections();
}

bool WriteProfileString(const fs::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    // A line break would write lines of its own (a file name could add sections and keys): refused.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    return UpdateLines(file, true, [&](std::vector<std::string>& lines) {
        std::size_t header = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (auto name = SectionName(lines[i]); name && SameName(*name, section)) {
                header = i;
                break;
            }
        }
        if (header == lines.size()) {  // a new section goes right after the last line: no line is added unasked
            lines.push_back(std::string(1, '[').append(section).append(1, ']'));
            lines.push_back(KeyLine(key, value));
            return true;
        }
        std::size_t insertAt = header + 1;  // after the section's last non-blank line
        for (std::size_t i = header + 1; i < lines.size() && !SectionName(lines[i]); ++i) {
            if (auto name = KeyName(lines[i]); name && SameName(*name, key)) {
                lines[i] = KeyLine(*name, value);
                return true;
            }
            if (!Trim(lines[i]).empty()) insertAt = i + 1;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), KeyLine(key, value));
        return true;
    });
}

bool EraseProfileSection(const fs::path& file, std::string_view section) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    return UpdateLines(file, false, [&](std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        bool erasing = false, erased = false;
        for (std::string& line : lines) {
            if (auto name = SectionName(line)) erasing = SameName(*name, section);
            erased = erased || erasing;
            if (!erasing) kept.push_back(std::move(line));
        }
        lines = std::move(kept);
        return erased;
    });
}
