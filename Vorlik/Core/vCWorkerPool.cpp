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

void vCWorkerPool::RunJob(i32 count, JobFunc fn, void* context)
{
    if (count <= 0 || !fn)
        return;
    // A single call, or nobody to share with: the caller does it all,
    // without touching the workers.
    if (count == 1 || workerCount <= 1 || StartWorkers() == 0) {
        for (i32 i = 0; i < count; ++i)
            fn(context, i, 0);
        return;
    }
    for (i32 first = 0; first < count; first += kMaxJobPart)
        RunPart(first, std::min(count - first, kMaxJobPart), fn, context);
}

void vCWorkerPool::RunPart(i32 first, i32 count, JobFunc fn, void* context)
{
    u32 job = generation.load(std::memory_order_relaxed) + 1;
    jobFn.store(fn, std::memory_order_relaxed);
    jobContext.store(context, std::memory_order_relaxed);
    jobFirst.store(first, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    claim.store(u64(job) << 32 | u64(count) << 16, std::memory_order_release);
    generation.store(job, std::memory_order_release);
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
        if (pthread_create(&worker->thread, nullptr, WorkerMain, worker) != 0)
            break;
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
        if ((spins & 63) == 63 && std::chrono::steady_clock::now() >= until)
            break;
        Relax();
    }
    generation.wait(seen, std::memory_order_acquire);
    return generation.load(std::memory_order_acquire);
}

void vCWorkerPool::WorkerLoop(i32 slot, u32 seen)
{
    for (;;) {
        seen = AwaitGeneration(seen);
        if (stopping.load())
            return;
        Drain(seen, jobFn.load(std::memory_order_relaxed), jobContext.load(std::memory_order_relaxed),
            jobFirst.load(std::memory_order_relaxed), slot);
    }
}
