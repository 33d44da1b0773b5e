// The whole program started as processes of its own on a staged program folder: one running copy per
// folder. A second copy says so and ends without touching the first one's image or settings, whatever was
// done to the folder's files meanwhile; a copy that was killed leaves the folder to the next and nothing in
// the temp folder, and a run as root leaves the folder to its owner. A read-only folder starts, and a
// settings file another process keeps locked fails its write instead of holding up the start. A copy
// started from another folder works in its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_lock.h"
#include "tests/app/running_copy.h"

namespace fs = std::filesystem;

namespace {

class OneCopyTest : public StagedFolderTest {};

const char* const kAlreadyRunning = "[ERROR] Tolvaren is already running from this folder.";

TEST_F(OneCopyTest, ASecondCopyEndsAndLeavesTheFirstCopysImageAndSettings) {
    const auto first = StartOwner();
    ASSERT_FALSE(HasFailure());
    // The first copy's loaded image, and settings the second copy would write again at its start.
    WriteFile(image, std::string(4096, '\x5A'));
    const auto before = Contents(folder);
    ASSERT_TRUE(before.count("History_1.ini"));

    RunningCopy second(folder);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.ExitCode(), 1) << second.Log();
    EXPECT_NE(second.Log().find(kAlreadyRunning), std::string::npos) << second.Log();
    EXPECT_EQ(Contents(folder), before);
    EXPECT_TRUE(first->Running());
}

TEST_F(OneCopyTest, AKilledCopyLeavesTheFolderToTheNext) {
    StartOwner()->Kill();
    ASSERT_FALSE(HasFailure());
    const auto next = StartOwner();
    EXPECT_EQ(next->Log().find(kAlreadyRunning), std::string::npos) << next->Log();
}

// A copy killed at work, or one that crashes, leaves nothing in the temp folder, however often it
// happens: what the program plays comes with the program, nothing is written there for a later start to
// clear.
TEST_F(OneCopyTest, AKilledCopyLeavesNothingInTheTempFolder) {
    const fs::path settings = folder / "History_1.ini";
    for (const char* start : {"first", "next"}) {
        SCOPED_TRACE(start);
        const auto copy = StartOwner();
        // Up to its main window, which writes the settings once it is made: the sounds are there by then.
        ASSERT_TRUE(copy->RunsUntil([&] { return ReadFile(settings).find("CommonDataSelect") != std::string::npos; }))
            << copy->Log();
        copy->Kill();
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(copy->TempFolder()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>());
        fs::remove(settings);
    }
}

// What Qt, the sound library and a window manager keep for a user (the file browser's history, a cookie,
// a cache) goes to folders of the test run's own: a test finds them in the build folder, and a copy it
// starts in the test's folder. A test run leaves the home folder as it found it.
TEST_F(OneCopyTest, TheTestsAndTheirCopiesKeepTheirDesktopFilesOutOfTheHomeFolder) {
    const auto inside = [](const char* folder, const fs::path& within) {
        const fs::path path = folder ? fs::weakly_canonical(folder) : fs::path();
        const auto [end, at] = std::mismatch(within.begin(), within.end(), path.begin(), path.end());
        return folder && end == within.end();
    };
    const fs::path build = fs::weakly_canonical(fs::path(TOLVAREN_STAGE_DIR).parent_path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        EXPECT_TRUE(inside(std::getenv(name), build)) << name << " of the test: " << (std::getenv(name) ? std::getenv(name) : "unset");

    const auto copy = StartOwner();
    ASSERT_TRUE(copy->Running());
    std::map<std::string, std::string> environment;
    const std::string block = ReadFile("/proc/" + std::to_string(copy->Pid()) + "/environ");
    for (std::size_t at = 0; at < block.size();) {
        const std::size_t end = std::min(block.find('\0', at), block.size());
        const std::string entry = block.substr(at, end - at);
        if (const auto eq = entry.find('='); eq != std::string::npos) environment[entry.substr(0, eq)] = entry.substr(eq + 1);
        at = end + 1;
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const auto it = environment.find(name);
        EXPECT_TRUE(it != environment.end() && inside(it->second.c_str(), fs::weakly_canonical(root)))
            << name << " of the copy: " << (it != environment.end() ? it->second : "unset");
    }
}

// The first copy holds the folder itself: an operator who cannot find its window and deletes what looks
// like a lock (a Tolvaren.lock), or anything else in the folder, or replaces every file there with a copy
// of its own, lets no second copy in. It ends before it touches the first one's image.
TEST_F(OneCopyTest, NothingDeletedOrReplacedInTheFolderLetsASecondCopyIn) {
    WriteFile(folder / "Tolvaren.lock", "");
    const auto first = StartOwner();
    ASSERT_FALSE(HasFailure());
    WriteFile(image, std::string(4096, '\x5A'));  // the first copy's loaded image
    fs::remove(folder / "Tolvaren.lock");
    fs::remove_all(folder / "INI");
    const std::vector<fs::path> entries(fs::directory_iterator(folder), fs::directory_iterator{});
    for (const fs::path& entry : entries) {
        const fs::path moved = root / "moved";
        fs::rename(entry, moved);
        fs::copy(moved, entry, fs::copy_options::recursive);
        fs::remove_all(moved);
    }
    const auto before = Contents(folder);

    RunningCopy second(folder);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.ExitCode(), 1) << second.Log();
    EXPECT_NE(second.Log().find(kAlreadyRunning), std::string::npos) << second.Log();
    EXPECT_EQ(Contents(folder), before);
    EXPECT_EQ(ReadFile(image), std::string(4096, '\x5A'));
    EXPECT_TRUE(first->Running());
}

