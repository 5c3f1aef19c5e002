#include "Vorlik/Platform/Backends/vAudioOutputSdl.h"

#include <glib.h>

#include <array>
#include <cstring>

#include "Vorlik/Core/MemHooks.h"

namespace {

constexpr int kDeviceFrames = 1024;
constexpr size_t kSilenceBytes = 4096;

constexpr std::array<u8, kSilenceBytes> Silence(u8 value)
{
    std::array<u8, kSilenceBytes> bytes {};
    for (u8& byte : bytes)
        byte = value;
    return bytes;
}

constexpr std::array<u8, kSilenceBytes> kSilence16 = Silence(0);
constexpr std::array<u8, kSilenceBytes> kSilence8 = Silence(128);

SDL_AudioFormat SdlFormat(i32 bits)
{
    return bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
}

i16 SaturatedSum(i32 a, i32 b)
{
    i32 sum = a + b;
    if (sum > INT16_MAX)
        return INT16_MAX;
    if (sum < INT16_MIN)
        return INT16_MIN;
    return i16(sum);
}

}

vAudioOutputSdl::~vAudioOutputSdl()
{
    Close();
}

bool vAudioOutputSdl::Open(const vAudioFormat& format)
{
    if (m_device)
        return true;
    vAudioFormat wanted = format;
    wanted.bits = 16;
    // A device closed while nothing played opens again on the driver that
    // served it before.
    if (m_subsystem || m_direct) {
        if (OpenDevice(wanted))
            return true;
        m_silent = false;
        ShutAudio();
    }
    bool opened = SdlMayChooseDriver() ? OpenWithDriver(nullptr, wanted) : OpenWithQuietDriver(wanted);
    // A machine without a sound card then gets silence.
    if (!opened && !OpenWithDriver("dummy", wanted))
        return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    m_silent = driver && SDL_strcmp(driver, "dummy") == 0;
    return true;
}

// Without a sound card SDL would still start ALSA, whose library prints
// its failure to open the default device on the standard error stream,
// eight lines at the first sound. The other drivers are tried in SDL's
// order instead; a sound server, if one runs, is reached through its own.
bool vAudioOutputSdl::OpenWithQuietDriver(const vAudioFormat& format)
{
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        if (IsQuietDriver(driver) && OpenWithDriver(driver, format))
            return true;
    }
    return false;
}

bool vAudioOutputSdl::SdlMayChooseDriver()
{
    const char* named = SDL_getenv("SDL_AUDIODRIVER");
    return (named && named[0]) || HasSoundCard();
}

// ALSA plays on a card through a playback node of /dev/snd.
bool vAudioOutputSdl::HasSoundCard()
{
    GDir* folder = g_dir_open(s_soundDeviceFolder, 0, nullptr);
    if (!folder)
        return false;
    bool found = false;
    while (const char* name = g_dir_read_name(folder)) {
        size_t length = strlen(name);
        if (g_str_has_prefix(name, "pcmC") && length > 5 && name[length - 1] == 'p') {
            found = true;
            break;
        }
    }
    g_dir_close(folder);
    return found;
}

// Not ALSA, nor sndio (which reaches the card through ALSA on Linux), nor
// the drivers SDL starts only when they are named: "disk" writes a file,
// "dummy" is the fallback.
bool vAudioOutputSdl::IsQuietDriver(const char* driver)
{
    if (!driver)
        return false;
    for (const char* loud : { "alsa", "sndio", "disk", "dummy" }) {
        if (SDL_strcmp(driver, loud) == 0)
            return false;
    }
    return true;
}

// A null driver is SDL's own choice, through its audio subsystem: the
// driver its SDL_AUDIODRIVER names, else the first driver that starts.
bool vAudioOutputSdl::OpenWithDriver(const char* driver, const vAudioFormat& format)
{
    if ((driver ? SDL_AudioInit(driver) : SDL_InitSubSystem(SDL_INIT_AUDIO)) != 0)
        return false;
    (driver ? m_direct : m_subsystem) = true;
    if (OpenDevice(format))
        return true;
    ShutAudio();
    return false;
}

bool vAudioOutputSdl::OpenDevice(const vAudioFormat& format)
{
    if (format.rate <= 0 || (format.channels != 1 && format.channels != 2))
        return false;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = format.rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(format.channels);
    want.samples = kDeviceFrames;
    want.callback = OnCallback;
    want.userdata = this;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to the hardware behind the device,
    // so the callback always mixes in the format asked for.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
        return false;
    int samples = int(have.size / sizeof(i16));
    m_scratch = static_cast<i16*>(MemHookAllocArray(u64(samples), sizeof(i16)));
    if (!m_scratch) {
        SDL_CloseAudioDevice(device);
        return false;
    }
    m_scratchSamples = samples;
    m_format = format;
    m_device = device;
    m_started = false;
    return true;
}

