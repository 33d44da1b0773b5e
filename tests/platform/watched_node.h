#pragma once
// Something that is no regular file under a name the program opens, and whether anything opened it.
// Opening one has effects of its own, looking at its name has none: a FIFO (any user can make one; its
// open lets a writer waiting in its own open go on) and a character device (root only; the numbers of
// /dev/null). The kernel reports every open of the node to a watch on it (inotify), so an open is seen
// even when the code closes the file again at once, and no test has to wait to see that none happened.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

enum class SpecialKind { Fifo, Device };
inline constexpr SpecialKind kSpecialKinds[] = {SpecialKind::Fifo, SpecialKind::Device};

class SpecialFile {
public:
    // Makes the node at file and watches it. A FIFO gets a writer waiting in its open (a child process), so
    // code that would open it and wait for data goes on instead of hanging the test.
    SpecialFile(SpecialKind kind, std::filesystem::path file) : kind_(kind), file_(std::move(file)) {
        if (kind_ == SpecialKind::Fifo) {
            if (::mkfifo(file_.c_str(), 0600) != 0) return;
        } else {
            if (::mknod(file_.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0) return;
            // Where devices may not be opened (a file system mounted nodev) no open could be seen.
            const int probe = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
            if (probe < 0) {
                ::unlink(file_.c_str());
                return;
            }
            ::close(probe);
        }
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ < 0 || ::inotify_add_watch(watch_, file_.c_str(), IN_OPEN) < 0) return;
        if (kind_ == SpecialKind::Fifo) {
            writer_ = ::fork();
            if (writer_ == 0) {
                const int fd = ::open(file_.c_str(), O_WRONLY);
                ::_exit(fd >= 0 ? 0 : 1);
            }
            if (writer_ < 0) return;
        }
        made_ = true;
    }
    ~SpecialFile() {
        if (writer_ > 0) {
            ::kill(writer_, SIGKILL);
            ::waitpid(writer_, nullptr, 0);
        }
        if (watch_ >= 0) ::close(watch_);
    }
    SpecialFile(const SpecialFile&) = delete;
    SpecialFile& operator=(const SpecialFile&) = delete;

    // False where this process cannot make the node (a device without root): the case does not apply.
    bool Made() const { return made_; }
    // Whether anything has opened the node since it was made.
    bool Opened() {
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t n = ::read(watch_, events, sizeof events);
            if (n <= 0) return opened_;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                opened_ = opened_ || (event->mask & IN_OPEN) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    const char* What() const { return kind_ == SpecialKind::Fifo ? "a FIFO" : "a device"; }
    // The reason PosixFile's refusal gives for it.
    std::string Reason() const { return std::string("it is ") + What() + ", not a regular file"; }
    const std::filesystem::path& Path() const { return file_; }

private:
    SpecialKind kind_;
    std::filesystem::path file_;
    int watch_ = -1;
    pid_t writer_ = -1;
    bool made_ = false;
    bool opened_ = false;
};
