#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "Vorlik/Platform/Backends/vAudioOutputSdl.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/SdlDiskAudio.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

// Hands out fixed bytes in blocks of a set size, as a voice hands out its
// buffers.
class BlockSource final : public vAudioSource {
public:
    BlockSource(std::vector<u8> bytes, u32 blockBytes)
        : m_bytes(std::move(bytes))
        , m_blockBytes(blockBytes)
    {
    }

    u32 NextBlock(const u8*& bytes) override
    {
        size_t left = m_bytes.size() - m_offset;
        u32 count = u32(left < m_blockBytes ? left : m_blockBytes);
        bytes = m_bytes.data() + m_offset;
        m_taking = count;
        return count;
    }
    void BlockTaken() override { m_offset += m_taking; }
    void Finished() override { finished = true; }

    std::atomic<bool> finished { false };

private:
    std::vector<u8> m_bytes;
    u32 m_blockBytes;
    size_t m_offset { 0 };
    u32 m_taking { 0 };
};

std::vector<u8> PseudoRandomSamples(size_t bytes, u32 seed)
{
    std::vector<u8> samples(bytes);
    u32 state = seed;
    for (u8& byte : samples) {
        state = state * 1664525u + 1013904223u;
        byte = u8(state >> 24);
    }
    return samples;
}

bool WaitFor(const std::atomic<bool>& flag, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!flag) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<i16> AsSamples(const std::vector<u8>& bytes)
{
    std::vector<i16> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i16(u16(bytes[2 * i]) | (u16(bytes[2 * i + 1]) << 8));
    return samples;
}

// SDL's disk driver writes what the device is given to a file, as fast as
// the callback can run.
class DiskCapture : public ::testing::Test {
protected:
    void TearDown() override { output.Close(); }

    // Plays the sources from one moment and answers the captured bytes.
    std::vector<u8> Play(const vAudioFormat& device, const std::vector<std::pair<BlockSource*, vAudioFormat>>& sources)
    {
        EXPECT_TRUE(output.Open(device));
        EXPECT_FALSE(output.IsSilent());
        {
            vAudioLock lock(output);
            for (const auto& [source, format] : sources)
                EXPECT_TRUE(output.AddSource(source, format));
        }
        for (const auto& entry : sources)
            EXPECT_TRUE(WaitFor(entry.first->finished, 20.0));
        // SDL may hold a buffer of its own between the callback and the
        // driver: let it reach the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        {
            vAudioLock lock(output);
            for (const auto& entry : sources)
                output.RemoveSource(entry.first);
        }
        output.Close();
        // A device writes silence while it waits for its first source.
        std::vector<u8> bytes = ReadFileBytes(capture);
        size_t first = 0;
        while (first < bytes.size() && bytes[first] == 0)
            ++first;
        first -= first % size_t(device.channels * 2);
        return std::vector<u8>(bytes.begin() + long(first), bytes.end());
    }

    TempFolder folder;
    std::string capture { folder.Path("capture.raw") };
    SdlDiskAudio disk { capture };
    vAudioOutputSdl output;
};

vAudioFormat Format(i32 rate, i32 channels, i32 bits)
{
    vAudioFormat format;
    format.rate = rate;
    format.channels = channels;
    format.bits = bits;
    return format;
}

bool AllZero(const std::vector<u8>& bytes, size_t from)
{
    for (size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// sox's RMS amplitude of raw signed 16-bit samples.
double SoxRms(const std::string& path, i32 rate, i32 channels)
{
    std::string answer = RunCommand("sox -t raw -r " + std::to_string(rate) + " -e signed-integer -b 16 -L -c "
        + std::to_string(channels) + " " + Quote(path) + " -n stat 2>&1 | grep 'RMS     amplitude'");
    size_t colon = answer.find(':');
    return colon == std::string::npos ? -1.0 : std::stod(answer.substr(colon + 1));
}

}

TEST_F(DiskCapture, OneSourceInTheDevicesFormatArrivesUnchanged)
{
    const vAudioFormat format = Format(22050, 1, 16);
    std::vector<u8> bytes = PseudoRandomSamples(3 * 16384 + 1234, 3);
    // The capture is cut at its first non-zero byte.
    ASSERT_NE(bytes[0], 0);
    BlockSource source(bytes, 16384);
    std::vector<u8> captured = Play(format, { { &source, format } });
    ASSERT_GE(captured.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), captured.begin()));
    EXPECT_TRUE(AllZero(captured, bytes.size()));
}

