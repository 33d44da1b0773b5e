#pragma once
// Work spread over the cores while the window thread keeps the bar moving and the program painted.
#include <functional>

// The threads a long pass may use: every core, at most 8.
unsigned WorkerThreads();

// Runs work(0) .. work(count - 1) on threads of their own and, meanwhile, tick() on the calling thread
// about every 10 ms; returns when all have ended. An exception a work throws is thrown here afterwards.
void RunWhileTicking(unsigned count, const std::function<void(unsigned)>& work, const std::function<void()>& tick);
