// A production bench's day in short: 500 chips seated and taken out, each erased, programmed and
// verified by an armed AutoRun. The count must reach 500, and after a warm-up the heap, the open files,
// the threads and the temp files must stay where they were.
#include <gtest/gtest.h>

#include <malloc.h>

#include <filesystem>

#include "tests/ui/autorun_fixture.h"

namespace {

struct Resources {
    std::size_t heapBytes = 0, openFiles = 0, threads = 0, tempFiles = 0;
};

// Qt's own worker pool grows and shrinks by itself (its threads are named so, each with an eventfd):
// those come and go whatever the program does, so they are not counted.
constexpr const char* kQtPoolThread = "Thread (pooled)";

std::size_t OwnThreads() {
    std::size_t n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name != kQtPoolThread;
    }
    return n;
}

std::size_t OpenFiles() {  // files, pipes and sockets; not the event counters of threads
    std::size_t n = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        n += std::filesystem::read_symlink(fd.path(), ignored).string().rfind("anon_inode:", 0) != 0;
    }
    return n;
}

std::size_t Entries(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ignored); it != std::filesystem::directory_iterator();
         it.increment(ignored))
        ++n;
    return n;
}

using SoakTest = AutoRunTest;

TEST_F(SoakTest, FiveHundredChipsSeatedAndTakenOut) {
    constexpr int kPasses = 500, kWarmUp = 20;
    insert->WatchPeriod = std::chrono::milliseconds(1);
    sim->SetRecording(false);
    sim->ScriptSocket({SocketState::Empty, SocketState::Seated}, true);
    auto measure = [&] {
        malloc_trim(0);
        return Resources{mallinfo2().uordblks, OpenFiles(), OwnThreads(), Entries(dir / "temp")};
    };
    // Measured each time between passes with AutoRun disarmed, so no watcher is half-way in or out.
    auto arm = [&] {
        form->State.AutoRunActive = 1;
        insert->ShowWaiting();
    };
    Press(form->AutoRunPanel);
    ASSERT_TRUE(PumpUntil([&] { return Passes() >= kWarmUp && form->AutoRunWaiting(); }));
    form->DisarmAutoRun();
    const Resources before = measure();
    arm();
    ASSERT_TRUE(PumpUntil([&] { return Passes() >= kPasses && form->AutoRunWaiting(); }, std::chrono::minutes(5)));
    form->DisarmAutoRun();
    const Resources after = measure();
    EXPECT_EQ(Passes(), kPasses);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(after.openFiles, before.openFiles);
    EXPECT_EQ(after.threads, before.threads);

    EXPECT_EQ(after.tempFiles, before.tempFiles);
    // The heap may move by what caches keep; 480 passes that each lost a little would be far more.
    EXPECT_LT(after.heapBytes, before.heapBytes + 256 * 1024) << before.heapBytes << " -> " << after.heapBytes;
}

}  // namespace
