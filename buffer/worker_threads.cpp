/*
 * Runs a fixed number of work calls, each on a thread of its own, while the calling thread wakes
 * each tick to run a callback. It then joins them all and rethrows the first exception any of them
 * caught. One mutex guards a count of threads still running and the kept exception. Each thread
 * lowers the count and signals a condition variable as it ends.
 */
#include "buffer/worker_threads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {
constexpr unsigned kMaxThreads = 8;
constexpr auto kTick = std::chrono::milliseconds(10);
}  // namespace

// hardware_concurrency may report 0, which the clamp lifts to 1.
unsigned WorkerThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads); }

void RunWhileTicking(unsigned count, const std::function<void(unsigned)>& work, const std::function<void()>& tick) {
    std::mutex mutex;
    std::condition_variable ended;
    unsigned running = count;
    std::exception_ptr failure;
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            std::exception_ptr thrown;
            try {
                work(i);
            } catch (...) {
                thrown = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            // Only the first exception is kept; later ones are dropped.
            if (thrown && !failure) failure = thrown;
            --running;
            ended.notify_one();
        });
    }
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            // The predicate catches a notify sent before the wait began; tick runs with the mutex
            // released, so ending threads are not held up by it.
            if (ended.wait_for(lock, kTick, [&] { return running == 0; })) break;
            lock.unlock();
            tick();
            lock.lock();
        }
    }
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}
