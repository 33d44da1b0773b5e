#include "platform/profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <thread>

#include "platform/replace_file.h"
#include "platform/write_target.h"
#include "tests/platform/watched_node.h"
#include "tests/platform/temp_dir.h"

namespace {
constexpr const char* kNoFile = nullptr;

struct ReadCase {
    const char* name;
    const char* file;  // nullptr: no file
    const char* section;
    const char* key;
    const char* fallback;
    std::size_t maxLen;
    const char* expected;
};

const ReadCase kReads[] = {
    {"missing file reads as empty", kNoFile, "S", "k", "dflt", kNoLengthLimit, "dflt"},
    {"plain value", "[S]\nk=v\n", "S", "k", "d", kNoLengthLimit, "v"},
    {"names without regard to case", "[Option]\r\nSound_Setup=1\r\n", "OPTION", "sound_setup", "d",
     kNoLengthLimit, "1"},
    {"missing key gives the default", "[S]\nk=v\n", "S", "other", "d", kNoLengthLimit, "d"},
    {"missing section gives the default", "[S]\nk=v\n", "T", "k", "d", kNoLengthLimit, "d"},
    {"present but empty is not the default", "[S]\nk=\n", "S", "k", "d", kNoLengthLimit, ""},
    {"blank value is empty too", "[S]\nk=   \n", "S", "k", "d", kNoLengthLimit, ""},
    {"names and values trimmed", "  [ S ]  \n\t k \t=  two words \t\n", "S", "k", "d", kNoLengthLimit,
     "two words"},
    {"one pair of double quotes stripped", "[S]\nk= \"\"a b\"\" \n", "S", "k", "d", kNoLengthLimit, "\"a b\""},
    {"single quotes stripped", "[S]\nk='x'\n", "S", "k", "d", kNoLengthLimit, "x"},
    {"unmatched quotes kept", "[S]\nk=\"x'\n", "S", "k", "d", kNoLengthLimit, "\"x'"},
    {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "d", kNoLengthLimit, "1"},
    {"first section wins", "[S]\na=1\n[s]\nk=2\n", "S", "k", "d", kNoLengthLimit, "d"},
    {"equals sign inside the value", "[S]\nk=a=b\n", "S", "k", "d", kNoLengthLimit, "a=b"},
    {"comment is no key", "[S]\n;k=1\nk=2\n", "S", "k", "d", kNoLengthLimit, "2"},
    {"line without equals is no key", "[S]\nk\nk=2\n", "S", "k", "d", kNoLengthLimit, "2"},
    {"key before any section belongs to none", "k=0\n[S]\n", "S", "k", "d", kNoLengthLimit, "d"},
    {"cut at the caller's length", "[S]\nk=abcdef\n", "S", "k", "d", 4, "abcd"},
    {"the default is cut too", kNoFile, "S", "k", "abcdef", 3, "abc"},
    {"bytes kept as written", "[S]\nk=\xA4\xA4\xA4\xE5\n", "S", "k", "d", kNoLengthLimit, "\xA4\xA4\xA4\xE5"},
    {"last line without line end", "[S]\nk=v", "S", "k", "d", kNoLengthLimit, "v"},
    // A file written with CR-only line ends would otherwise be one line and every key in it lost.
    {"CR-only line ends", "[A]\rx=1\r[S]\rk=v\r", "S", "k", "d", kNoLengthLimit, "v"},
    {"mixed line ends", "[A]\r\nx=1\n[S]\rj=0\r\nk=v", "S", "k", "d", kNoLengthLimit, "v"},
    {"the default loses its trailing blanks", kNoFile, "S", "k", " d \t ", kNoLengthLimit, " d"},
    {"an all-blank default is empty", kNoFile, "S", "k", "   ", kNoLengthLimit, ""},
};

TEST(Profile, ReadsFollowTheWindowsRules) {
    TempDir dir;
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "read.ini";
        std::filesystem::remove(file);
        if (c.file) dir.Write("read.ini", c.file);
        EXPECT_EQ(ReadProfileString(file, c.section, c.key, c.fallback, c.maxLen), c.expected);
    }
}

