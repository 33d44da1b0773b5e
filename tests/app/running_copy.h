#pragma once
// The whole program started as a process of its own on a staged copy of its folder, with the simulated
// programmer and its boxes answered on stderr; and the folder's contents as a test compares them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

namespace fs = std::filesystem;


// How long a copy may take to get somewhere (a sanitizer build starts slowly); only a copy that never
// gets there waits this long.
inline constexpr auto kPatience = std::chrono::seconds(120);

inline std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Every entry of the folder with what it holds and which file it is (a file rewritten with the same
// bytes is another inode); the program itself by its inode only.
inline std::map<std::string, std::string> Contents(const fs::path& folder) {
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

// The names whose entry differs between two listings of a folder (added, removed or changed), for a
// failure that says which files changed without printing them.
inline std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after) {
    std::vector<std::string> names;
    for (const auto& [name, what] : before)
        if (!after.count(name) || after.at(name) != what) names.push_back(name);
    for (const auto& [name, what] : after)
        if (!before.count(name)) names.push_back(name);
    return names;
}

inline constexpr uid_t kNobody = 65534;  // and its group, nogroup

// Who a copy runs as: a user without special rights (nobody, when the tests run as root, who writes and
// reads anywhere), the file mode mask it starts with, and the folder it is started from.
struct StartAs {
    uid_t user = 0;  // 0: the test's own user
    int umask = -1;  // -1: the test's own mask
    // Empty: its own folder. Otherwise the current folder it starts in, the program named by a path from
    // there as an operator types it (build/app/tolvaren from the sources).
    fs::path from = {};
    bool onScreen = false;  // on the X server of $DISPLAY, where a test can click it; else offscreen
};

// A user for whom a folder without write bits is read-only: nobody when the tests run as root.
inline StartAs Unprivileged() { return {::geteuid() == 0 ? kNobody : 0}; }

// A folder of the user's own, made if need be (only that user may enter it, as a session's own folders).
inline fs::path UsersOwnFolder(const fs::path& folder, uid_t user) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (user != ::geteuid() && ::chown(folder.c_str(), user, user) != 0) return {};  // nobody's group: nogroup
    if (::chmod(folder.c_str(), 0700) != 0) return {};
    return folder;
}

// The program started on its folder with the simulated programmer, its boxes answered on stderr.
class RunningCopy {
public:
    // Its stdout and stderr go to a file beside the folder; so do a temp folder (TMPDIR), a runtime folder
    // (XDG_RUNTIME_DIR) and a configuration and a cache folder (XDG_CONFIG_HOME, XDG_CACHE_HOME) of its
    // user's own, as a desktop session gives them: whatever Qt, the sound library or the program puts
    // there goes when the test's folder does, and nothing reaches a home folder.
    explicit RunningCopy(const fs::path& folder, StartAs as = {})
        : log_(folder.parent_path() / ("copy" + std::to_string(++started_) + ".log")) {
        const uid_t user = as.user != 0 ? as.user : ::geteuid();
        const fs::path own = UsersOwnFolder(folder.parent_path() / ("user" + std::to_string(user)), user);
        temp_ = own.empty() ? fs::path() : UsersOwnFolder(own / "tmp", user);
        const fs::path runtime = own.empty() ? fs::path() : UsersOwnFolder(own / "runtime", user);
        const fs::path config = own.empty() ? fs::path() : UsersOwnFolder(own / "config", user);
        const fs::path cache = own.empty() ? fs::path() : UsersOwnFolder(own / "cache", user);
        if (temp_.empty() || runtime.empty() || config.empty() || cache.empty()) return;  // not started
        const fs::path start = as.from.empty() ? folder : as.from;
        const std::string program =
            as.from.empty() ? (folder / "tolvaren").string() : (folder / "tolvaren").lexically_relative(start).string();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
            if (as.user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(as.user) != 0 || ::setuid(as.user) != 0))
                ::_exit(125);
            if (as.umask >= 0) ::umask(static_cast<mode_t>(as.umask));
            if (::chdir(start.c_str()) != 0) ::_exit(126);
            ::setenv("QT_QPA_PLATFORM", as.onScreen ? "xcb" : "offscreen", 1);
            ::setenv("TOLVAREN_PROGRAMMER", "sim", 1);
            ::setenv("TOLVAREN_MESSAGES", "stderr", 1);
            ::setenv("TMPDIR", temp_.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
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
    const fs::path& TempFolder() const { return temp_; }
    pid_t Pid() const { return pid_; }

private:
    static inline int started_ = 0;
    fs::path log_, temp_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A program folder staged in a folder of the test's own, and copies started on it.
class StagedFolderTest : public ::testing::Test {
protected:
    // A program folder as the build stages it: the shipped library, the program and an empty temp/.
    void SetUp() override {
        root = fs::temp_directory_path() / ("tolvaren_staged_" + std::to_string(::getpid()));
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
