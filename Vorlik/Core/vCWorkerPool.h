#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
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

    // A job's calls, with the context Run was given.
    using JobFunc = void (*)(void* context, i32 index, i32 slot);

    // The default count: the processor's hardware threads, at most 8.
    vCWorkerPool();
    ~vCWorkerPool();
    vCWorkerPool(const vCWorkerPool&) = delete;
    vCWorkerPool& operator=(const vCWorkerPool&) = delete;

    static i32 DefaultWorkerCount();

    // How many threads take part in a job, the caller included (capped at
    // kMaxWorkers); 0 and 1 run every job on the caller. Running workers
    // are stopped and the new count starts on the next job. Never called
    // from inside a job.
    void SetWorkerCount(i32 count);
    i32 WorkerCount() const { return workerCount; }
    // Worker threads running now (the caller not counted).
    i32 RunningWorkers() const { return running; }

    template<typename F>
    void Run(i32 count, F&& fn)
    {
        using Fn = std::remove_reference_t<F>;
        RunJob(
            count, [](void* context, i32 index, i32 slot) { (*static_cast<Fn*>(context))(index, slot); },
            const_cast<void*>(static_cast<const void*>(&fn)));
    }

    void RunJob(i32 count, JobFunc fn, void* context);

private:
    struct CWorker;

    // Starts the workers the count asks for that are not running; answers
    // how many run.
    i32 StartWorkers();
    void StopWorkers();
    static void* WorkerMain(void* worker);
    void WorkerLoop(i32 slot, u64 seen);
    // Takes indices of the current job until none is left.
    void Drain(JobFunc fn, void* context, i32 count, i32 slot);

    i32 workerCount { 1 };
    i32 running { 0 };
    CWorker* workers { nullptr };

    std::mutex lock;
    std::condition_variable workToDo;
    std::condition_variable jobDone;
    // Under the lock: the job, whether it still takes helpers, how many
    // workers are in it, and a count that grows with every job.
    JobFunc jobFn { nullptr };
    void* jobContext { nullptr };
    i32 jobCount { 0 };
    bool jobOpen { false };
    i32 busy { 0 };
    u64 generation { 0 };
    bool stopping { false };
    std::atomic<i32> nextIndex { 0 };
};
