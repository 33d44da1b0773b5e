// The whole program started as processes of its own on a staged program folder: one running copy per
// folder. A second copy says so and ends without touching the first one's image or settings, whatever was
// done to the folder's files meanwhile; a copy that was killed leaves the folder to the next, and a run as
// root leaves it to its owner. A read-only folder starts, and a settings file another process keeps locked
// fails its write instead of holding up the start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace fs = std::filesystem;

namespace {

// How long a copy may take to get somewhere (a sanitizer build starts slowly); only a copy that never
// gets there waits this long.
constexpr auto kPatience = std::chrono::seconds(120);

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Every entry of the folder with what it holds and which file it is (a file rewritten with the same
// bytes is another inode); the program itself by its inode only.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string what = "inode " + std::to_string(st.st_ino) + ": ";
        if (entry.is_symlink()) what += "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.path().filename() != "tolvaren" && entry.is_regular_file()) what += ReadFile(entry.path());
        entries[entry.path().lexically_relative(folder).string()] = what;
    }
    return entries;
}

constexpr uid_t kNobody = 65534;  // and its group, nogroup

// Who a copy runs as: a user without special rights (nobody, when the tests run as root, who writes and
// reads anywhere), and the file mode mask it starts with.
struct StartAs {
    uid_t user = 0;  // 0: the test's own user
    int umask = -1;  // -1: the test's own mask
};

// A user for whom a folder without write bits is read-only: nobody when the tests run as root.
StartAs Unprivileged() { return {::geteuid() == 0 ? kNobody : 0}; }

// The program started on its folder with the simulated programmer, its boxes answered on stderr.
class RunningCopy {
public:
    // Its stdout and stderr go to a file beside the folder.
    explicit RunningCopy(const fs::path& folder, StartAs as = {})
        : log_(folder.parent_path() / ("copy" + std::to_string(++started_) + ".log")) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
            if (as.user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(as.user) != 0 || ::setuid(as.user) != 0))
                ::_exit(125);
            if (as.umask >= 0) ::umask(static_cast<mode_t>(as.umask));
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("TOLVAREN_PROGRAMMER", "sim", 1);
            ::setenv("TOLVAREN_MESSAGES", "stderr", 1);
            const std::string program = (folder / "tolvaren").string();
            ::execl(program.c_str(), "tolvaren", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~RunningCopy() { Kill(); }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running() {
        if (pid_ <= 0 || status_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return !status_;
    }
    // Until done() holds while the copy still runs; false when it ended first or never got there.
    bool RunsUntil(const std::function<bool()>& done) {
        for (const auto end = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < end;) {
            if (!Running()) return false;
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The exit code once the copy has ended by itself; nothing when it was still running or died of a signal.
    std::optional<int> ExitCode() {
        for (const auto end = std::chrono::steady_clock::now() + kPatience; Running();) {
            if (std::chrono::steady_clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!WIFEXITED(*status_)) return std::nullopt;
        return WEXITSTATUS(*status_);
    }
    void Kill() {
        if (pid_ > 0 && Running()) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = status;
        }
    }
    std::string Log() const { return ReadFile(log_); }

private:
    static inline int started_ = 0;
    fs::path log_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class OneCopyTest : public ::testing::Test {
protected:
    // A program folder as the build stages it: the shipped library, the program and an empty temp/.
    void SetUp() override {
        root = fs::temp_directory_path() / ("tolvaren_one_copy_" + std::to_string(::getpid()));
        fs::remove_all(root);
        folder = root / "app";
        fs::create_directories(folder);
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);  // for nobody too
        fs::copy(TOLVAREN_DATA_DIR, folder, fs::copy_options::recursive);
        fs::copy_file(fs::path(TOLVAREN_STAGE_DIR) / "tolvaren", folder / "tolvaren");
        fs::create_directory(folder / "temp");
        image = folder / "temp" / "temp0.bin";
    }
    void TearDown() override { fs::remove_all(root); }

    // Starts a copy and waits until it has had its start-up, up to the chunk files it deletes there.
    std::unique_ptr<RunningCopy> StartOwner(StartAs as = {}) {
        WriteFile(image, "left from an earlier run");
        auto copy = std::make_unique<RunningCopy>(folder, as);
        EXPECT_TRUE(copy->Started() && copy->RunsUntil([&] { return !fs::exists(image); })) << copy->Log();
        return copy;
    }

    fs::path root, folder, image;
};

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

}  // namespace