TEST_F(DiskCapture, TwoSourcesAreSummedWithSaturation)
{
    const vAudioFormat format = Format(22050, 2, 16);
    std::vector<u8> a = PseudoRandomSamples(40000, 5);
    std::vector<u8> b = PseudoRandomSamples(30000, 9);
    BlockSource first(a, 16384);
    BlockSource second(b, 4096);
    std::vector<u8> captured = Play(format, { { &first, format }, { &second, format } });
    ASSERT_GE(captured.size(), a.size());
    std::vector<i16> left = AsSamples(a);
    std::vector<i16> right = AsSamples(b);
    std::vector<i16> got = AsSamples(captured);
    size_t saturated = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        long sum = long(left[i]) + (i < right.size() ? long(right[i]) : 0);
        long expected = sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum;
        saturated += expected != sum;
        ASSERT_EQ(got[i], expected) << "sample " << i;
    }
    // The random samples clip often enough for the clamp to be tested.
    EXPECT_GT(saturated, 1000u);
}

TEST_F(DiskCapture, ConversionToTheDefaultDeviceKeepsLoudnessAndLength)
{
    ASSERT_TRUE(HaveTool("sox")) << "sox is missing (scripts/deps.txt)";
    std::string wav = folder.Path("tone.wav");
    int status = -1;
    RunCommand("sox -n -r 22050 -b 16 -c 1 " + Quote(wav) + " synth 0.6 sine 440 sine 1250 vol 0.4", &status);
    ASSERT_EQ(status, 0);
    std::vector<u8> file = ReadFileBytes(wav);
    ASSERT_GT(file.size(), 44u);
    std::vector<u8> samples(file.begin() + 44, file.end());
    std::string sourceRaw = WriteFileBytes(folder.Path("tone.raw"), samples) ? folder.Path("tone.raw") : "";
    BlockSource source(samples, 16384);
    std::vector<u8> captured = Play(vAudioFormat(), { { &source, Format(22050, 1, 16) } });
    // What the source became: the captured stream up to its last sound.
    size_t end = captured.size();
    while (end >= 2 && captured[end - 1] == 0 && captured[end - 2] == 0)
        end -= 2;
    end -= end % 4;
    captured.resize(end);
    ASSERT_TRUE(WriteFileBytes(folder.Path("capture-trimmed.raw"), captured));
    double sourceRms = SoxRms(sourceRaw, 22050, 1);
    double capturedRms = SoxRms(folder.Path("capture-trimmed.raw"), 44100, 2);
    ASSERT_GT(sourceRms, 0.0);
    ASSERT_GT(capturedRms, 0.0);
    EXPECT_NEAR(20.0 * std::log10(capturedRms / sourceRms), 0.0, 0.5);
    double sourceSeconds = double(samples.size()) / (2 * 22050);
    double capturedSeconds = double(captured.size()) / (4 * 44100);
    EXPECT_NEAR(capturedSeconds / sourceSeconds, 1.0, 0.01);
}

// Without a sound card, whatever SDL picks fails; the output then plays
// into silence in real time rather than failing.
class SilentFallback : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { output.Close(); }
    ScopedEnvironmentVariable driver { "SDL_AUDIODRIVER" };
    vAudioOutputSdl output;
};

