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

// A copy that holds the folder keeps every other process out until it dies, even by SIGKILL; nothing is
// made in the folder for it, and a file named like a lock there plays no part.
TEST(FolderLock, OneHolderAtATimeAndAKilledHolderFreesTheFolder) {
    TempDir dir;
    const fs::path file = dir.Write("Tolvaren.lock", "left by another program");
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
        FolderLock next(dir.path());
        EXPECT_EQ(next.state(), FolderLock::State::Held);
        EXPECT_EQ(StateInAnotherProcess(dir.path()), FolderLock::State::HeldElsewhere);
    }
    EXPECT_EQ(StateInAnotherProcess(dir.path()), FolderLock::State::Held) << "released when the holder goes";
    EXPECT_EQ(TempDir::Read(file), "left by another program");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Whatever happens to the folder's entries while a copy holds it (the operator deletes a file that looks
// like a lock, every file is replaced by another), a second copy is still kept out.
TEST(FolderLock, NothingInTheFolderCanLoseTheLock) {
    TempDir dir;
    dir.Write("Tolvaren.lock", "");
    dir.Write("History_1.ini", "[System]\r\n");
    dir.Write("temp/temp0.bin", "image");
    const pid_t holder = HolderProcess(dir.path());
    ASSERT_GT(holder, 0);
    fs::remove(dir / "Tolvaren.lock");
    fs::remove_all(dir / "temp");
    fs::rename(dir / "History_1.ini", dir / "old.ini");
    fs::copy_file(dir / "old.ini", dir / "History_1.ini");
    fs::remove(dir / "old.ini");
    fs::create_symlink("elsewhere", dir / "Tolvaren.lock");
    EXPECT_EQ(StateInAnotherProcess(dir.path()), FolderLock::State::HeldElsewhere);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(StateInAnotherProcess(dir.path()), FolderLock::State::Held) << "nor can it keep the next copy out";
}

// The current folder a copy makes of its folder is the one it holds, even when the name has come to name
// another folder since it was locked: the files it uses there are the ones it owns.
TEST(FolderLock, TheFolderMadeCurrentIsTheOneHeld) {
    TempDir dir;
    const fs::path folder = dir / "app", moved = dir / "moved";
    fs::create_directory(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {  // a process of its own: the test's current folder stays
        FolderLock lock(folder);
        std::error_code ec;
        fs::rename(folder, moved, ec);
        fs::create_directory(folder, ec);
        struct stat current {}, held {};
        const bool same = lock.MakeCurrent() && ::stat(".", &current) == 0 && ::stat(moved.c_str(), &held) == 0 &&
                          current.st_ino == held.st_ino && current.st_dev == held.st_dev;
        ::_exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // A lock not held makes nothing current.
    const pid_t holder = HolderProcess(folder);
    ASSERT_GT(holder, 0);
    FolderLock refused(folder);
    EXPECT_FALSE(refused.MakeCurrent());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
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

// A folder its user may not write is locked all the same (the program then starts as it would there, and
// its writes fail with their own messages); root writes anywhere, so that try runs as nobody. A folder
// that cannot be opened is reported with its name and the reason.
TEST(FolderLock, AReadOnlyFolderIsHeldAndOneThatCannotBeOpenedIsReported) {
    TempDir dir;
    const fs::path readOnly = dir / "readonly";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    constexpr uid_t kNobody = 65534;
    EXPECT_EQ(StateInAnotherProcess(readOnly, ::geteuid() == 0 ? kNobody : 0), FolderLock::State::Held);
    EXPECT_TRUE(fs::is_empty(readOnly));
    fs::permissions(readOnly, fs::perms::owner_all);

    dir.Write("file", "");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"no such folder", "No such file or directory"}, {"file", "Not a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FolderLock lock(dir / c.name);
        EXPECT_EQ(lock.state(), FolderLock::State::Unavailable);
        EXPECT_EQ(lock.error(), "Cannot open the folder " + (dir / c.name).string() + " : " + c.reason + " !");
        EXPECT_FALSE(lock.MakeCurrent());
    }
}