// With no copy running, a folder the program cannot have is said in a message and left exactly as it was:
// no settings file, no temp files.
TEST_F(OneCopyTest, AFolderItCannotHaveIsLeftAsItWas) {
    const struct Case {
        const char* what;
        bool heldByTest;  // the folder is held by this test instead of another copy
        bool unlisted;    // the folder's user may enter it but not read it
        std::string message;
    } cases[] = {
        {"held by another process", true, false, kAlreadyRunning},
        {"a folder its user cannot read", false, true,
         "[ERROR] Tolvaren cannot run from this folder.\n\nCannot open the folder " + folder.string() +
             " : Permission denied !"},
    };
    WriteFile(image, "an image");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<FolderLock> held;
        if (c.heldByTest) held.emplace(folder);
        const auto before = Contents(folder);
        if (c.unlisted) fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                                                    fs::perms::others_exec);

        RunningCopy refused(folder, c.unlisted ? Unprivileged() : StartAs{});
        ASSERT_TRUE(refused.Started());
        EXPECT_EQ(refused.ExitCode(), 1) << refused.Log();
        EXPECT_NE(refused.Log().find(c.message), std::string::npos) << refused.Log();
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        EXPECT_EQ(Contents(folder), before);
    }
}

// A folder its user may not write starts as it would anywhere: each write that fails says so with its own
// message, the chip restore says there is no chip file, and the copy runs on.
TEST_F(OneCopyTest, AReadOnlyFolderStarts) {
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_directory()) fs::permissions(entry.path(), readOnly);
    fs::permissions(folder, readOnly);
    const auto before = Contents(folder);

    RunningCopy copy(folder, Unprivileged());
    ASSERT_TRUE(copy.Started());
    EXPECT_TRUE(copy.RunsUntil([&] { return copy.Log().find("IFile is not existence !!") != std::string::npos; }))
        << copy.Log();
    EXPECT_NE(copy.Log().find("[ERROR] Can't Write File"), std::string::npos) << copy.Log();
    EXPECT_EQ(Contents(folder), before);
    copy.Kill();
    fs::permissions(folder, fs::perms::owner_all);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all);
}

