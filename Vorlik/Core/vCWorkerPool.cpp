#include "Vorlik/Core/vCWorkerPool.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "Vorlik/Core/MemHooks.h"

namespace {

// Tells the processor the thread is waiting on memory another writes.
inline void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}

struct vCWorkerPool::CWorker {
    vCWorkerPool* pool;
    i32 slot;
    u32 seen;
    pthread_t thread;
};

vCWorkerPool::vCWorkerPool()
    : workerCount(DefaultWorkerCount())
{
}

vCWorkerPool::~vCWorkerPool()
{
    StopWorkers();
}

i32 vCWorkerPool::DefaultWorkerCount()
{
    u32 hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : i32(std::min<u32>(hardware, 8));
}

void vCWorkerPool::SetWorkerCount(i32 count)
{
    count = std::clamp(count, 0, kMaxWorkers);
    if (count == workerCount)
        return;
    StopWorkers();
    workerCount = count;
}

void vCWorkerPool::RunJob(i32 count, JobFunc fn, void* context, bool wake)
{
    if (count <= 0 || !fn)
        return;
    // A single call, or nobody to share with: the caller does it all,
    // without touching the workers.
    i64 start = NowMicroseconds();
    bool alone = count == 1 || workerCount <= 1;
    if (!alone)
        alone = wake ? StartWorkers() == 0 : running == 0 || AwakeWorkers() == 0;
    if (alone) {
        for (i32 i = 0; i < count; ++i)
            fn(context, i, 0);
        if (!wake && count > 1)
            RanAlone(start);
        else
            lastEnd = NowMicroseconds();
        return;
    }
    for (i32 first = 0; first < count; first += kMaxJobPart)
        RunPart(first, std::min(count - first, kMaxJobPart), fn, context, wake);
    lastEnd = NowMicroseconds();
}

void vCWorkerPool::RanAlone(i64 start)
{
    // Jobs for the awake workers coming closer together than a worker
    // spins, with every worker asleep (one held the job up past their
    // spin, or none ever started): woken now, they stay awake for the
    // jobs that follow.
    if (workerCount > 1 && start - lastEnd < kSpinMicroseconds)
        Nudge();
    lastEnd = NowMicroseconds();
}

i64 vCWorkerPool::NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void vCWorkerPool::Nudge()
{
    // Workers never started stay so: a job that wakes them starts them.
    if (running == 0 || AwakeWorkers() >= running)
        return;
    // An empty job: the workers wake to it, find no index, and look for
    // the next.
    u32 job = generation.load(std::memory_order_relaxed) + 1;
    done.store(0, std::memory_order_relaxed);
    claim.store(u64(job) << 32, std::memory_order_release);
    lateWake.store(0, std::memory_order_relaxed);
    generation.store(job, std::memory_order_release);
    generation.notify_all();
}

void vCWorkerPool::RunPart(i32 first, i32 count, JobFunc fn, void* context, bool wake)
{
    u32 job = generation.load(std::memory_order_relaxed) + 1;
    jobFn.store(fn, std::memory_order_relaxed);
    jobContext.store(context, std::memory_order_relaxed);
    jobFirst.store(first, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    claim.store(u64(job) << 32 | u64(count) << 16, std::memory_order_release);
    // A job for the awake workers while some sleep: the first awake one to
    // take it wakes the rest, off the caller's path, in time for the jobs
    // that follow. With none awake nobody is woken.
    lateWake.store(!wake && AwakeWorkers() < running ? job : 0, std::memory_order_relaxed);
    generation.store(job, std::memory_order_release);
    // Unwoken, a sleeping worker sees this job only if it wakes for a later
    // one, whose generation it then takes: it runs nothing of this one.
    if (wake)
        generation.notify_all();
    Drain(job, fn, context, first, 0);
    for (i32 spins = 0;; ++spins) {
        i32 finished = done.load(std::memory_order_acquire);
        if (finished == count)
            break;
        if (spins < 4096)
            Relax();
        else
            done.wait(finished, std::memory_order_acquire);
    }
}

void vCWorkerPool::Drain(u32 job, JobFunc fn, void* context, i32 first, i32 slot)
{
    u64 seen = claim.load(std::memory_order_acquire);
    for (;;) {
        u32 count = u32(seen >> 16) & 0xFFFF, index = u32(seen) & 0xFFFF;
        if (u32(seen >> 32) != job || index >= count)
            return;
        if (!claim.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        fn(context, first + i32(index), slot);
        if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == i32(count))
            done.notify_one();
        seen = claim.load(std::memory_order_acquire);
    }
}

i32 vCWorkerPool::StartWorkers()
{
    i32 wanted = std::min(workerCount, kMaxWorkers) - 1;
    if (running >= wanted)
        return running;
    if (!workers) {
        workers = static_cast<CWorker*>(MemHookAllocArray(u64(kMaxWorkers), sizeof(CWorker)));
        if (!workers)
            return 0;
    }
    u32 now = generation.load();
    while (running < wanted) {
        CWorker* worker = new (&workers[running]) CWorker { this, running + 1, now, pthread_t {} };
        // A new worker starts awake, looking for its first job.
        awake.fetch_add(1, std::memory_order_relaxed);
        if (pthread_create(&worker->thread, nullptr, WorkerMain, worker) != 0) {
            awake.fetch_sub(1, std::memory_order_relaxed);
            break;
        }
        ++running;
    }
    return running;
}

void vCWorkerPool::StopWorkers()
{
    if (running > 0) {
        stopping.store(true);
        generation.fetch_add(1);
        generation.notify_all();
        for (i32 i = 0; i < running; ++i)
            pthread_join(workers[i].thread, nullptr);
        running = 0;
        awake.store(0, std::memory_order_relaxed);
        stopping.store(false);
    }
    if (workers)
        MemHookFree(workers);
    workers = nullptr;
}

void* vCWorkerPool::WorkerMain(void* worker)
{
    CWorker* w = static_cast<CWorker*>(worker);
    w->pool->WorkerLoop(w->slot, w->seen);
    return nullptr;
}

u32 vCWorkerPool::AwaitGeneration(u32 seen)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
    for (i32 spins = 0;; ++spins) {
        u32 now = generation.load(std::memory_order_acquire);
        if (now != seen)
            return now;
        // The spin counts from this worker's last index, not from the end
        // of the job: spinning on while a long job's last bands finish
        // slowed them (a 300 × 300 dab's render, the workers woken from
        // sleep took 1.6 times as long).
        if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= until)
            break;
        Relax();
    }
    awake.fetch_sub(1, std::memory_order_relaxed);
    generation.wait(seen, std::memory_order_acquire);
    awake.fetch_add(1, std::memory_order_relaxed);
    return generation.load(std::memory_order_acquire);
}

void vCWorkerPool::WorkerLoop(i32 slot, u32 seen)
{
    for (;;) {
        seen = AwaitGeneration(seen);
        if (stopping.load())
            return;
        u32 wakeFor = seen;
        if (lateWake.load(std::memory_order_relaxed) == seen
            && lateWake.compare_exchange_strong(wakeFor, 0, std::memory_order_relaxed))
            generation.notify_all();
        Drain(seen, jobFn.load(std::memory_order_relaxed), jobContext.load(std::memory_order_relaxed),
            jobFirst.load(std::memory_order_relaxed), slot);
    }
}