// Names as the chip library holds them: 記-C (B0 4F) and 邕-C (B0 6F) are two names, though a fold of
// every byte would take the second byte of each for the letters O and o.
TEST(Profile, NamesMatchWithoutRegardToTheCaseOfLettersStandingAloneOnly) {
    TempDir dir;
    const auto file = dir.Write("names.ini",
                                "[HYNIX]\nHY27UA=ascii\n"
                                "[\xB0O-C]\n\xB0O-C=ji\n\xB0o-C=yong\n\xFFK=lone\n\xB0\xB0O=pair\n"
                                "[\xB0o-C]\nNote=yong section\n");
    const struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"ASCII names in another case", "hynix", "hy27ua", "ascii"},
        {"a Big5 key one second byte's case apart is its own", "\xB0O-C", "\xB0o-C", "yong"},
        {"a Big5 section one second byte's case apart is its own", "\xB0o-C", "Note", "yong section"},
        {"a letter after a Big5 character still matches in any case", "\xB0O-c", "\xB0O-C", "ji"},
        {"a letter after a byte that starts no character", "\xB0O-C", "\xFFk", "lone"},
        {"a letter after a whole character", "\xB0O-C", "\xB0\xB0o", "pair"},
    };
    const ProfileFile profile(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(profile.ReadString(c.section, c.key, "d"), c.expected);
    }
    EXPECT_EQ(profile.ReadSections(), (std::vector<std::string>{"HYNIX", "\xB0O-C", "\xB0o-C"}));
    // A write finds the same key a read finds: 邕-C's value changes, 記-C's stays.
    ASSERT_TRUE(WriteProfileString(file, "\xB0O-C", "\xB0o-C", "new"));
    EXPECT_EQ(ReadProfileString(file, "\xB0O-C", "\xB0O-C", "d"), "ji");
    EXPECT_EQ(ReadProfileString(file, "\xB0O-C", "\xB0o-C", "d"), "new");
}

// Sections and keys named with 也 (A4 5D), 許 (B3 5C) and 功 (A5 5C): a header read byte by byte would
// end at 也's second byte and name the section A4 alone, so a write would not find the section it wrote
// (it would add it again at each write), a read would not find the key, and an erase would remove
// nothing. An ASCII "]" still ends the name.
TEST(Profile, ASectionOrKeyNamedInBig5IsTheOneWrittenReadAndErased) {
    TempDir dir;
    const struct Case {
        const char* what;
        std::string section, key;
    } cases[] = {
        {"也 as the section, 功 in the key", "\xA4\x5D", "\xA5\x5C-C"},
        {"a section ending in 也, 也 as the key", "\xB3\x5C\xA4\x5D", "\xA4\x5D"},
        {"ASCII", "HYNIX", "HY27"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir.Write("big5.ini", "[Keep]\r\na=1\r\n");
        ASSERT_TRUE(WriteProfileString(file, c.section, c.key, "1"));
        EXPECT_EQ(ReadProfileString(file, c.section, c.key, "d"), "1");
        ASSERT_TRUE(WriteProfileString(file, c.section, c.key, "2"));
        ASSERT_TRUE(WriteProfileString(file, c.section, "other", "3"));
        EXPECT_EQ(TempDir::Read(file), "[Keep]\r\na=1\r\n[" + c.section + "]\r\n" + c.key + "=2\r\nother=3\r\n");
        EXPECT_EQ(ReadProfileString(file, c.section, c.key, "d"), "2");
        EXPECT_EQ(ReadProfileSections(file), (std::vector<std::string>{"Keep", c.section}));
        ASSERT_TRUE(EraseProfileSection(file, c.section));
        EXPECT_EQ(TempDir::Read(file), "[Keep]\r\na=1\r\n");
    }
    const auto file = dir.Write("hand.ini", "[\xA4\x5D] ; made by hand\n\xA5\x5C=gong\n[ A]B ]\nk=ascii\n");
    EXPECT_EQ(ReadProfileString(file, "\xA4\x5D", "\xA5\x5C", "d"), "gong");
    EXPECT_EQ(ReadProfileString(file, "A", "k", "d"), "ascii");
}

struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

const WriteCase kWrites[] = {
    {"creates the file", kNoFile, "SelectDlg", "OK", "1", "[SelectDlg]\r\nOK=1\r\n"},
    {"replaces in place and keeps every other line",
     "; settings\n[A]\nx=1\n\n[SelectDlg]\n; chip\nOK=0\nType=2\n", "selectdlg", "ok", "1",
     "; settings\r\n[A]\r\nx=1\r\n\r\n[SelectDlg]\r\n; chip\r\nOK=1\r\nType=2\r\n"},
    {"new key after the section's last line, before the blank line",
     "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
    {"new section right after the last line", "[A]\nx=1\n", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
    {"a CR-only file is rewritten line by line", "[A]\rx=1\r", "A", "x", "2", "[A]\r\nx=2\r\n"},
    {"only the first of two equal keys changes", "[A]\nx=1\nx=2\n", "A", "x", "9", "[A]\r\nx=9\r\nx=2\r\n"},
    {"empty value written", "[A]\nx=1\n", "A", "x", "", "[A]\r\nx=\r\n"},
};

TEST(Profile, WritesReplaceInPlaceAndKeepTheRest) {
    TempDir dir;
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "write.ini";
        std::filesystem::remove(file);
        if (c.before) dir.Write("write.ini", c.before);
        ASSERT_TRUE(WriteProfileString(file, c.section, c.key, c.value));
        EXPECT_EQ(TempDir::Read(file), c.after);
        EXPECT_EQ(ReadProfileString(file, c.section, c.key, "d"), c.value);
    }
}

TEST(Profile, EraseRemovesEverySectionOfThatNameWithItsLines) {
    TempDir dir;
    const auto file = dir.Write("h.ini", "[Keep]\na=1\n[Hist]\nx=1\n; note\n\n[keep2]\nb=2\n[HIST]\ny=2\n");
    ASSERT_TRUE(EraseProfileSection(file, "hist"));
    EXPECT_EQ(TempDir::Read(file), "[Keep]\r\na=1\r\n[keep2]\r\nb=2\r\n");
    EXPECT_TRUE(EraseProfileSection(dir / "none.ini", "Hist"));  // nothing to erase is no failure
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST(Profile, KeysAndSectionsInFileOrder) {
    TempDir dir;
    const auto file = dir.Write("k.ini", "[ITEM]\nValue=2\n0001=HYNIX\n;c=1\n0002=SAMSUNG\n[HYNIX]\n[item]\nz=1\n");
    EXPECT_EQ(ReadProfileKeys(file, "item"), (std::vector<std::string>{"Value", "0001", "0002"}));
    EXPECT_EQ(ReadProfileSections(file), (std::vector<std::string>{"ITEM", "HYNIX"}));
    EXPECT_TRUE(ReadProfileKeys(dir / "none.ini", "ITEM").empty());
}

// Every file of a folder and below it, with its bytes: what a failed write must leave as it found.
std::map<std::string, std::string> Contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().lexically_relative(folder).string()] =
            entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry.path()).string()
            : entry.is_regular_file() ? TempDir::Read(entry.path()) : "(folder)";
    return files;
}

