// The whole program started as processes of its own on a staged program folder: one running copy per
// folder. A second copy says so and ends without touching the first one's image or settings; a copy that
// was killed leaves the folder to the next.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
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

// The program started on its folder with the simulated programmer, its boxes answered on stderr.
class RunningCopy {
public:
    // Its stdout and stderr go to a file beside the folder.
    explicit RunningCopy(const fs::path& folder)
        : log_(folder.parent_path() / ("copy" + std::to_string(++started_) + ".log")) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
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
        fs::copy(TOLVAREN_DATA_DIR, folder, fs::copy_options::recursive);
        fs::copy_file(fs::path(TOLVAREN_STAGE_DIR) / "tolvaren", folder / "tolvaren");
        fs::create_directory(folder / "temp");
        image = folder / "temp" / "temp0.bin";
    }
    void TearDown() override { fs::remove_all(root); }

    // Starts a copy and waits until it has had its start-up, up to the chunk files it deletes there.
    std::unique_ptr<RunningCopy> StartOwner() {
        WriteFile(image, "left from an earlier run");
        auto copy = std::make_unique<RunningCopy>(folder);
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

// With no copy running, a folder the program cannot have is said in a message and left exactly as it was:
// no settings file, no temp files, nothing created through a link.
TEST_F(OneCopyTest, AFolderItCannotHaveIsLeftAsItWas) {
    const struct Case {
        const char* what;
        bool heldByTest;         // the lock is held by this test instead of another copy
        const char* linkTarget;  // a link planted under the lock file's name, or nullptr
        std::string message;
    } cases[] = {
        {"held by another process", true, nullptr, kAlreadyRunning},
        {"a link in the lock file's place", false, "../elsewhere.lock",
         "[ERROR] Tolvaren cannot run from this folder.\n\nCannot lock the file " +
             (folder / kFolderLockName).string() + " : a symbolic link stands in its place !"},
    };
    WriteFile(image, "an image");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder / kFolderLockName);
        std::optional<FolderLock> held;
        if (c.heldByTest) held.emplace(folder);
        if (c.linkTarget) fs::create_symlink(c.linkTarget, folder / kFolderLockName);
        const auto before = Contents(folder);

        RunningCopy refused(folder);
        ASSERT_TRUE(refused.Started());
        EXPECT_EQ(refused.ExitCode(), 1) << refused.Log();
        EXPECT_NE(refused.Log().find(c.message), std::string::npos) << refused.Log();
        EXPECT_EQ(Contents(folder), before);
        EXPECT_FALSE(fs::exists(root / "elsewhere.lock"));
    }
}

}  // namespace
