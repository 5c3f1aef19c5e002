#include "Vorlik/Core/vCWorkerPool.h"

#include <pthread.h>

#include <algorithm>
#include <new>
#include <thread>

#include "Vorlik/Core/MemHooks.h"

struct vCWorkerPool::CWorker {
    vCWorkerPool* pool;
    i32 slot;
    u64 seen;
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
    StopWorkers();
    workerCount = std::clamp(count, 0, kMaxWorkers);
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
    {
        std::lock_guard<std::mutex> hold(lock);
        jobFn = fn;
        jobContext = context;
        jobCount = count;
        nextIndex.store(0, std::memory_order_relaxed);
        jobOpen = true;
        ++generation;
    }
    workToDo.notify_all();
    Drain(fn, context, count, 0);
    // Workers that wake from here on find the job closed; the caller waits
    // only for those already in it.
    std::unique_lock<std::mutex> hold(lock);
    jobOpen = false;
    jobDone.wait(hold, [this] { return busy == 0; });
}

void vCWorkerPool::Drain(JobFunc fn, void* context, i32 count, i32 slot)
{
    for (;;) {
        i32 index = nextIndex.fetch_add(1, std::memory_order_relaxed);
        if (index >= count)
            return;
        fn(context, index, slot);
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
    u64 now = 0;
    {
        std::lock_guard<std::mutex> hold(lock);
        now = generation;
    }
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
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        workToDo.notify_all();
        for (i32 i = 0; i < running; ++i)
            pthread_join(workers[i].thread, nullptr);
        running = 0;
        std::lock_guard<std::mutex> hold(lock);
        stopping = false;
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

void vCWorkerPool::WorkerLoop(i32 slot, u64 seen)
{
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        workToDo.wait(hold, [&] { return stopping || generation != seen; });
        if (stopping)
            return;
        seen = generation;
        if (!jobOpen)
            continue;
        ++busy;
        JobFunc fn = jobFn;
        void* context = jobContext;
        i32 count = jobCount;
        hold.unlock();
        Drain(fn, context, count, slot);
        hold.lock();
        if (--busy == 0)
            jobDone.notify_one();
    }
}
