#include "platform/profile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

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
        const char* name;  // what the caller writes to
    } cases[] = {
        // A folder where the file should be: nothing can replace it.
        {"a folder", "busy.ini"},
        // Without its owner's write bit the file is read-only, even to a writer that could replace it
        // (root, or anyone allowed to rename in the folder).
        {"a read-only file", "History_1.ini"},
        {"a link to a read-only file", "linked.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::filesystem::create_directories(dir / "busy.ini");
        const auto file = dir.Write("History_1.ini", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
        std::filesystem::permissions(file, readOnly);
        std::filesystem::create_symlink("History_1.ini", dir / "linked.ini");
        const auto before = Contents(dir.path());
        EXPECT_FALSE(WriteProfileString(dir / c.name, "A", "x", "3"));
        EXPECT_FALSE(WriteProfileString(dir / c.name, "C", "z", "3"));
        EXPECT_FALSE(EraseProfileSection(dir / c.name, "B"));
        EXPECT_EQ(Contents(dir.path()), before);
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, readOnly);
    }
    TempDir dir;
    EXPECT_FALSE(WriteProfileString(dir / "no/such/folder.ini", "A", "x", "1"));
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
    // A link to a file not yet made creates the target.
    std::filesystem::create_symlink("real/New.ini", dir / "New.ini");
    ASSERT_TRUE(WriteProfileString(dir / "New.ini", "S", "k", "v"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "New.ini"));
    EXPECT_EQ(TempDir::Read(dir / "real/New.ini"), "[S]\r\nk=v\r\n");
}

TEST(Profile, AReadErrorFailsTheWriteInsteadOfSavingACutFile) {
    TempDir dir;
    // /proc/self/mem is a regular file whose first read fails: it stands for a disk that fails part-way.
    {
        std::ifstream probe("/proc/self/mem", std::ios::binary);
        if (!probe) GTEST_SKIP() << "no /proc/self/mem";
    }
    const auto link = dir / "History_1.ini";
    std::filesystem::create_symlink("/proc/self/mem", link);
    EXPECT_FALSE(WriteProfileString(link, "A", "x", "1"));
    EXPECT_FALSE(EraseProfileSection(link, "A"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(ProfileFile(link).Exists());
}
}  // namespace
