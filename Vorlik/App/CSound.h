#pragma once

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCResourceObject.h"

class vCStream;
class vCMemFile;
class vCResourceDirectory;

constexpr vResourceType kSoundResourceType = MakeOSType('a', 'u', 'd', 'i');

// Uncompressed PCM samples, 8-bit unsigned (128 is silence) or 16-bit
// signed in the host's little-endian order, mono or stereo with the left
// channel first. The samples are held in memory, or the sound stays
// attached to a stream that it does not own and is played from there.
//
// Every operation that changes the samples or their format first stops the
// sound's voices in the application's player, so a voice never reads
// samples that are being changed or freed.
class CSound : public vCResourceObject {
public:
    CMemBlockT<char> samples;
    u32 sixteenBit { 0 };
    u32 stereo { 0 };
    u32 sampleRate { 22000 };
    u32 bytesPerFrame { 1 };
    // Not owned; set while the sound is attached for playback.
    vCStream* stream { nullptr };
    u64 dataOffset { 0 };
    u32 dataLength { 0 };

    CSound();
    ~CSound() override;

    // From an 'audi' record: a u32 byte count, then a WAV file. 1 without an
    // application object.
    virtual eResult GetFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    virtual eResult GetFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    static CSound* CreateFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CSound* CreateFromResByName(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

    // Stop the voices, then read or attach a WAV file at the stream's
    // position. 1 without an application object.
    eResult LoadWav(vCStream* source);
    eResult AttachWavStream(vCStream* source);

    // The sample block keeps its size. 6 only when the frames would not fit
    // the 32-bit data length.
    eResult SetFormat(u32 bits, u32 isStereo, u32 rate, u32 frames);
    // The block becomes exactly the new length, zero-filled; 5 (nothing
    // changed) when it cannot, 1 without an application object.
    eResult SetLengthFrames(u32 frames);
    eResult SetLengthMs(u32 ms);
    eResult SetBitsPerSample(u32 bits);
    eResult SetStereo(u32 isStereo);
    void Clear();
    u32 GetLengthMs();

    // Stops every voice playing this sound.
    void StopVoices();

private:
    template<typename Key>
    eResult LoadFromRecord(const Key& key, vCStream* from, vCResourceDirectory* directory);
    eResult ResizeBlock(u64 bytes);
};

// The samples in memory, or null while a file stream is attached.
struct CSoundDataView {
    explicit CSoundDataView(CSound* sound_);
    char* data { nullptr };
    CSound* sound { nullptr };
};

// Through the application's player. The voice id, or -1 without one.
i32 PlaySoundResource(CSound* sound, i32 semitones);
i32 PlaySoundResourceWithLoops(CSound* sound, i32 plays, i32 semitones);
void StopSoundResource(CSound* sound);
u32 IsSoundVoicePlaying(i32 voiceID);

// The WAV readers. Each checks the canonical RIFF layout: "RIFF", a size
// that stays inside the source, "WAVE", a "fmt " chunk first, at most one
// "fact" chunk, then "data" ending inside the source. Channels must be 1 or
// 2, bits 8 or 16, the rate above 0 and the block align channels × bits / 8;
// anything else answers 17, with the sound's format unchanged.
//
// Stream forms: the source ends at the stream's length.
eResult ReadWavHeader(vCStream* stream, CSound* sound, u32& dataSize);
eResult LoadWavData(vCStream* stream, CSound* sound);
eResult LoadWav(vCStream* stream, CSound* sound);
eResult AttachWavStream(vCStream* stream, CSound* sound);
eResult SaveWav(vCStream* stream, CSound* sound);
// LoadWav with the source ending at `end` rather than at the stream's end:
// a sound record's WAV may not reach into the records after it.
eResult LoadWavWithin(vCStream* stream, i64 end, CSound* sound);
// Memory stream forms.
eResult ReadWavHeaderFromMemFile(vCMemFile* stream, CSound* sound, u32& dataSize);
eResult LoadWavDataFromMemFile(vCMemFile* stream, CSound* sound);
eResult LoadWavFromMemFile(vCMemFile* stream, CSound* sound);
eResult AttachWavMemFile(vCMemFile* stream, CSound* sound);
// Block forms, read from the block's start; here 0 bits per sample is not
// taken as 8.
eResult ReadWavHeaderFromBlock(const CMemBlock& block, CSound* sound, u32& dataSize);
eResult LoadWavFromBlock(const CMemBlock& block, CSound* sound);

// 2^(semitones / 12), computed in double precision.
f32 SemitoneRatio(i32 semitones);
