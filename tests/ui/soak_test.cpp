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
        return Resources{mallinfo2().uordblks, Entries("/proc/self/fd"), Entries("/proc/self/task"),
                         Entries(dir / "temp")};
    };
    Press(form->AutoRunPanel);
    ASSERT_TRUE(PumpUntil([&] { return Passes() >= kWarmUp && form->AutoRunWaiting(); }));
    const Resources before = measure();
    ASSERT_TRUE(PumpUntil([&] { return Passes() >= kPasses; }, std::chrono::minutes(5)));
    form->DisarmAutoRun();
    EXPECT_EQ(Passes(), kPasses);
    EXPECT_TRUE(messages.shown.empty());
    form->State.AutoRunActive = 1;  // measured as before: waiting, one watcher running
    insert->ShowWaiting();
    const Resources after = measure();
    form->DisarmAutoRun();
    EXPECT_EQ(after.openFiles, before.openFiles);
    EXPECT_EQ(after.threads, before.threads);
    EXPECT_EQ(after.tempFiles, before.tempFiles);
    // The heap may move by what caches keep; 480 passes that each lost a little would be far more.
    EXPECT_LT(after.heapBytes, before.heapBytes + 256 * 1024) << before.heapBytes << " -> " << after.heapBytes;
}

}  // namespace
