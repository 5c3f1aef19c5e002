// The fork-join pool: every index of a job runs once, on the caller and the
// workers, the job returns only when all are done, and the workers start
// late and stop cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Vorlik/Core/vCWorkerPool.h"
#include "support/WakeEveryWorker.h"

namespace {

// Runs a job of `count` indices and answers how often each ran; every call
// checks its slot against the pool's count.
std::vector<i32> RunCounting(vCWorkerPool& pool, i32 count)
{
    std::unique_ptr<std::atomic<i32>[]> runs(new std::atomic<i32>[size_t(std::max(count, 1))]());
    std::atomic<i32> badSlots { 0 };
    pool.Run(count, [&](i32 index, i32 slot) {
        runs[size_t(index)].fetch_add(1);
        if (slot < 0 || slot >= std::max(pool.WorkerCount(), 1))
            badSlots.fetch_add(1);
    });
    EXPECT_EQ(badSlots.load(), 0);
    std::vector<i32> out;
    for (i32 i = 0; i < count; ++i)
        out.push_back(runs[size_t(i)].load());
    return out;
}

} // namespace

TEST(WorkerPool, EveryIndexRunsExactlyOnceWhateverTheCounts)
{
    for (i32 workers : { 0, 1, 2, 3, 8, 13 }) {
        vCWorkerPool pool;
        pool.SetWorkerCount(workers);
        for (i32 count : { 0, 1, 2, 3, 7, 8, 9, 64, 1000, 4097, 65535, 65536, 140001 }) {
            std::vector<i32> runs = RunCounting(pool, count);
            EXPECT_EQ(runs, std::vector<i32>(size_t(count), 1)) << "workers " << workers << " count " << count;
        }
    }
}

// Jobs back to back, each part of a job reading every value the job before
// wrote: a job returns only once all its calls are done, and the next job's
// calls see what they wrote. The caller alone gives the same values.
TEST(WorkerPool, JobsBackToBackSeeTheWholeOfTheJobBefore)
{
    const i32 count = 37;
    auto step = [count](const std::vector<u64>& from, i32 index) {
        u64 sum = 0;
        for (i32 i = 0; i < count; ++i)
            sum = sum * 31 + from[size_t(i)];
        return sum + u64(index);
    };
    std::vector<u64> expected(count, 1), scratch(count, 0);
    for (i32 job = 0; job < 3000; ++job) {
        for (i32 index = 0; index < count; ++index)
            scratch[size_t(index)] = step(expected, index);
        expected.swap(scratch);
    }
    for (i32 workers : { 2, 5, 8 }) {
        vCWorkerPool pool;
        pool.SetWorkerCount(workers);
        std::vector<u64> values(count, 1), next(count, 0);
        for (i32 job = 0; job < 3000; ++job) {
            pool.Run(count, [&](i32 index, i32) { next[size_t(index)] = step(values, index); });
            values.swap(next);
        }
        EXPECT_EQ(values, expected) << "workers " << workers;
    }
}

