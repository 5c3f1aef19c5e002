/*
 * Loads uncompressed sounds from resource records or WAV streams, sets their format and length,
 * and passes playback to the application's player. A record load first finds the record, then
 * hands the WAV file in it to a reader. The length, width and channel setters meet in one resize
 * step, which keeps the data length equal to the block's size, while SetFormat changes the fields
 * alone. The free functions near the end spare callers from finding the player themselves.
 */
#include "Vorlik/App/CSound.h"

#include <cmath>
#include <type_traits>

#include "Vorlik/App/CSoundPlayer.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"

namespace {

constexpr u32 BytesPerFrame(u32 sixteenBit, u32 stereo)
{
    // Sample width times channels: 8-bit mono gives 1, 16-bit stereo gives 2 * 2 = 4.
    return (sixteenBit ? 2u : 1u) * (stereo ? 2u : 1u);
}

bool HasApp()
{
    return GetAppServices() != nullptr;
}

}

CSound::CSound()
{
    type = kSoundResourceType;
}

CSound::~CSound()
{
    // A voice keeps a bare pointer to its sound, so the voices must go before the samples are
    // freed.
    StopVoices();
}

void CSound::StopVoices()
{
    if (CSoundPlayer* player = GetAppSoundPlayer())
        player->StopSound(this);
}

template<typename Key>
eResult CSound::LoadFromRecord(const Key& key, vCStream* from, vCResourceDirectory* directory)
{
    if (!HasApp())
        return eGenericFailure;
    Source source;
    eResult result = eSuccess;
    // The key's type picks the lookup at compile time, so one body serves both GetFromRes
    // overloads.
    if constexpr (std::is_same_v<Key, vResourceID>)
        result = LocateByID(key, from, directory, source);
    else
        result = LocateByName(key, from, directory, source);
    if (result != eSuccess)
        return result;
    u32 byteCount = 0;
    // Reading the count moves the stream on to the WAV file; recordEnd, not this value, bounds the
    // load.
    result = source.stream->ReadULong(byteCount);
    if (result != eSuccess) {
        ReportError(eResReadError, "Sound load size failed.");
        return result;
    }
    // A failed lookup leaves the sound playing; its voices end only now, when the samples are
    // about to be replaced.
    StopVoices();
    return LoadWavWithin(source.stream, recordEnd, this);
}

eResult CSound::GetFromRes(vResourceID id, vCStream* from, vCResourceDirectory* directory)
{
    return LoadFromRecord(id, from, directory);
}

eResult CSound::GetFromRes(const vCString& wanted, vCStream* from, vCResourceDirectory* directory)
{
    return LoadFromRecord(wanted, from, directory);
}

CSound* CSound::CreateFromRes(vResourceID id, vCStream* from, vCResourceDirectory* directory)
{
    if (!HasApp())
        return nullptr;
    return LoadNewResource(new CSound, id, from, directory);
}

CSound* CSound::CreateFromResByName(const vCString& wanted, vCStream* from, vCResourceDirectory* directory)
{
    if (!HasApp())
        return nullptr;
    return LoadNewResource(new CSound, wanted, from, directory);
}

eResult CSound::LoadWav(vCStream* source)
{
    if (!HasApp())
        return eGenericFailure;
    StopVoices();
    // The leading :: is needed, as the plain name would find this member instead of the WAV
    // reader.
    return ::LoadWav(source, this);
}

eResult CSound::AttachWavStream(vCStream* source)
{
    if (!HasApp())
        return eGenericFailure;
    StopVoices();
    return ::AttachWavStream(source, this);
}

eResult CSound::SetFormat(u32 bits, u32 isStereo, u32 rate, u32 frames)
{
    StopVoices();
    u32 perFrame = BytesPerFrame(bits == 16, isStereo);
    u64 bytes = u64(frames) * perFrame;
    // At 4 bytes a frame, 1073741823 frames still fit, and one more is refused before a field has
    // changed.
    if (bytes > 0xFFFFFFFFu)
        return eBadParameter;
    sixteenBit = bits == 16 ? 1 : 0;
    stereo = isStereo ? 1 : 0;
    sampleRate = rate;
    bytesPerFrame = perFrame;
    dataLength = u32(bytes);
    return eSuccess;
}

