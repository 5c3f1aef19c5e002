/*
 * Measures what playing and loading a sound costs, each step set against a plain copy or against
 * the playing time of the audio it produces. The benchmarks share the sound generated by
 * LongSound; MegabyteWav shortens that sound and saves it through a memory stream, so the loading
 * figures involve no disk. A FakeAppServices object is alive wherever a sound, voice or player is
 * made.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Vorlik/App/CSound.h"
#include "Vorlik/App/CSoundPlayer.h"
#include "Vorlik/App/CSoundVoice.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Platform/Backends/vAudioOutputSdl.h"
#include "support/FakeAppServices.h"

// The sound player's hot paths against plain copies of the same bytes:
// a voice's refill of one 16384-byte buffer, the callback mixing eight
// voices, and loading a 1 MB WAV file from memory.

namespace {

constexpr u32 kBuffer = CSoundVoice::kBufferBytes;

// 22000 Hz, 16-bit stereo, long enough that a refill never wraps.
std::unique_ptr<CSound> LongSound()
{
    std::unique_ptr<CSound> sound(new CSound);
    sound->SetFormat(16, 1, 22000, 0);
    sound->SetLengthFrames(22000 * 30);
    u32 state = 1;
    for (i32 i = 0; i < sound->samples.count; ++i) {
        // A linear congruential step in wrapping 32-bit arithmetic from a fixed seed, so every run
        // gets the same samples. Only the top byte is kept, since the low bits of such a generator
        // repeat after short cycles.
        state = state * 1664525u + 1013904223u;
        sound->samples.data[i] = char(state >> 24);
    }
    return sound;
}

void BM_MemcpyBuffer(benchmark::State& state)
{
    FakeAppServices app;
    auto sound = LongSound();
    std::vector<u8> out(kBuffer);
    size_t offset = 0;
    for (auto _ : state) {
        std::memcpy(out.data(), sound->samples.data + offset, kBuffer);
        // The remainder keeps offset + kBuffer inside the samples. With 2,640,000 bytes and a
        // 16384-byte buffer the modulus is 2,623,616: after 160 copies the offset is 2,621,440,
        // and the next step's 2,637,824 wraps to 14,208.
        offset = (offset + kBuffer) % (size_t(sound->samples.count) - kBuffer);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(i64(state.iterations()) * kBuffer);
}
BENCHMARK(BM_MemcpyBuffer);

// A buffer of 16384 bytes at 88000 bytes a second lasts about 186 ms, the figure buffer_ms sets
// beside the refill's own time.
void BM_FillBuffer(benchmark::State& state)
{
    FakeAppServices app;
    auto sound = LongSound();
    std::unique_ptr<CSoundVoice> voice(new CSoundVoice);
    voice->sound = sound.get();
    voice->pitchStep = SemitoneRatio(i32(state.range(0)));
    voice->playsLeft = -1;
    std::vector<u8> out(kBuffer);
    for (auto _ : state) {
        u32 bytes = voice->FillBuffer(out.data());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(i64(state.iterations()) * kBuffer);
    // The buffer's playing time at 22000 Hz, 16-bit stereo.
    state.counters["buffer_ms"] = 1000.0 * kBuffer / (22000.0 * 4);
}
BENCHMARK(BM_FillBuffer)->Arg(0)->Arg(12)->Arg(-12)->Unit(benchmark::kMicrosecond);

// One callback of the default device (44100 Hz stereo) mixing eight voices
// at different pitches; compare its time with the callback's period.
void BM_MixEightVoices(benchmark::State& state)
{
    // SDL chooses its audio driver when audio is initialised, so the variable is set before Open;
    // the dummy driver needs no sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    FakeAppServices app;
    vAudioOutputSdl output;
    if (!output.Open(vAudioFormat())) {
        state.SkipWithError("no audio output");
        return;
    }
    CSoundPlayer player(&output);
    auto sound = LongSound();
    for (i32 i = 0; i < 8; ++i)
        player.PlayWithLoops(sound.get(), -1, i - 4);
    std::vector<u8> out(size_t(output.GetCallbackBytes()));
    double period = double(out.size()) / (4.0 * 44100.0);
    vAudioLock lock(output);
    for (auto _ : state) {
        output.Render(out.data(), int(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["period_us"] = period * 1e6;
    // The sound is declared after the player and so destroyed before it: the voices are disposed
    // of while the sound they play still exists.
    player.DisposeAll();
}
BENCHMARK(BM_MixEightVoices)->Unit(benchmark::kMicrosecond);

std::vector<u8> MegabyteWav()
{
    FakeAppServices app;
    auto sound = LongSound();
    // 262,144 frames of four bytes make 1,048,576 bytes of samples.
    sound->SetLengthFrames(1 << 18);
    vCMemFile stream;
    SaveWav(&stream, sound.get());
    std::vector<u8> bytes(size_t(stream.GetLength()));
    stream.SeekToStart();
    stream.Read(bytes.data(), i32(bytes.size()));
    return bytes;
}

void BM_MemcpyMegabyte(benchmark::State& state)
{
    std::vector<u8> wav = MegabyteWav();
    std::vector<u8> copy(wav.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), wav.data(), wav.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(wav.size()));
}
BENCHMARK(BM_MemcpyMegabyte)->Unit(benchmark::kMicrosecond);

void BM_LoadMegabyteWav(benchmark::State& state)
{
    std::vector<u8> wav = MegabyteWav();
    FakeAppServices app;
    CMemBlock block(i32(wav.size()));
    std::memcpy(block.data, wav.data(), wav.size());
    for (auto _ : state) {
        // Sound and stream are made anew in each iteration, so their construction and destruction
        // count in the time.
        CSound sound;
        vCMemFile stream(&block);
        eResult result = LoadWavFromMemFile(&stream, &sound);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(wav.size()));
}
BENCHMARK(BM_LoadMegabyteWav)->Unit(benchmark::kMicrosecond);

}