// A job of one index runs on the calling thread, as does every job of a
// pool of one or no workers; neither starts a worker.
TEST(WorkerPool, SingleCallsAndSingleWorkerPoolsRunOnTheCaller)
{
    for (i32 workers : { 0, 1, 8 }) {
        vCWorkerPool pool;
        pool.SetWorkerCount(workers);
        std::thread::id caller = std::this_thread::get_id();
        i32 elsewhere = 0, calls = 0;
        pool.Run(1, [&](i32, i32 slot) {
            ++calls;
            elsewhere += std::this_thread::get_id() != caller || slot != 0;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(elsewhere, 0);
        EXPECT_EQ(pool.RunningWorkers(), 0) << workers;
        if (workers <= 1) {
            pool.Run(50, [&](i32, i32 slot) { elsewhere += std::this_thread::get_id() != caller || slot != 0; });
            EXPECT_EQ(elsewhere, 0);
            EXPECT_EQ(pool.RunningWorkers(), 0);
        }
    }
}

// The workers start on the first shared job and really take part: the first
// index waits until another thread has run one, which on the caller alone
// would never come.
TEST(WorkerPool, WorkersStartLazilyAndTakePart)
{
    vCWorkerPool pool;
    pool.SetWorkerCount(4);
    EXPECT_EQ(pool.WorkerCount(), 4);
    EXPECT_EQ(pool.RunningWorkers(), 0);
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<i32> others { 0 };
    bool waited = false;
    std::set<i32> slots;
    std::mutex slotLock;
    pool.Run(64, [&](i32, i32 slot) {
        {
            std::lock_guard<std::mutex> hold(slotLock);
            slots.insert(slot);
        }
        if (std::this_thread::get_id() != caller) {
            others.fetch_add(1);
            return;
        }
        if (!waited) {
            // The caller holds on to its first part until a worker has run one.
            waited = true;
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (others.load() == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
    });
    EXPECT_EQ(pool.RunningWorkers(), 3);
    EXPECT_GT(others.load(), 0);
    EXPECT_TRUE(slots.count(0));
    for (i32 slot : slots) {
        EXPECT_GE(slot, 0);
        EXPECT_LT(slot, 4);
    }
    // A new count stops the running workers; the next job starts the new ones.
    pool.SetWorkerCount(2);
    EXPECT_EQ(pool.RunningWorkers(), 0);
    EXPECT_EQ(RunCounting(pool, 100), std::vector<i32>(100, 1));
    EXPECT_EQ(pool.RunningWorkers(), 1);
}

// Pools destroyed idle: never started, right after a job, and after their
// workers have long gone to sleep; many of them, so a worker that missed
// its stop would hang the test or leak a thread.
TEST(WorkerPool, PoolsDestroyedWhileIdleJoinTheirWorkers)
{
    for (i32 round = 0; round < 50; ++round) {
        vCWorkerPool never;
        std::unique_ptr<vCWorkerPool> pool(new vCWorkerPool);
        pool->SetWorkerCount(3 + round % 6);
        std::atomic<i32> total { 0 };
        pool->Run(20, [&](i32, i32) { total.fetch_add(1); });
        EXPECT_EQ(total.load(), 20);
        if (round % 10 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pool.reset();
    }
}

TEST(WorkerPool, DefaultCountIsTheHardwareThreadsUpToEight)
{
    vCWorkerPool pool;
    u32 hardware = std::thread::hardware_concurrency();
    i32 expected = hardware == 0 ? 1 : i32(std::min<u32>(hardware, 8));
    EXPECT_EQ(pool.WorkerCount(), expected);
    EXPECT_EQ(vCWorkerPool::DefaultWorkerCount(), expected);
    pool.SetWorkerCount(1000);
    EXPECT_EQ(pool.WorkerCount(), vCWorkerPool::kMaxWorkers);
    pool.SetWorkerCount(-3);
    EXPECT_EQ(pool.WorkerCount(), 0);
}

namespace {

// Waits for the workers to have gone to sleep after their spin.
bool AllAsleep(vCWorkerPool& pool)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pool.AwakeWorkers() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pool.AwakeWorkers() == 0;
}

} // namespace

// The awake count follows the workers: all of them right after a job they
// all took part in, none once they have slept, and never more than run.
// A job for the awake workers with every one asleep runs on the caller and
// wakes nobody; right after a shared job the workers take part in it; every
// index runs once either way.
TEST(WorkerPool, JobsForTheAwakeWorkersNeverWakeASleepingOne)
{
    vCWorkerPool pool;
    pool.SetWorkerCount(4);
    EXPECT_EQ(pool.AwakeWorkers(), 0);
    ASSERT_TRUE(WakeEveryWorker(pool));
    i32 awake = pool.AwakeWorkers();
    EXPECT_GE(awake, 0);
    EXPECT_LE(awake, 3);
    ASSERT_TRUE(AllAsleep(pool));
    std::thread::id caller = std::this_thread::get_id();
    std::vector<i32> runs(40, 0);
    i32 elsewhere = 0;
    pool.RunAwake(40, [&](i32 index, i32 slot) {
        ++runs[size_t(index)];
        elsewhere += std::this_thread::get_id() != caller || slot != 0;
    });
    EXPECT_EQ(runs, std::vector<i32>(40, 1));
    EXPECT_EQ(elsewhere, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pool.AwakeWorkers(), 0);

    // Right after a job all took part in, the workers are looking for the
    // next: some job among many reaches them. Each caller's call waits a
    // little so that the others have time to claim.
    bool reached = false;
    for (i32 round = 0; round < 200 && !reached; ++round) {
        ASSERT_TRUE(WakeEveryWorker(pool));
        std::unique_ptr<std::atomic<i32>[]> counts(new std::atomic<i32>[64]());
        std::atomic<i32> others { 0 };
        pool.RunAwake(64, [&](i32 index, i32 slot) {
            counts[size_t(index)].fetch_add(1);
            if (slot != 0)
                others.fetch_add(1);
            else
                std::this_thread::sleep_for(std::chrono::microseconds(20));
        });
        for (i32 i = 0; i < 64; ++i)
            ASSERT_EQ(counts[size_t(i)].load(), 1) << "round " << round << " index " << i;
        reached = others.load() > 0;
    }
    EXPECT_TRUE(reached);
    EXPECT_LE(pool.AwakeWorkers(), pool.RunningWorkers());
}

// Jobs for the awake workers coming back to back while all sleep: the
// caller runs them, and the pool wakes the workers for the ones after, so
// that a held-up job does not leave the workers asleep for good. Jobs far
// apart wake nobody.
TEST(WorkerPool, BackToBackJobsWakeTheWorkersForTheNext)
{
    vCWorkerPool pool;
    pool.SetWorkerCount(3);
    ASSERT_TRUE(WakeEveryWorker(pool));
    ASSERT_TRUE(AllAsleep(pool));
    for (i32 i = 0; i < 3; ++i) {
        pool.RunAwake(8, [](i32, i32) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(pool.AwakeWorkers(), 0) << i;
    }
    bool woken = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!woken && std::chrono::steady_clock::now() < until) {
        std::atomic<i32> others { 0 };
        pool.RunAwake(8, [&](i32, i32 slot) { others.fetch_add(slot != 0); });
        woken = pool.AwakeWorkers() > 0 || others.load() > 0;
    }
    EXPECT_TRUE(woken);
    // A renderer that ran a job alone tells the pool the same way.
    ASSERT_TRUE(AllAsleep(pool));
    // Woken, they spin a while and sleep again: a busy machine may keep
    // this thread from seeing them awake once, may keep it from nudging them
    // (the two calls must come closer together than a worker spins) and may
    // take long to run a woken thread at all: each nudge is watched for a
    // good while, and the whole for as long as above.
    woken = false;
    until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!woken && std::chrono::steady_clock::now() < until) {
        pool.RanAlone(vCWorkerPool::NowMicroseconds());
        pool.RanAlone(vCWorkerPool::NowMicroseconds());
        auto look = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!woken && std::chrono::steady_clock::now() < look)
            woken = pool.AwakeWorkers() > 0;
    }
    EXPECT_TRUE(woken);
    EXPECT_EQ(RunCounting(pool, 500), std::vector<i32>(500, 1));

    // Workers never started are not started by such jobs.
    vCWorkerPool idle;
    idle.SetWorkerCount(4);
    for (i32 i = 0; i < 50; ++i)
        idle.RunAwake(8, [](i32, i32 slot) { EXPECT_EQ(slot, 0); });
    EXPECT_EQ(idle.RunningWorkers(), 0);
}