eResult CSound::ResizeBlock(u64 bytes)
{
    // The block counts its bytes in 32 signed bits.
    if (bytes > u64(INT32_MAX) || !samples.SetSize(i32(bytes), true))
        return eOutOfMemory;
    // Set only after the block has its new size, so a failed resize leaves the old length in
    // force.
    dataLength = u32(bytes);
    return eSuccess;
}

eResult CSound::SetLengthFrames(u32 frames)
{
    StopVoices();
    if (!HasApp())
        return eGenericFailure;
    return ResizeBlock(u64(frames) * bytesPerFrame);
}

eResult CSound::SetLengthMs(u32 ms)
{
    StopVoices();
    if (!HasApp())
        return eGenericFailure;
    // Multiplied in 64 bits and rounded down: 1500 ms at 22000 Hz is 33000 frames, or 66000 bytes
    // in 16-bit mono.
    u64 frames = u64(ms) * sampleRate / 1000;
    return ResizeBlock(frames * bytesPerFrame);
}

eResult CSound::SetBitsPerSample(u32 bits)
{
    StopVoices();
    if (!HasApp())
        return eGenericFailure;
    // The frame count is kept and the byte length follows: 1000 bytes of 8-bit mono become 2000
    // bytes at 16 bits. The format fields wait until the resize has succeeded.
    u64 frames = dataLength / bytesPerFrame;
    u32 isSixteen = bits == 16 ? 1 : 0;
    u32 perFrame = BytesPerFrame(isSixteen, stereo);
    eResult result = ResizeBlock(frames * perFrame);
    if (result != eSuccess)
        return result;
    sixteenBit = isSixteen;
    bytesPerFrame = perFrame;
    return eSuccess;
}

eResult CSound::SetStereo(u32 isStereo)
{
    StopVoices();
    if (!HasApp())
        return eGenericFailure;
    // Here the byte length is kept, so the frame count changes: 4000 bytes at 16 bits are 2000
    // mono frames but 1000 stereo ones.
    eResult result = ResizeBlock(dataLength);
    if (result != eSuccess)
        return result;
    stereo = isStereo ? 1 : 0;
    bytesPerFrame = BytesPerFrame(sixteenBit, stereo);
    return eSuccess;
}

void CSound::Clear()
{
    StopVoices();
    samples.Clear();
}

u32 CSound::GetLengthMs()
{
    StopVoices();
    u64 perSecond = u64(bytesPerFrame) * sampleRate;
    if (perSecond == 0)
        return 0;
    // For example, 66000 bytes at 2 bytes a frame and 22000 Hz are 66000 * 1000 / 44000 = 1500 ms.
    return u32(u64(dataLength) * 1000 / perSecond);
}

CSoundDataView::CSoundDataView(CSound* sound_)
    : sound(sound_)
{
    // The pointer is taken once, here, so a view must not be kept across a call that resizes or
    // clears the samples.
    if (sound && !(sound->stream && sound->stream->kind == vCStream::eStreamFile))
        data = sound->samples.data;
}

i32 PlaySoundResource(CSound* sound, i32 semitones)
{
    return PlaySoundResourceWithLoops(sound, 1, semitones);
}

i32 PlaySoundResourceWithLoops(CSound* sound, i32 plays, i32 semitones)
{
    CSoundPlayer* player = HasApp() ? GetAppSoundPlayer() : nullptr;
    if (!player)
        return -1;
    return player->PlayWithLoops(sound, plays, semitones);
}

void StopSoundResource(CSound* sound)
{
    if (CSoundPlayer* player = HasApp() ? GetAppSoundPlayer() : nullptr)
        player->StopSound(sound);
}

u32 IsSoundVoicePlaying(i32 voiceID)
{
    CSoundPlayer* player = HasApp() ? GetAppSoundPlayer() : nullptr;
    return player ? player->IsVoicePlaying(voiceID) : 0;
}

f32 SemitoneRatio(i32 semitones)
{
    // Computed as a power of ten: 12 semitones give 2, -12 give 0.5. 0 gives exactly 1, which a
    // voice relies on when it compares its step with 1.
    return f32(std::pow(10.0, f64(semitones) * std::log10(2.0) / 12.0));
}
