/*
 * Times 32-bit values going through the file and memory streams one call at a time, beside stdio
 * and bare kernel writes, and large pieces going into a memory stream beside a std::vector and a
 * ready-sized block. The file benchmarks each use a file of their own in the temporary folder and
 * unlink it after the timed loop; those that read write it before the loop. The one-value
 * benchmarks handle kValues values an iteration, except the kernel one, which writes a tenth as
 * many.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"

namespace {

constexpr int kValues = 1000000;

// An unset or empty TMPDIR falls back to /tmp. The process id keeps two simultaneous runs apart,
// and the name keeps the benchmarks of one run apart.
std::string TempPath(const char* name)
{
    const char* base = getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/velmora-bench-" + std::to_string(getpid()) + "-" + name;
}

vCFRef RefOf(const std::string& path)
{
    vCString text;
    text.SetFromUtf8(path.c_str());
    return vCFRef(text);
}

// The yardstick: the same 4,000,000 bytes through stdio's buffer.
void BM_FwriteLong(benchmark::State& state)
{
    std::string path = TempPath("fwrite");
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "wb");
        for (i32 i = 0; i < kValues; ++i)
            fwrite(&i, sizeof i, 1, file);
        // Closing inside the loop puts the flush of stdio's last partly filled buffer into the
        // measured time.
        fclose(file);
    }
    unlink(path.c_str());
}
BENCHMARK(BM_FwriteLong)->Unit(benchmark::kMillisecond);

// `Direct` calls the file stream's own typed operation; otherwise the call
// goes through the base class, one virtual call a value, as the program's
// readers and writers make it.
template<bool Direct>
void FileWriteLong(benchmark::State& state)
{
    std::string path = TempPath(Direct ? "write" : "write-stream");
    vCFRef ref = RefOf(path);
    for (auto _ : state) {
        vCFile file;
        file.Open(&ref, 2);
        vCStream* stream = &file;
        // Taken through DoNotOptimize, the pointer's value is unknown to the compiler, which can
        // then no longer tell that it points at a vCFile and replace the virtual calls with direct
        // ones.
        benchmark::DoNotOptimize(stream);
        for (i32 i = 0; i < kValues; ++i) {
            // Decided at compile time, so neither form pays for a branch in the loop.
            if constexpr (Direct)
                file.WriteLong(i);
            else
                stream->WriteLong(i);
        }
        file.Close();
    }
    unlink(path.c_str());
}
BENCHMARK(FileWriteLong<true>)->Name("BM_FileWriteLong")->Unit(benchmark::kMillisecond);
BENCHMARK(FileWriteLong<false>)->Name("BM_FileWriteLongThroughStream")->Unit(benchmark::kMillisecond);

void BM_FreadLong(benchmark::State& state)
{
    std::string path = TempPath("fread");
    FILE* out = fopen(path.c_str(), "wb");
    for (i32 i = 0; i < kValues; ++i)
        fwrite(&i, sizeof i, 1, out);
    fclose(out);
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "rb");
        i32 sum = 0;
        i32 value = 0;
        for (i32 i = 0; i < kValues; ++i) {
            // Only a complete value is added; a short read leaves the sum as it was.
            if (fread(&value, sizeof value, 1, file) == 1)
                sum += value;
        }
        fclose(file);
        benchmark::DoNotOptimize(sum);
    }
    unlink(path.c_str());
}
BENCHMARK(BM_FreadLong)->Unit(benchmark::kMillisecond);

template<bool Direct>
void FileReadLong(benchmark::State& state)
{
    std::string path = TempPath(Direct ? "read" : "read-stream");
    vCFRef ref = RefOf(path);
    {
        // The writer has a scope of its own: with no Close call here, its destructor has to finish
        // with the file before the first reader opens it.
        vCFile file;
        file.Open(&ref, 2);
        for (i32 i = 0; i < kValues; ++i)
            file.WriteLong(i);
    }
    for (auto _ : state) {
        vCFile file;
        file.Open(&ref, 1);
        vCStream* stream = &file;
        benchmark::DoNotOptimize(stream);
        i32 sum = 0;
        i32 value = 0;
        for (i32 i = 0; i < kValues; ++i) {
            if constexpr (Direct)
                file.ReadLong(value);
            else
                stream->ReadLong(value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    unlink(path.c_str());
}
BENCHMARK(FileReadLong<true>)->Name("BM_FileReadLong")->Unit(benchmark::kMillisecond);
BENCHMARK(FileReadLong<false>)->Name("BM_FileReadLongThroughStream")->Unit(benchmark::kMillisecond);

void BM_MemWriteLong(benchmark::State& state)
{
    for (auto _ : state) {
        // A new stream for each iteration, so growing from empty to the full 4,000,000 bytes is
        // part of the time.
        vCMemFile stream;
        for (i32 i = 0; i < kValues; ++i)
            stream.WriteLong(i);
        benchmark::DoNotOptimize(stream.block->data);
    }
}
BENCHMARK(BM_MemWriteLong)->Unit(benchmark::kMillisecond);

void BM_MemReadLong(benchmark::State& state)
{
    vCMemFile stream;
    for (i32 i = 0; i < kValues; ++i)
        stream.WriteLong(i);
    for (auto _ : state) {
        // Each pass has to rewind, as the writes before the loop and every earlier pass leave the
        // position at the end.
        stream.SeekToStart();
        i32 sum = 0;
        i32 value = 0;
        for (i32 i = 0; i < kValues; ++i) {
            stream.ReadLong(value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MemReadLong)->Unit(benchmark::kMillisecond);

// A 108 MB record (a full 4000 × 3000 layer's) written into a new memory
// stream in pieces of the given size, args {piece bytes}; beside it, timed
// in the same iteration, the same pieces appended to a std::vector that
// grows as the C++ library grows it (x_vector), and copied into a block
// allocated at the final size at once (x_sized): both write to fresh
// memory, as the stream does.
void BM_MemWritePieces(benchmark::State& state)
{
    constexpr size_t kRecord = 108000000;
    const size_t piece = size_t(state.range(0));
    std::vector<u8> source(piece, 7);
    f64 stream = 0, vector = 0, sized = 0;
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from) { return std::chrono::duration<f64>(Clock::now() - from).count(); };
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            vCMemFile out;
            // The loop runs until at least kRecord bytes are written. Pieces of 16000 fit exactly,
            // 6750 times; pieces of 524288 take 206 rounds and come to 108,003,328 bytes, 3,328
            // over.
            for (size_t done = 0; done < kRecord; done += piece)
                out.Write(source.data(), i32(piece));
            benchmark::DoNotOptimize(out.block->data);
        }
        // Read after the scope has closed, so releasing the memory is counted, as it is for the
        // vector and the plain block.
        f64 taken = seconds(start);
        // With UseManualTime the reported time is this value alone; the two references reach only
        // the counters.
        state.SetIterationTime(taken);
        stream += taken;
        start = Clock::now();
        {
            std::vector<u8> out;
            for (size_t done = 0; done < kRecord; done += piece)
                out.insert(out.end(), source.begin(), source.end());
            benchmark::DoNotOptimize(out.data());
        }
        vector += seconds(start);
        start = Clock::now();
        {
            // One piece of extra room takes the overshoot of the last copy when the piece size
            // does not divide kRecord.
            u8* out = static_cast<u8*>(malloc(kRecord + piece));
            for (size_t done = 0; done < kRecord; done += piece)
                memcpy(out + done, source.data(), piece);
            benchmark::DoNotOptimize(out);
            free(out);
        }
        sized += seconds(start);
    }
    // Ratios of total times: 1.0 means the stream is as fast as the reference, and 0.3 s against
    // 0.2 s gives 1.5.
    state.counters["x_vector"] = vector > 0 ? stream / vector : 0.0;
    state.counters["x_sized"] = sized > 0 ? stream / sized : 0.0;
}
BENCHMARK(BM_MemWritePieces)->Arg(16000)->Arg(524288)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

// What one kernel write per value costs, for comparison (100,000 values).
void BM_KernelWritePerValue100k(benchmark::State& state)
{
    std::string path = TempPath("syscall");
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "wb");
        // Writing to the descriptor goes past stdio's buffer, so every value is a system call and
        // fclose has nothing to flush.
        int fd = fileno(file);
        for (i32 i = 0; i < kValues / 10; ++i) {
            // A failed write returns -1, which turns into a huge unsigned number in this
            // comparison, so errors and short writes both end the loop.
            if (write(fd, &i, sizeof i) != sizeof i)
                break;
        }
        fclose(file);
    }
    unlink(path.c_str());
}
BENCHMARK(BM_KernelWritePerValue100k)->Unit(benchmark::kMillisecond);

}
