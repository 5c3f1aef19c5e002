// soundgen: writes the interface's five sounds as WAV files into a folder.
//
//   soundgen <folder>
//
// Each sound is 22050 Hz, 16-bit mono, 40 to 250 ms long, peaks at no more
// than -6 dBFS and ends in at least 10 ms of exact silence (the player never
// plays a sound's last two frames). Everything is synthesised here, from
// sines, envelopes and a seeded noise generator, so the files are the same
// on every build.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
// -6 dBFS, with a little room for rounding.
constexpr double kPeak = 0.49;
constexpr double kTailSeconds = 0.015;

using Signal = std::vector<double>;

int Frames(double seconds)
{
    return int(std::lround(seconds * kRate));
}

// A sine sweeping from `from` to `to` Hz, with an attack and an
// exponential decay.
Signal Tone(double seconds, double from, double to, double attack, double decay)
{
    Signal signal(size_t(Frames(seconds)));
    double phase = 0.0;
    for (size_t i = 0; i < signal.size(); ++i) {
        double t = double(i) / kRate;
        double frequency = from + (to - from) * t / seconds;
        phase += 2.0 * kPi * frequency / kRate;
        double envelope = std::min(1.0, t / attack) * std::exp(-t / decay);
        signal[i] = std::sin(phase) * envelope;
    }
    return signal;
}

// Noise through a one-pole low-pass whose corner sweeps, shaped by a swell.
Signal Swish(double seconds, uint32_t seed)
{
    Signal signal(size_t(Frames(seconds)));
    uint32_t state = seed;
    double low = 0.0;
    for (size_t i = 0; i < signal.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        double white = double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
        double t = double(i) / double(signal.size());
        double corner = 400.0 + 3600.0 * t;
        double k = 1.0 - std::exp(-2.0 * kPi * corner / kRate);
        low += k * (white - low);
        signal[i] = low * std::sin(kPi * t);
    }
    return signal;
}

Signal Mix(const Signal& a, const Signal& b, size_t bOffset)
{
    Signal out(std::max(a.size(), b.size() + bOffset), 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        out[i] += a[i];
    for (size_t i = 0; i < b.size(); ++i)
        out[i + bOffset] += b[i];
    return out;
}

// Scaled to the peak, faded out over its last 5 ms, then the silent tail.
std::vector<int16_t> Finish(Signal signal)
{
    double peak = 0.0;
    for (double v : signal)
        peak = std::max(peak, std::fabs(v));
    size_t fade = size_t(Frames(0.005));
    for (size_t i = 0; i < fade && i < signal.size(); ++i)
        signal[signal.size() - 1 - i] *= double(i) / double(fade);
    std::vector<int16_t> samples;
    for (double v : signal)
        samples.push_back(int16_t(std::lround(v / peak * kPeak * 32767.0)));
    samples.resize(samples.size() + size_t(Frames(kTailSeconds)), 0);
    return samples;
}

void Put16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

void PutTag(std::vector<uint8_t>& bytes, const char* tag)
{
    bytes.insert(bytes.end(), tag, tag + 4);
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples)
{
    uint32_t dataSize = uint32_t(samples.size() * 2);
    std::vector<uint8_t> bytes;
    PutTag(bytes, "RIFF");
    Put32(bytes, 36 + dataSize);
    PutTag(bytes, "WAVE");
    PutTag(bytes, "fmt ");
    Put32(bytes, 16);
    Put16(bytes, 1);
    Put16(bytes, 1);
    Put32(bytes, kRate);
    Put32(bytes, kRate * 2);
    Put16(bytes, 2);
    Put16(bytes, 16);
    PutTag(bytes, "data");
    Put32(bytes, dataSize);
    for (int16_t sample : samples)
        Put16(bytes, uint16_t(sample));
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

struct Sound {
    const char* file;
    Signal signal;
};

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    const Sound sounds[] = {
        // A pane button: a short, bright tick.
        { "button.wav", Mix(Tone(0.045, 2400, 1800, 0.001, 0.010), Tone(0.045, 1200, 1150, 0.001, 0.014), 0) },
        // Kept for completeness: a soft low blip.
        { "blip.wav", Tone(0.060, 520, 480, 0.004, 0.020) },
        // A prompt opening: two notes rising a fifth.
        { "open.wav", Mix(Tone(0.110, 660, 660, 0.004, 0.040), Tone(0.120, 990, 990, 0.004, 0.045), size_t(Frames(0.07))) },
        // A prompt closing: the same notes falling.
        { "close.wav", Mix(Tone(0.110, 990, 990, 0.004, 0.040), Tone(0.120, 660, 660, 0.004, 0.045), size_t(Frames(0.07))) },
        // Cleaning the brush: a short watery swish.
        { "clean.wav", Swish(0.200, 90004) },
    };
    for (const Sound& sound : sounds) {
        std::string path = folder + "/" + sound.file;
        if (!WriteWav(path, Finish(sound.signal))) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
