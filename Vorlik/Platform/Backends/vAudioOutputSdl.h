#pragma once

#include <SDL.h>

#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Platform/vAudioOutput.h"

// The audio output on SDL2. One device for the process, opened in signed
// 16-bit samples; SDL converts to what the hardware takes. Each source has
// its own SDL_AudioStream that converts its blocks to the device's format,
// and the callback sums the streams with saturation.
//
// SDL chooses the driver when its SDL_AUDIODRIVER names one or the machine
// has a sound card; without a card the output tries SDL's other drivers
// itself, leaving out those that go through ALSA, whose library prints its
// failures. When no driver opens a device, the output re-initialises SDL's
// audio with the "dummy" driver, which consumes samples in real time and
// plays nothing.
//
// SDL runs a device's callback on a thread of its own for as long as the
// device is open, paused or not: once nothing plays (Rest) the device is
// closed and the driver kept, and the next sound opens it again.
class vAudioOutputSdl final : public vAudioOutput {
public:
    vAudioOutputSdl() = default;
    ~vAudioOutputSdl() override;
    vAudioOutputSdl(const vAudioOutputSdl&) = delete;
    vAudioOutputSdl& operator=(const vAudioOutputSdl&) = delete;

    bool Open(const vAudioFormat& format) override;
    void Close() override;
    void Rest() override;
    bool IsOpen() const override { return m_device != 0; }
    vAudioFormat GetFormat() const override { return m_format; }
    bool IsSilent() const override { return m_silent; }
    void Lock() override;
    void Unlock() override;
    bool AddSource(vAudioSource* source, const vAudioFormat& format) override;
    void RemoveSource(vAudioSource* source) override;

    // What the callback does: fills `bytes` of the device's output from the
    // sources. The caller holds the lock. Public so that its cost can be
    // measured against the callback's period.
    void Render(u8* out, int bytes);
    // Bytes the device asks for in one callback.
    int GetCallbackBytes() const { return m_scratchSamples * int(sizeof(i16)); }
    // Where ALSA's device nodes are looked for: /dev/snd, unless a test
    // points elsewhere.
    static void SetSoundDeviceFolder(const char* folder) { s_soundDeviceFolder = folder; }

private:
    struct Channel {
        vAudioSource* source { nullptr };
        SDL_AudioStream* stream { nullptr };
        i32 bits { 16 };
        i32 bytesPerFrame { 2 };
        bool ended { false };
        bool drained { false };
        bool finished { false };
    };

    static bool SdlMayChooseDriver();
    static bool HasSoundCard();
    static bool IsQuietDriver(const char* driver);
    bool OpenWithQuietDriver(const vAudioFormat& format);
    bool OpenWithDriver(const char* driver, const vAudioFormat& format);
    bool OpenDevice(const vAudioFormat& format);
    void ShutAudio();
    void CloseDevice();
    static void OnCallback(void* self, Uint8* out, int bytes);
    void Mix(i16* out, int samples);
    // Fills `wanted` bytes of the channel's stream, or all it has left.
    void Feed(Channel& channel, int wanted);
    void End(Channel& channel);
    void MixChannel(Channel& channel, i16* out, int samples);

    static inline const char* s_soundDeviceFolder = "/dev/snd";

    SDL_AudioDeviceID m_device { 0 };
    vAudioFormat m_format;
    bool m_silent { false };
    // How SDL's audio was brought up: through the subsystem, or directly
    // with a named driver.
    bool m_subsystem { false };
    bool m_direct { false };
    bool m_started { false };
    vCArray<Channel> m_channels;
    // One callback's worth of one channel, converted; sized at open.
    i16* m_scratch { nullptr };
    int m_scratchSamples { 0 };
};