// Run as root (sudo, to reach the programmer without a device rule) with a mask that keeps every file to
// its owner, in a user's folder: the user's settings file is written and stays theirs, with its mode; what
// the run made there (the temp folder, the restored logo) is the folder owner's; and that user's next run
// starts and writes its settings.
TEST_F(OneCopyTest, ARunAsRootLeavesTheFolderToItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run as root and as another user";
    const fs::path settings = folder / "History_1.ini";
    const std::string noChip = "[SelectDlg]\r\nIcFileName=none\r\n";  // a start writes the default chip
    WriteFile(settings, noChip);
    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove_all(folder / "temp");
    fs::copy_file(fs::path(TOLVAREN_STAGE_DIR) / "Temp0.cue", folder / "Temp0.cue");  // restored as 0.bmp
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(root.c_str(), kNobody, kNobody), 0);
    {
        RunningCopy asRoot(folder, {0, 077});
        ASSERT_TRUE(asRoot.Started());
        // The settings the main window writes when it is made, after the temp folder.
        ASSERT_TRUE(asRoot.RunsUntil([&] { return ReadFile(settings).find("CommonDataSelect") != std::string::npos; }))
            << asRoot.Log();
        EXPECT_EQ(asRoot.Log().find("Can't"), std::string::npos) << asRoot.Log();
    }
    EXPECT_NE(ReadFile(settings).find("Manufacturer=HYNIX"), std::string::npos);
    EXPECT_EQ(fs::status(settings).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::exists(folder / "temp") && fs::exists(folder / "0.bmp"));
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_gid, kNobody);
    }

    WriteFile(settings, noChip);
    const auto next = StartOwner({kNobody});
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(next->Log().find("[ERROR]"), std::string::npos) << next->Log();
    EXPECT_EQ(next->Log().find("Can't"), std::string::npos) << next->Log();
    EXPECT_NE(ReadFile(settings).find("Manufacturer=HYNIX"), std::string::npos);
}

// Another process keeps the settings file locked (or the file is a link to the folder the copy itself
// holds): the start's settings write gives up after a few seconds with its message, and the start goes on.
TEST_F(OneCopyTest, ALockedSettingsFileFailsItsWriteAndTheStartGoesOn) {
    const fs::path settings = folder / "History_1.ini";
    const std::string kept = "[SelectDlg]\r\nIcFileName=none\r\n";  // the start writes the default chip
    const struct {
        const char* what;
        bool link;
    } cases[] = {{"locked by another process", false}, {"a link to the program folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(settings);
        int held = -1;
        if (c.link) {
            fs::create_symlink(".", settings);
        } else {
            WriteFile(settings, kept);
            held = ::open(settings.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }

        const auto copy = StartOwner();
        EXPECT_NE(copy->Log().find("[ERROR] Can't Write File"), std::string::npos) << copy->Log();
        if (!c.link) {
            EXPECT_EQ(ReadFile(settings), kept);
        }
        if (held >= 0) ::close(held);
    }
}

// Started by a path from another folder, as an operator starts the build's copy from the sources
// (build/app/tolvaren): the copy works in its own folder. It restores its splash picture and its logo
// there from their .cue files and shows both (each is removed once shown), and leaves the folder it was
// started from as it was, even one holding .cue files of its own that are no pictures.
TEST_F(OneCopyTest, ACopyStartedFromAnotherFolderShowsThePicturesOfItsOwn) {
    WriteFile(folder / "History_1.ini", "[System]\r\nType=1\r\nSymbol=1\r\n");  // the splash and the logo
    const char* const cues[] = {"Temp0.cue", "Temp1.cue"};
    for (const char* cue : cues) fs::copy_file(fs::path(TOLVAREN_STAGE_DIR) / cue, folder / cue);
    const fs::path elsewhere = root / "elsewhere";
    const struct {
        const char* what;
        bool cues;
    } cases[] = {{"a folder without pictures", false}, {"a folder with .cue files of its own", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(elsewhere);
        fs::create_directory(elsewhere);
        WriteFile(elsewhere / "notes.txt", "the operator's");
        if (c.cues)
            for (const char* cue : cues) WriteFile(elsewhere / cue, std::string(200, 'x'));
        const auto before = Contents(elsewhere);

        const auto copy = StartOwner({.from = elsewhere});
        for (const char* message : {"Can't", "No found", "[ERROR]"})
            EXPECT_EQ(copy->Log().find(message), std::string::npos) << copy->Log();
        EXPECT_FALSE(fs::exists(folder / "0.bmp"));
        EXPECT_FALSE(fs::exists(folder / "1.bmp"));
        EXPECT_EQ(Contents(elsewhere), before);
    }
}

}  // namespace