TEST_P(SilentFallback, PlaysOutInRealTime)
{
    driver.Set(GetParam()[0] ? GetParam() : nullptr);
    ASSERT_TRUE(output.Open(vAudioFormat()));
    const vAudioFormat format = Format(22050, 1, 16);
    // 0.3 seconds.
    BlockSource source(PseudoRandomSamples(2 * 6615, 11), 16384);
    auto started = std::chrono::steady_clock::now();
    {
        vAudioLock lock(output);
        ASSERT_TRUE(output.AddSource(&source, format));
    }
    ASSERT_TRUE(WaitFor(source.finished, 10.0));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    {
        vAudioLock lock(output);
        output.RemoveSource(&source);
    }
    if (output.IsSilent()) {
        EXPECT_GT(seconds, 0.2);
    }
    EXPECT_LT(seconds, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SilentFallback, ::testing::Values("alsa", "nosuchdriver", ""));

TEST(AudioOutputSdl, RefusesSourcesItCannotConvertAndWhileClosed)
{
    ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
    vAudioOutputSdl output;
    BlockSource source({ 1, 2, 3, 4 }, 2);
    EXPECT_FALSE(output.AddSource(&source, Format(22050, 1, 16)));
    ASSERT_TRUE(output.Open(Format(22050, 2, 16)));
    EXPECT_TRUE(output.IsSilent());
    vAudioLock lock(output);
    EXPECT_FALSE(output.AddSource(&source, Format(22050, 3, 16)));
    EXPECT_FALSE(output.AddSource(&source, Format(22050, 1, 24)));
    EXPECT_FALSE(output.AddSource(&source, Format(0, 1, 16)));
    EXPECT_TRUE(output.AddSource(&source, Format(22050, 1, 8)));
    output.RemoveSource(&source);
}

namespace {

// Child: "<device folder>|<file>": the standard error stream goes to the
// file, then the output opens with SDL's driver unnamed, as the program
// starts, looking for ALSA's devices in the folder ("" for the system's),
// and plays a tenth of a second. Prints "open" or "closed", and "silent"
// when it played into the fallback.
int PlayTheFirstSound(const char* argument)
{
    std::string text = argument;
    size_t bar = text.find('|');
    std::string devices = text.substr(0, bar);
    int errors = open(text.substr(bar + 1).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors < 0 || dup2(errors, 2) < 0)
        return 3;
    close(errors);
    if (!devices.empty())
        vAudioOutputSdl::SetSoundDeviceFolder(devices.c_str());
    vAudioOutputSdl output;
    if (!output.Open(vAudioFormat())) {
        printf("closed\n");
        return 0;
    }
    BlockSource source(PseudoRandomSamples(2 * 2205, 5), 4096);
    {
        vAudioLock lock(output);
        output.AddSource(&source, vAudioFormat { 22050, 1, 16 });
    }
    bool finished = WaitFor(source.finished, 10.0);
    {
        vAudioLock lock(output);
        output.RemoveSource(&source);
    }
    printf("open%s%s\n", output.IsSilent() ? " silent" : "", finished ? "" : " unfinished");
    output.Close();
    fflush(stdout);
    return 0;
}
ChildRole gFirstSoundRole("first-sound", PlayTheFirstSound);

}

// With no driver named, the first sound says nothing on the standard error
// stream, on this machine's sound devices (with a card or without) and
// where no card is found at all: without a card ALSA is not started, whose
// library prints eight lines about the default device it cannot open.
TEST(AudioOutputSdl, TheFirstSoundSaysNothingWithOrWithoutACard)
{
    TempFolder folder;
    std::string noCard = folder.MakeFolder("snd");
    for (const std::string& devices : { std::string(), noCard }) {
        SCOPED_TRACE(devices.empty() ? "this machine's devices" : "no card");
        std::string errors = folder.Path("errors.txt");
        ChildOutcome outcome = RunChild("first-sound", devices + "|" + errors, { { "SDL_AUDIODRIVER", "" } });
        ASSERT_TRUE(outcome.started);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output.rfind("open", 0), 0u) << outcome.output;
        EXPECT_EQ(outcome.output.find("unfinished"), std::string::npos);
        EXPECT_EQ(ReadFileText(errors), "");
    }
}
