#pragma once

#include <atomic>
#include <type_traits>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCBaseObject.h"

// A fork-join pool of worker threads. Run(count, fn) calls fn(index, slot)
// once for every index below count, the calling thread (slot 0) and the
// workers (slots 1 and up) taking indices as they come free, and returns
// once every call has returned: whatever the calls wrote is then the
// caller's to read. The workers start on the first job that needs them,
// sleep between jobs, and are woken and joined by the destructor.
//
// One thread gives the pool its jobs; a job never calls Run on its own
// pool. A worker that cannot be started leaves its share to the others.
class vCWorkerPool : public vCBaseObject {
public:
    // The most threads a job may take, the caller included.
    static constexpr i32 kMaxWorkers = 64;
    // How long a worker looks for the next job, once the last has ended,
    // before it sleeps.
    static constexpr i32 kSpinMicroseconds = 50;
    // Indices one job hands out; a longer Run is several jobs in a row.
    static constexpr i32 kMaxJobPart = 0xFFFF;

    // A job's calls, with the context Run was given.
    using JobFunc = void (*)(void* context, i32 index, i32 slot);

    // The default count: the processor's hardware threads, at most 8.
    vCWorkerPool();
    ~vCWorkerPool();
    vCWorkerPool(const vCWorkerPool&) = delete;
    vCWorkerPool& operator=(const vCWorkerPool&) = delete;

    static i32 DefaultWorkerCount();

    // How many threads take part in a job, the caller included (capped at
    // kMaxWorkers); 0 and 1 run every job on the caller. A new count stops
    // the running workers, and the next job that needs them starts the new
    // ones. Never called from inside a job.
    void SetWorkerCount(i32 count);
    i32 WorkerCount() const { return workerCount; }
    // Worker threads running now (the caller not counted).
    i32 RunningWorkers() const { return running; }
    // Running workers not asleep now: those still looking for a job after
    // their last, or busy with one. A job run with RunAwake reaches them
    // without a wake-up; the count may drop as soon as it is read.
    i32 AwakeWorkers() const { return awake.load(std::memory_order_relaxed); }

    template<typename F>
    void Run(i32 count, F&& fn)
    {
        using Fn = std::remove_reference_t<F>;
        RunJob(
            count, [](void* context, i32 index, i32 slot) { (*static_cast<Fn*>(context))(index, slot); },
            const_cast<void*>(static_cast<const void*>(&fn)));
    }

    // Run shared only with the workers awake when it starts: the caller
    // wakes none, so a job too short to be worth a wake-up costs nothing
    // more than the caller alone when all are asleep. With some awake, the
    // first of them to take the job wakes the others for the jobs that
    // follow. A worker that falls asleep before it takes an index leaves
    // its share to the others.
    template<typename F>
    void RunAwake(i32 count, F&& fn)
    {
        using Fn = std::remove_reference_t<F>;
        RunJob(
            count, [](void* context, i32 index, i32 slot) { (*static_cast<Fn*>(context))(index, slot); },
            const_cast<void*>(static_cast<const void*>(&fn)), false);
    }

    void RunJob(i32 count, JobFunc fn, void* context, bool wake = true);

    // Tells the pool the caller has just done on its own a job it would
    // have run with RunAwake had a worker been awake, begun at `start`
    // (NowMicroseconds): such jobs coming closer together than a worker
    // spins wake the running workers for the ones that follow (none is
    // started: a job run with Run starts them).
    void RanAlone(i64 start);
    static i64 NowMicroseconds();

private:
    struct CWorker;

    // Starts the workers the count asks for that are not running; answers
    // how many run.
    i32 StartWorkers();
    void StopWorkers();
    static void* WorkerMain(void* worker);
    void WorkerLoop(i32 slot, u32 seen);
    // Runs one job of at most kMaxJobPart indices from `first` on.
    void RunPart(i32 first, i32 count, JobFunc fn, void* context, bool wake);
    // Takes indices of job `job` until none is left (or a later job has
    // taken the pool), counting each call done when it returns.
    void Drain(u32 job, JobFunc fn, void* context, i32 first, i32 slot);
    // Waits for the generation to leave `seen`, spinning a while first:
    // jobs often come back to back, and a sleeping worker takes tens of
    // microseconds to wake.
    u32 AwaitGeneration(u32 seen);
    // Wakes the sleeping workers without giving them work.
    void Nudge();

    i32 workerCount { 1 };
    // When the last job ended, in steady microseconds.
    i64 lastEnd { -(i64(1) << 40) };
    i32 running { 0 };
    CWorker* workers { nullptr };

    // The job, stored by the caller before it raises the generation. A
    // worker that wakes late may read a later job's fields; it runs
    // nothing unless its claim names the job it woke for, and a job's
    // fields stay until every index of it is done, so a claim that
    // succeeds was made with the right ones.
    std::atomic<JobFunc> jobFn { nullptr };
    std::atomic<void*> jobContext { nullptr };
    std::atomic<i32> jobFirst { 0 };
    // The job's generation in the high half, then its count and its next
    // index in 16 bits each: a claim checks all three at once.
    std::atomic<u64> claim { 0 };
    // Calls of the job that have returned: the caller waits for all of
    // them, never for a worker that took no index.
    std::atomic<i32> done { 0 };
    std::atomic<u32> generation { 0 };
    std::atomic<bool> stopping { false };
    // Running workers not waiting in their sleep (AwakeWorkers).
    std::atomic<i32> awake { 0 };
    // A job run for the awake workers whose first taker wakes the others
    // (0: none).
    std::atomic<u32> lateWake { 0 };
};