TEST(Profile, AFileThatCannotBeWrittenStaysAsItWas) {
    const std::filesystem::perms readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read;
    const struct {
        const char* what;
        const char* name;    // what the caller writes to
        bool nothingThere = false;  // an erase finds nothing to remove
    } cases[] = {
        // A folder where the file should be: nothing can replace it.
        {"a folder", "busy.ini"},
        // Without its owner's write bit the file is read-only, even to a writer that could replace it
        // (root, or anyone allowed to rename in the folder).
        {"a read-only file", "History_1.ini"},
        {"a link to a read-only file", "linked.ini"},
        // Writing through it would create a file wherever it points.
        {"a link whose target does not exist", "dangling.ini", true},
        {"a link to a link whose target does not exist", "dangling2.ini", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::filesystem::create_directories(dir / "busy.ini");
        const auto file = dir.Write("History_1.ini", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
        std::filesystem::permissions(file, readOnly);
        std::filesystem::create_symlink("History_1.ini", dir / "linked.ini");
        std::filesystem::create_symlink("New.ini", dir / "dangling.ini");
        std::filesystem::create_symlink("dangling.ini", dir / "dangling2.ini");
        const auto before = Contents(dir.path());
        EXPECT_FALSE(WriteProfileString(dir / c.name, "A", "x", "3"));
        EXPECT_FALSE(WriteProfileString(dir / c.name, "C", "z", "3"));
        EXPECT_EQ(EraseProfileSection(dir / c.name, "B"), c.nothingThere);
        EXPECT_EQ(Contents(dir.path()), before);
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, readOnly);
    }
    TempDir dir;
    EXPECT_FALSE(WriteProfileString(dir / "no/such/folder.ini", "A", "x", "1"));
}

// A settings file that is a device or FIFO, or a link to one, reads as missing and cannot be written;
// neither the reads nor the writes open it.
TEST(Profile, ADeviceOrFifoSettingsFileIsNeverOpened) {
    for (const SpecialKind kind : kSpecialKinds) {
        for (const bool throughLink : {false, true}) {
            TempDir dir;
            SpecialFile special(kind, dir / "node.ini");
            if (!special.Made()) continue;  // a device needs root
            SCOPED_TRACE(std::string(special.What()) + (throughLink ? ", through a link" : ""));
            const auto file = throughLink ? dir / "History_1.ini" : special.Path();
            if (throughLink) std::filesystem::create_symlink("node.ini", file);
            EXPECT_EQ(ReadProfileString(file, "A", "x", "dflt"), "dflt");
            EXPECT_FALSE(ProfileFile(file).Exists());
            EXPECT_FALSE(WriteProfileString(file, "A", "x", "1"));
            EXPECT_FALSE(EraseProfileSection(file, "A"));
            EXPECT_FALSE(special.Opened());
        }
    }
}

// A write the disk cannot hold (a file-size limit stands for a full disk) fails at once and leaves the
// old file byte for byte, with no temporary file beside it. The limit is set in a child process, with the
// size signal ignored so the write itself reports it, and only the child's result comes back.
TEST(Profile, AWriteThatFailsHalfWayLeavesTheOldFile) {
    TempDir dir;
    std::string before = "[History]\r\n";
    for (int i = 0; i < 40; ++i) before += "H" + std::to_string(i) + "=/data/images/file" + std::to_string(i) + ".bin\r\n";
    before += "[Gone]\r\nx=1\r\n";
    const auto file = dir.Write("History_1.ini", before);
    const auto old = Contents(dir.path());
    for (const bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "erase" : "write");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(before.size() / 2), static_cast<rlim_t>(before.size() / 2)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
            const bool written = erase ? EraseProfileSection(file, "Gone")
                                       : WriteProfileString(file, "History", "H0", std::string(100, 'x'));
            ::_exit(written ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write reported success";
        EXPECT_EQ(Contents(dir.path()), old);
    }
}

TEST(Profile, ALineBreakInANameOrValueIsRefusedAndTheFileKept) {
    TempDir dir;
    const std::string before = "[LoadFileHistory]\r\nH0=a.hex\r\n";
    const auto file = dir.Write("h.ini", before);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"LoadFileHistory", "H0", "b.hex\r\n[System]\r\nType=1"},  // a file name that would add a section
        {"LoadFileHistory", "H0", "b.hex\nH1=c.hex"},
        {"LoadFileHistory", "H0", "b.hex\r"},
        {"LoadFileHistory", "H0\nH1", "x"},
        {"System]\n[LoadFileHistory", "H0", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_FALSE(WriteProfileString(file, c.section, c.key, c.value));
        EXPECT_EQ(TempDir::Read(file), before);
    }
    EXPECT_FALSE(WriteProfileString(dir / "new.ini", "S", "k", "a\nb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.ini"));
}