void vAudioOutputSdl::ShutAudio()
{
    if (m_subsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else if (m_direct)
        SDL_AudioQuit();
    m_subsystem = false;
    m_direct = false;
}

// Joins the device's thread.
void vAudioOutputSdl::CloseDevice()
{
    if (m_device)
        SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_started = false;
    if (m_scratch)
        MemHookFree(m_scratch);
    m_scratch = nullptr;
    m_scratchSamples = 0;
}

void vAudioOutputSdl::Close()
{
    CloseDevice();
    for (Channel& channel : m_channels)
        SDL_FreeAudioStream(channel.stream);
    m_channels.RemoveAll();
    m_silent = false;
    ShutAudio();
}

// Sources are added on the main thread only, as this runs: none can come
// between the look and the closing.
void vAudioOutputSdl::Rest()
{
    if (!m_device)
        return;
    i32 playing = 0;
    {
        vAudioLock lock(*this);
        playing = m_channels.count;
    }
    if (playing == 0)
        CloseDevice();
}

void vAudioOutputSdl::Lock()
{
    if (m_device)
        SDL_LockAudioDevice(m_device);
}

void vAudioOutputSdl::Unlock()
{
    if (m_device)
        SDL_UnlockAudioDevice(m_device);
}

bool vAudioOutputSdl::AddSource(vAudioSource* source, const vAudioFormat& format)
{
    if (!m_device || !source || (format.channels != 1 && format.channels != 2) || format.rate <= 0
        || (format.bits != 8 && format.bits != 16))
        return false;
    Channel channel;
    channel.source = source;
    channel.bits = format.bits;
    channel.bytesPerFrame = format.bits / 8 * format.channels;
    channel.stream = SDL_NewAudioStream(SdlFormat(format.bits), Uint8(format.channels), format.rate, AUDIO_S16SYS,
        Uint8(m_format.channels), m_format.rate);
    if (!channel.stream)
        return false;
    if (m_channels.Add(channel) != eSuccess) {
        SDL_FreeAudioStream(channel.stream);
        return false;
    }
    if (!m_started) {
        SDL_PauseAudioDevice(m_device, 0);
        m_started = true;
    }
    return true;
}

void vAudioOutputSdl::RemoveSource(vAudioSource* source)
{
    for (i32 i = m_channels.count - 1; i >= 0; --i) {
        if (m_channels[i].source != source)
            continue;
        SDL_FreeAudioStream(m_channels[i].stream);
        m_channels.RemoveAt(i, 1);
    }
}

void vAudioOutputSdl::OnCallback(void* self, Uint8* out, int bytes)
{
    // SDL calls with the device locked.
    static_cast<vAudioOutputSdl*>(self)->Render(out, bytes);
}

void vAudioOutputSdl::Render(u8* out, int bytes)
{
    Mix(reinterpret_cast<i16*>(out), bytes / int(sizeof(i16)));
}

void vAudioOutputSdl::Mix(i16* out, int samples)
{
    std::memset(out, 0, size_t(samples) * sizeof(i16));
    for (Channel& channel : m_channels)
        MixChannel(channel, out, samples);
}

void vAudioOutputSdl::End(Channel& channel)
{
    // A resampling stream holds back the newest input for its filter, and
    // its flush lets that go only when input is still staged: silence after
    // the last block pushes the real samples through.
    SDL_AudioStreamPut(channel.stream, channel.bits == 16 ? kSilence16.data() : kSilence8.data(), int(kSilenceBytes)
        / (channel.bytesPerFrame) * channel.bytesPerFrame);
    SDL_AudioStreamFlush(channel.stream);
    channel.ended = true;
}

void vAudioOutputSdl::Feed(Channel& channel, int wanted)
{
    while (!channel.ended && SDL_AudioStreamAvailable(channel.stream) < wanted) {
        const u8* block = nullptr;
        u32 bytes = channel.source->NextBlock(block);
        if (bytes == 0 || !block) {
            End(channel);
            break;
        }
        int put = SDL_AudioStreamPut(channel.stream, block, int(bytes));
        channel.source->BlockTaken();
        if (put != 0)
            End(channel);
    }
}

void vAudioOutputSdl::MixChannel(Channel& channel, i16* out, int samples)
{
    if (channel.finished)
        return;
    // The source's last samples went out in the previous callback, so the
    // device has them now.
    if (channel.drained) {
        channel.finished = true;
        channel.source->Finished();
        return;
    }
    int count = samples < m_scratchSamples ? samples : m_scratchSamples;
    int wanted = count * int(sizeof(i16));
    Feed(channel, wanted);
    int got = SDL_AudioStreamGet(channel.stream, m_scratch, wanted);
    int mixed = got > 0 ? got / int(sizeof(i16)) : 0;
    for (int i = 0; i < mixed; ++i)
        out[i] = SaturatedSum(out[i], m_scratch[i]);
    if (channel.ended && SDL_AudioStreamAvailable(channel.stream) == 0)
        channel.drained = true;
}
