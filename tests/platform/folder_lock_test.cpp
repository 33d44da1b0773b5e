#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// What a FolderLock taken on folder in a child process of its own finds, as the child's exit code.
FolderLock::State StateInAnotherProcess(const fs::path& folder, uid_t asUser = 0) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (asUser != 0 && ::setuid(asUser) != 0) ::_exit(100);
        const FolderLock lock(folder);
        ::_exit(static_cast<int>(lock.state()));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 2) {
        ADD_FAILURE() << "the child failed: " << status;
        return FolderLock::State::Unavailable;
    }
    return static_cast<FolderLock::State>(WEXITSTATUS(status));
}

// A child that holds the folder until it is killed; its pid once the lock is held.
pid_t HolderProcess(const fs::path& folder) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        const FolderLock lock(folder);
        const char held = lock.state() == FolderLock::State::Held ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 'n';
    const bool told = child > 0 && ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    if (!told || held != 'y') {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        return -1;
    }
    return child;
}

}  // namespace

// A copy that holds the folder keeps every other process out until it dies, even by SIGKILL; the lock
// file is left as it was, content and all, so the next copy locks the same file.
TEST(FolderLock, OneHolderAtATimeAndAKilledHolderFreesTheFolder) {
    TempDir dir;
    const fs::path file = dir.Write(kFolderLockName, "left by an older copy");
    const pid_t holder = HolderProcess(dir.path());
    ASSERT_GT(holder, 0) << "the first process could not take the folder";

    EXPECT_EQ(StateInAnotherProcess(dir.path()), FolderLock::State::HeldElsewhere);
    {
        const FolderLock second(dir.path());
        EXPECT_EQ(second.state(), FolderLock::State::HeldElsewhere);
        EXPECT_EQ(second.error(), "");
    }
    EXPECT_EQ(StateInAnotherProcess(dir.path()), FolderLock::State::HeldElsewhere) << "a refused try releases nothing";

    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    {
        const FolderLock next(dir.path());
        EXPECT_EQ(next.state(), FolderLock::State::Held);
        EXPECT_EQ(StateInAnotherProcess(dir.path()), FolderLock::State::HeldElsewhere);
    }
    EXPECT_EQ(StateInAnotherProcess(dir.path()), FolderLock::State::Held) << "released when the holder goes";
    EXPECT_EQ(TempDir::Read(file), "left by an older copy");
}

// A program the holder starts (a document viewer for a web link) may outlive it; it must not keep the
// folder from the next copy.
TEST(FolderLock, AProgramTheHolderStartedDoesNotKeepTheFolder) {
    TempDir dir;
    pid_t viewer = -1;
    {
        const FolderLock lock(dir.path());
        ASSERT_EQ(lock.state(), FolderLock::State::Held);
        // The pipe's write end closes when the child has started the other program, not before.
        int started[2];
        ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
        viewer = ::fork();
        ASSERT_GE(viewer, 0);
        if (viewer == 0) {
            ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(started[1]);
        char ignored;
        EXPECT_EQ(::read(started[0], &ignored, 1), 0);
        ::close(started[0]);
    }
    EXPECT_EQ(StateInAnotherProcess(dir.path()), FolderLock::State::Held);
    ::kill(viewer, SIGKILL);
    ::waitpid(viewer, nullptr, 0);
}

// A folder where the lock file cannot be had is reported with the file's name, and nothing is made or
// changed anywhere: not through a link planted under the name, not in a folder that is not writable.
TEST(FolderLock, ALockFileThatCannotBeHadIsReportedAndNothingIsMade) {
    const struct Case {
        const char* what;
        void (*plant)(const TempDir& dir);
        const char* reason;
    } cases[] = {
        {"a link to a file that does not exist",
         [](const TempDir& dir) { fs::create_symlink(dir / "elsewhere/made.lock", dir / kFolderLockName); },
         "a symbolic link stands in its place"},
        {"a link to another file",
         [](const TempDir& dir) {
             dir.Write("elsewhere/settings.ini", "[System]\r\n");
             fs::create_symlink(dir / "elsewhere/settings.ini", dir / kFolderLockName);
         },
         "a symbolic link stands in its place"},
        {"a FIFO", [](const TempDir& dir) { ::mkfifo((dir / kFolderLockName).c_str(), 0600); }, "not a regular file"},
        {"a folder", [](const TempDir& dir) { fs::create_directory(dir / kFolderLockName); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir / "elsewhere");
        c.plant(dir);
        const auto before = fs::symlink_status(dir / kFolderLockName).type();
        const FolderLock lock(dir.path());
        EXPECT_EQ(lock.state(), FolderLock::State::Unavailable);
        EXPECT_EQ(lock.error(), "Cannot lock the file " + (dir / kFolderLockName).string() + " : " + c.reason + " !");
        EXPECT_EQ(fs::symlink_status(dir / kFolderLockName).type(), before);
        EXPECT_FALSE(fs::exists(dir / "elsewhere/made.lock"));
        if (fs::exists(dir / "elsewhere/settings.ini")) {
            EXPECT_EQ(TempDir::Read(dir / "elsewhere/settings.ini"), "[System]\r\n");
        }
    }

    // A folder its user cannot write (root writes anywhere, so the try runs as nobody then).
    TempDir dir;
    const fs::path folder = dir / "readonly";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    constexpr uid_t kNobody = 65534;
    EXPECT_EQ(StateInAnotherProcess(folder, ::geteuid() == 0 ? kNobody : 0), FolderLock::State::Unavailable);
    EXPECT_TRUE(fs::is_empty(folder));
    fs::permissions(folder, fs::perms::owner_all);
    const FolderLock missing(dir / "no such folder");
    EXPECT_EQ(missing.state(), FolderLock::State::Unavailable);
    EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();
}
