#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Platform/vAudioOutput.h"

class CSound;

// One playing instance of a sound: two sample buffers that the output takes
// in turn, each refilled as soon as it has been taken, so playback never
// waits for the main thread. A voice may change the pitch by semitones
// (linear interpolation on 24.8 fixed-point positions), play a number of
// times or endlessly, and play a sound attached to a stream at its own
// pitch only.
//
// FillBuffer and the vAudioSource calls run on the output's thread with
// the output locked; the player reads done and id under the same lock.
class CSoundVoice : public vCBaseObject, public vAudioSource {
public:
    static constexpr u32 kBufferBytes = 16384;

    u32 done { 0 };
    u32 stopRequested { 0 };
    i32 id { -1 };
    f32 pitchStep { 1.0f };
    // The fraction, 0 to 1, of the playable frames already used.
    f32 position { 0.0f };
    // Plays still to come; -1 endlessly.
    i32 playsLeft { 0 };
    CSound* sound { nullptr };
    u8 buffers[2][kBufferBytes];

    CSoundVoice() = default;
    ~CSoundVoice() override;
    CSoundVoice(const CSoundVoice&) = delete;
    CSoundVoice& operator=(const CSoundVoice&) = delete;

    // Sets the voice up and fills both buffers. Without a way to play (no
    // output, or the samples of an attached sound cannot be read) the voice
    // is done with id -1; the answer is then the failure's code, or 0 when
    // nothing could be allocated.
    eResult Start(CSound* sound_, i32 plays, i32 semitones, vAudioOutput* output);
    // Writes the next samples, at most kBufferBytes; the bytes written.
    u32 FillBuffer(u8* destination);
    // Leaves the output (call with the output locked).
    void Stop();

    // vAudioSource.
    u32 NextBlock(const u8*& bytes) override;
    void BlockTaken() override;
    void Finished() override;

    // Gives out process-wide voice ids from 0 up.
    static i32 TakeNextID();

private:
    // The sound's playable frames, as the refill sees them.
    struct Frames {
        const u8* bytes;
        u32 count;
        u32 bytesPerFrame;
        bool sixteenBit;
        bool stereo;
    };
    bool GetFrames(Frames& frames) const;
    // Copies the attached sound's samples on the main thread, so that the
    // output's thread never touches the stream.
    eResult BufferAttachedSamples();
    void Interpolate(const Frames& frames, u8* destination, f32 start, i32 count) const;

    vAudioOutput* m_output { nullptr };
    u32 m_filled[2] { 0, 0 };
    // The buffer the output takes next.
    u32 m_next { 0 };
    u8* m_attached { nullptr };
    u32 m_attachedBytes { 0 };
    bool m_playsAttached { false };
};
