#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "Vorlik/Core/vCWorkerPool.h"

// Runs a job every thread of the pool must take part in: each call waits
// until all have begun, so that afterwards every worker is awake for a
// while. Answers whether they all began within 20 seconds.
inline bool WakeEveryWorker(vCWorkerPool& pool)
{
    i32 count = pool.WorkerCount();
    std::atomic<i32> begun { 0 };
    pool.Run(count, [&](i32, i32) {
        begun.fetch_add(1);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (begun.load() < count && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    });
    return begun.load() == count;
}