TEST(Profile, WritersToOneFileKeepEachOthersKeys) {
    TempDir dir;
    const auto file = dir / "shared.ini";
    constexpr int kWriters = 4, kKeys = 40;
    std::vector<std::thread> writers;
    std::atomic<int> failed{0};
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int k = 0; k < kKeys; ++k)
                if (!WriteProfileString(file, "W" + std::to_string(w), "K" + std::to_string(k), std::to_string(k)))
                    ++failed;
        });
    }
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(failed, 0);
    const ProfileFile profile(file);
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(profile.ReadKeys("W" + std::to_string(w)).size(), static_cast<std::size_t>(kKeys)) << w;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "shared.ini");  // no temporary file left behind
}

TEST(Profile, ASymbolicLinkIsWrittenThroughAndKeepsTheTargetsMode) {
    TempDir dir;
    const auto target = dir.Write("real/History_1.ini", "[A]\r\nx=1\r\n");
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto link = dir / "History_1.ini";
    std::filesystem::create_symlink("real/History_1.ini", link);
    ASSERT_TRUE(WriteProfileString(link, "A", "y", "2"));
    ASSERT_TRUE(EraseProfileSection(link, "Gone"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempDir::Read(target), "[A]\r\nx=1\r\ny=2\r\n");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

constexpr uid_t kNobody = 65534;  // and its group, nogroup
constexpr gid_t kUsers = 100;     // a second group of nobody's in a test

// A user, or root, in a process of its own: what a body (writes of a file) returned, as its exit code.
bool AsUser(uid_t user, const std::vector<gid_t>& groups, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (user != 0 && (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(groups.front()) != 0 ||
                          ::setuid(user) != 0))
            ::_exit(2);
        ::_exit(body() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        ADD_FAILURE() << "the writer failed: " << status;
        return false;
    }
    return WEXITSTATUS(status) == 1;
}

// A settings file keeps its owner, group and mode when a write replaces it, whoever writes it: root (run
// with sudo) writes a user's file as that user's, set-id bits included, a user keeps a group of theirs
// that is not their first.
// Only where the new file could not be given to the file's owner (a user writing another's file, in a
// folder that lets them rename over it) is the write refused and the file left as it was.
TEST(Profile, AReplacementKeepsTheOwnerGroupAndModeOrIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file that another user owns";
    const struct {
        const char* what;
        uid_t writer;
        std::vector<gid_t> groups;  // the writer's, its first one first
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool written;
    } cases[] = {
        {"root writes a user's file", 0, {0}, kNobody, kNobody, 0640, true},
        {"root writes a user's file open to all", 0, {0}, kNobody, kUsers, 0666, true},
        // Giving a file away clears these bits: the mode has to be set after the owner.
        {"root writes a user's set-user-ID and set-group-ID file", 0, {0}, kNobody, kNobody, 06775, true},
        {"a user writes a file of another of its groups", kNobody, {kNobody, kUsers}, kNobody, kUsers, 0660, true},
        // Writing a file clears them too, unless the writer is root: they are set again after the content.
        {"a user writes its own set-user-ID and set-group-ID file", kNobody, {kNobody}, kNobody, kNobody, 06775, true},
        {"a user writes root's file", kNobody, {kNobody}, 0, 0, 0666, false},
    };
    for (const auto& c : cases) {
        for (const char* name : {"History_1.ini", "linked.ini"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            TempDir dir;
            std::filesystem::permissions(dir.path(), std::filesystem::perms::all);  // anyone may rename here
            const auto file = dir.Write("History_1.ini", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
            ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
            std::filesystem::create_symlink("History_1.ini", dir / "linked.ini");
            ASSERT_EQ(::lchown((dir / "linked.ini").c_str(), c.writer, c.groups.front()), 0);  // the writer's own link
            const auto before = Contents(dir.path());

            const bool written = AsUser(c.writer, c.groups, [&] {
                return WriteProfileString(dir / name, "A", "x", "3") && EraseProfileSection(dir / name, "B");
            });
            EXPECT_EQ(written, c.written);
            if (c.written) {
                EXPECT_EQ(TempDir::Read(file), "[A]\r\nx=3\r\n");
            } else {
                EXPECT_EQ(Contents(dir.path()), before);
            }
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, c.owner);
            EXPECT_EQ(st.st_gid, c.group);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
    }
}

// Run as root, a settings file the write makes belongs to the owner and group of its folder (a user's
// next run, not as root, could not write it otherwise); in root's own folder it stays root's.
TEST(Profile, AFileMadeAsRootIsTheFolderOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files for others";
    for (const uid_t folderOwner : {kNobody, uid_t{0}}) {
        SCOPED_TRACE(folderOwner);
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), folderOwner, folderOwner), 0);
        const auto file = dir / "History_1.ini";
        ASSERT_TRUE(WriteProfileString(file, "SelectDlg", "Manufacturer", "HYNIX"));
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, folderOwner);
        EXPECT_EQ(st.st_gid, folderOwner);
        EXPECT_EQ(TempDir::Read(file), "[SelectDlg]\r\nManufacturer=HYNIX\r\n");
    }
}

// The file renamed under a settings file's name after the walk of the name, and where it is put.
std::filesystem::path renamedIn, renamedAt;

// A file renamed under a settings file's name after the walk checked it is written only when it lends the
// write nothing that the checked file would not: another writer's replacement of it (the same owner, group
// and mode) or, where nothing was, another writer's new file (the folder owner's, as a run as root makes
// it). Any other is refused and left as it came: its owner, group or mode would pass to the settings file.
TEST(Profile, AFileRenamedUnderTheNameAfterTheCheckIsWrittenOnlyWhenItLendsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file that another user owns";
    constexpr uid_t kStranger = 65533;  // a third user
    struct Owned {
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    const struct {
        const char* what;
        std::optional<Owned> checked;  // the file the walk finds; nothing: none there
        Owned renamed;                 // the file renamed under its name after the walk
        bool written;
    } cases[] = {
        {"another writer's replacement", Owned{kNobody, kNobody, 0640}, {kNobody, kNobody, 0640}, true},
        {"the owner's file of another group", Owned{kNobody, kNobody, 0640}, {kNobody, kUsers, 0640}, false},
        {"the owner's set-group-ID file", Owned{kNobody, kNobody, 0640}, {kNobody, kNobody, 02640}, false},
        {"another user's file of that group and mode", Owned{kNobody, kNobody, 0640}, {kStranger, kNobody, 0640}, false},
        {"another writer's new file where nothing was", std::nullopt, {kNobody, kNobody, 0644}, true},
        {"another user's set-user-ID program where nothing was", std::nullopt, {kStranger, kStranger, 04755}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
        const auto file = dir / "History_1.ini";
        if (c.checked) {
            dir.Write("History_1.ini", "[A]\r\nchecked=1\r\n");
            ASSERT_EQ(::chown(file.c_str(), c.checked->owner, c.checked->group), 0);
            ASSERT_EQ(::chmod(file.c_str(), c.checked->mode), 0);
        }
        renamedIn = dir.Write("renamed.ini", "[A]\r\nrenamed=1\r\n");
        renamedAt = file;
        ASSERT_EQ(::chown(renamedIn.c_str(), c.renamed.owner, c.renamed.group), 0);
        ASSERT_EQ(::chmod(renamedIn.c_str(), c.renamed.mode), 0);
        AfterWriteTargetChecked() = [](const std::filesystem::path&) {
            if (::rename(renamedIn.c_str(), renamedAt.c_str()) != 0) ADD_FAILURE() << "the rename failed";
        };
        const bool written = WriteProfileString(file, "A", "x", "3");
        AfterWriteTargetChecked() = nullptr;

        EXPECT_EQ(written, c.written);
        const auto after = Contents(dir.path());
        ASSERT_EQ(after.size(), 1u) << "nothing is left beside it";
        EXPECT_EQ(after.begin()->second, c.written ? "[A]\r\nrenamed=1\r\nx=3\r\n" : "[A]\r\nrenamed=1\r\n");
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.renamed.owner);
        EXPECT_EQ(st.st_gid, c.renamed.group);
        EXPECT_EQ(st.st_mode & 07777, c.renamed.mode);
    }
}

// Writes in a process of their own, so that one that waits on is seen and ended: whether one of them
// reported success; nothing when they were still waiting far beyond the few seconds a write waits for a
// lock, or the process died.
std::optional<bool> WritesInAProcess(const std::function<bool()>& writes) {
    constexpr auto kHangGuard = std::chrono::seconds(60);
    const pid_t writer = ::fork();
    if (writer < 0) return std::nullopt;
    if (writer == 0) ::_exit(writes() ? 1 : 0);
    int status = 0;
    for (const auto end = std::chrono::steady_clock::now() + kHangGuard; ::waitpid(writer, &status, WNOHANG) == 0;) {
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

// A settings file another process keeps locked (an editor, a stuck copy) fails the write after a few
// seconds, leaving the file as it was; reads take no lock. The lock let go, the next write goes through.
TEST(Profile, AFileLockedByAnotherProcessFailsTheWriteInsteadOfWaiting) {
    TempDir dir;
    const auto file = dir.Write("History_1.ini", "[A]\r\nx=1\r\n");
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto before = Contents(dir.path());
    const std::optional<bool> written =
        WritesInAProcess([&] { return WriteProfileString(file, "A", "x", "2") || EraseProfileSection(file, "A"); });
    EXPECT_EQ(written, false) << "nothing: the write waited on for the lock; true: the write went through the lock";
    EXPECT_EQ(Contents(dir.path()), before);
    EXPECT_EQ(ReadProfileString(file, "A", "x", ""), "1");
    ::close(held);
    EXPECT_TRUE(WriteProfileString(file, "A", "x", "2"));
    EXPECT_EQ(TempDir::Read(file), "[A]\r\nx=2\r\n");
}

// Another process keeps replacing the settings file, each new file locked before it is renamed in and
// the old one's lock let go only then: a write that follows every replacement to the file the name now
// holds still waits only its few seconds in all, and fails. The file stays as the other process made it.
TEST(Profile, AFileReplacedOverAndOverUnderItsLockFailsTheWriteInsteadOfWaiting) {
    TempDir dir;
    const auto file = dir.Write("History_1.ini", "[A]\r\nx=0\r\n");
    const auto next = dir / "next.ini";
    int ready[2], stop[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t replacer = ::fork();
    ASSERT_GE(replacer, 0);
    if (replacer == 0) {
        ::close(ready[0]);
        ::close(stop[1]);
        int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (held < 0 || ::flock(held, LOCK_EX) != 0 || ::write(ready[1], "r", 1) != 1) ::_exit(2);
        for (int n = 1;; ++n) {
            pollfd stopped{stop[0], POLLIN, 0};
            if (::poll(&stopped, 1, 0) != 0) ::_exit(0);  // the test closed its end
            const std::string text = "[A]\r\nx=" + std::to_string(n) + "\r\n";
            const int fd = ::open(next.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
                ::flock(fd, LOCK_EX) != 0 || ::rename(next.c_str(), file.c_str()) != 0)
                ::_exit(3);
            ::close(held);
            held = fd;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ::close(ready[1]);
    ::close(stop[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);

    const std::optional<bool> written = WritesInAProcess([&] { return WriteProfileString(file, "A", "x", "writer"); });
    ::close(stop[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(replacer, &status, 0), replacer);
    EXPECT_EQ(written, false) << "nothing: the write waited on; true: the write went through the lock";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the replacer failed: " << status;
    const auto after = Contents(dir.path());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.begin()->first, "History_1.ini");
    EXPECT_GT(std::stoi(ReadProfileString(file, "A", "x", "0")), 1) << "the file was replaced more than once";
}

// The clock a write's wait for a lock is measured by in a test: only the write's own pauses move it on,
// and at each pause the test may act (replace the file) at that moment of the wait.
struct PausedClock {
    static std::chrono::steady_clock::time_point Now() { return now; }
    static void Pause(std::chrono::milliseconds pause) {
        now += pause;
        longest = std::max(longest, pause);
        if (atPause) atPause(now - start);
    }
    static inline const std::chrono::steady_clock::time_point start{};
    static inline std::chrono::steady_clock::time_point now = start;
    static inline std::chrono::milliseconds longest{0};
    static inline std::function<void(std::chrono::steady_clock::duration waited)> atPause;
};

// A write's patience (3 seconds) is one for the whole write: a file replaced just before it is up, by
// another writer that holds the new file's lock too, gives the write no new patience; it fails when the
// first is up. Counted on the write's own clock, never timed.
TEST(Profile, AFileReplacedNearTheDeadlineGivesTheWriteNoMorePatience) {
    constexpr auto kPatience = std::chrono::seconds(3);
    constexpr auto kReplacedAt = kPatience - std::chrono::milliseconds(100);
    constexpr auto kHangGuard = std::chrono::seconds(60);
    TempDir dir;
    const auto file = dir.Write("History_1.ini", "[A]\r\nx=0\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    bool replaced = false;
    PausedClock::now = PausedClock::start;
    PausedClock::atPause = [&](std::chrono::steady_clock::duration waited) {
        if (!replaced && waited >= kReplacedAt) {
            // As another writer replaces it: the file's owner, group and mode, the new file locked before
            // it is renamed in, the old one's lock let go only then.
            const auto next = dir / "next.ini";
            const std::string text = "[A]\r\nx=1\r\n";
            const int fd = ::open(next.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            replaced = fd >= 0 && ::fchmod(fd, 0644) == 0 &&
                       ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::flock(fd, LOCK_EX) == 0 && ::rename(next.c_str(), file.c_str()) == 0;
            ::close(held);
            held = fd;
        }
        if (waited >= kHangGuard && held >= 0) {  // a write that would wait for ever gets the lock instead
            ::close(held);
            held = -1;
        }
    };
    const LockWaitCalls saved = ProfileLockWaitCalls();
    ProfileLockWaitCalls() = {PausedClock::Now, PausedClock::Pause};
    const bool written = WriteProfileString(file, "A", "x", "writer");
    ProfileLockWaitCalls() = saved;
    PausedClock::atPause = nullptr;
    const auto waited = PausedClock::now - PausedClock::start;
    ::close(held);

    ASSERT_TRUE(replaced);
    EXPECT_FALSE(written);
    EXPECT_GE(waited, kPatience) << "the write gave up before its patience was up";
    EXPECT_LE(waited, kPatience + PausedClock::longest) << "the write's patience started again";
    const auto after = Contents(dir.path());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.begin()->second, "[A]\r\nx=1\r\n");
}

// A disk may fail a read part-way: the part read is never taken for the whole file, neither by a read
// (the file reads as missing) nor by a write, which would save the file cut.
TEST(Profile, AReadThatFailsPartWayNeverReplacesTheFile) {
    static int reads = 0;
    const ReadCall failingSecondRead = [](int fd, void* buffer, std::size_t count) -> ssize_t {
        if (++reads == 1) return ::read(fd, buffer, count);
        errno = EIO;
        return -1;
    };
    TempDir dir;
    std::string text = "[A]\r\nx=1\r\n[History]\r\n";
    for (int i = 0; text.size() < 200 * 1024; ++i) text += "H" + std::to_string(i) + "=/data/images/file.bin\r\n";
    text += "[B]\r\ny=2\r\n";
    const auto file = dir.Write("History_1.ini", text);
    const auto before = Contents(dir.path());
    const struct {
        const char* what;
        std::function<bool()> write;
    } cases[] = {
        {"write", [&] { return WriteProfileString(file, "A", "x", "3"); }},
        {"erase", [&] { return EraseProfileSection(file, "History"); }},
    };
    const ReadCall saved = ProfileReadCall();
    ProfileReadCall() = failingSecondRead;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reads = 0;
        EXPECT_FALSE(c.write());
        EXPECT_EQ(Contents(dir.path()), before);
    }
    reads = 0;
    EXPECT_FALSE(ProfileFile(file).Exists());
    ProfileReadCall() = saved;
    EXPECT_EQ(ReadProfileString(file, "B", "y", ""), "2");
}

// A disk may report a failed write only when the new file is flushed or closed: the old file stays
// whole all the same, and nothing is left beside it.
TEST(Profile, AFailedFlushOrCloseLeavesTheOldFile) {
    using Call = int (*)(int);
    const Call failingFlush = [](int) {
        errno = EIO;
        return -1;
    };
    const Call failingClose = [](int fd) {
        ::close(fd);  // a failed close lets go of the descriptor all the same
        errno = EIO;
        return -1;
    };
    const struct {
        const char* what;
        bool flushFails;
    } cases[] = {{"the flush fails", true}, {"the close fails", false}};
    for (const auto& c : cases) {
        for (const bool erase : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (erase ? ", erase" : ", write"));
            TempDir dir;
            const auto file = dir.Write("History_1.ini", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
            const auto before = Contents(dir.path());
            const FinishCalls saved = ReplacementFinishCalls();
            (c.flushFails ? ReplacementFinishCalls().flush : ReplacementFinishCalls().close) =
                c.flushFails ? failingFlush : failingClose;
            const bool written = erase ? EraseProfileSection(file, "B") : WriteProfileString(file, "A", "x", "3");
            ReplacementFinishCalls() = saved;
            EXPECT_FALSE(written);
            EXPECT_EQ(Contents(dir.path()), before);
        }
    }
}

// A writer of the file in a process of its own, stopped after its first bytes: killed there, or kept
// at work until the test lets it finish.
class ChildWriter {
public:
    ChildWriter(const std::filesystem::path& file, bool killed) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(go_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go_[1]);
            auto* out = new ReplacementFile;  // never destroyed: its temporary file stays as a crash leaves it
            const std::string half = "[A]\r\nx=";
            const auto bytes = std::span(reinterpret_cast<const uint8_t*>(half.data()), half.size());
            if (!out->Begin(file) || !out->WriteAt(0, bytes)) ::_exit(3);
            if (killed) ::raise(SIGKILL);
            char c = 0;
            if (::write(ready[1], "r", 1) != 1 || ::read(go_[0], &c, 1) < 0) ::_exit(4);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go_[0]);
        char c = 0;
        if (pid_ > 0 && !killed && ::read(ready[0], &c, 1) != 1) pid_ = -1;
        ::close(ready[0]);
        if (killed && pid_ > 0) ::waitpid(pid_, &status_, 0);
    }
    ~ChildWriter() {
        ::close(go_[1]);  // lets a writer at work finish
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    pid_t Pid() const { return pid_; }
    bool Killed() const { return WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL; }

private:
    pid_t pid_ = -1;
    int go_[2] = {-1, -1};
    int status_ = 0;
};

// The temporary file a writer of History_1.ini in folder makes, by its process id; "" when there is none.
std::string WritersFile(const TempDir& folder, pid_t writer) {
    const std::string stem = ".History_1.ini." + std::to_string(writer) + ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().rfind(stem, 0) == 0) return entry.path().filename().string();
    return std::string();
}

// A writer killed part-way leaves its temporary file beside the settings file; the next write of that
// file clears it. A writer still at work keeps its own, and names that only look alike stay.
TEST(Profile, AKilledWritersTemporaryFileIsClearedAtTheNextWrite) {
    TempDir dir;
    const auto file = dir.Write("History_1.ini", "[A]\r\nx=1\r\n");
    const auto writersFile = [&dir](pid_t writer) { return WritersFile(dir, writer); };
    // In this order: a writer's own start would clear the killed one's file already.
    ChildWriter working(file, false);
    ASSERT_GT(working.Pid(), 0);
    ChildWriter killed(file, true);
    ASSERT_TRUE(killed.Killed());
    const std::string killedFile = writersFile(killed.Pid()), workingFile = writersFile(working.Pid());
    ASSERT_NE(killedFile, "");
    ASSERT_NE(workingFile, "");
    const std::string dead = std::to_string(killed.Pid());
    const std::string lookAlikes[] = {".History_1.ini.x.0", ".History_1.ini." + dead + ".0.bak",
                                      ".Other.ini." + dead + ".0"};
    for (const std::string& name : lookAlikes) dir.Write(name, "kept");

    ASSERT_TRUE(WriteProfileString(file, "A", "x", "2"));
    EXPECT_EQ(TempDir::Read(file), "[A]\r\nx=2\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / killedFile));
    EXPECT_TRUE(std::filesystem::exists(dir / workingFile));
    for (const std::string& name : lookAlikes) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

// A writer's new file has the old file's owner, group and mode from the moment it is made, not from its
// close: while the writer is at work, the new content of a file that others may not read is not theirs to
// open either.
TEST(Profile, AWritersNewFileHasTheOldFilesOwnerAndModeBeforeItIsClosed) {
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"the writer's own file for it alone", ::geteuid(), 0600},
        {"the writer's own file its group may read", ::geteuid(), 0640},
        {"a user's file for that user alone", kNobody, 0600},  // the writer being root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner != ::geteuid() && ::geteuid() != 0) continue;  // only root writes another user's file
        TempDir dir;
        const auto file = dir.Write("History_1.ini", "[A]\r\nx=1\r\n");
        ASSERT_EQ(::chown(file.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        ChildWriter working(file, false);
        ASSERT_GT(working.Pid(), 0);
        const std::string made = WritersFile(dir, working.Pid());
        ASSERT_NE(made, "");
        struct stat st {};
        ASSERT_EQ(::lstat((dir / made).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}
}  // namespace
