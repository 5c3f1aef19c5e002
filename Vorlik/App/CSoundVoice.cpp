/*
 * Turns one sound into blocks of samples for the audio output, at a chosen pitch and number of
 * plays. Start fills two buffers and then adds the voice to the output as a source. NextBlock
 * offers the current buffer; BlockTaken refills it and switches to the other. FillBuffer does the
 * work for both, moving position, a fraction from 0 to 1 of the sound, and counting down the
 * plays. A sound attached to a stream is first copied whole into memory.
 */
#include "Vorlik/App/CSoundVoice.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "Vorlik/App/CSound.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCStream.h"

namespace {

// Fewer frames than this left in a buffer end its refill.
constexpr i32 kMinimumRoom = 256;

std::atomic<i32> gNextVoiceID { 0 };

i32 Nearest(f32 value)
{
    // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return value > 0.0f ? i32(value + 0.5f) : i32(value - 0.5f);
}

// The wide form is for positions in 1/256 frames, which pass 31 bits from frame 8388608 on.
i64 NearestWide(f64 value)
{
    return value > 0.0 ? i64(value + 0.5) : i64(value - 0.5);
}

}

CSoundVoice::~CSoundVoice()
{
    // This also frees the copy left by a read that failed, since BufferAttachedSamples keeps the
    // pointer.
    if (m_attached)
        MemHookFree(m_attached);
}

i32 CSoundVoice::TakeNextID()
{
    return gNextVoiceID.fetch_add(1);
}

eResult CSoundVoice::Start(CSound* sound_, i32 plays, i32 semitones, vAudioOutput* output)
{
    done = 0;
    stopRequested = 0;
    id = TakeNextID();
    pitchStep = SemitoneRatio(semitones);
    position = 0.0f;
    sound = sound_;
    playsLeft = plays;
    m_output = nullptr;
    eResult result = eSuccess;
    // At another pitch no copy is made; GetFrames then refuses the sound and both buffers stay
    // empty.
    if (sound && sound->stream && pitchStep == 1.0f)
        result = BufferAttachedSamples();
    if (result == eSuccess && (!output || !output->Open()))
        result = eCreateFailed;
    if (result != eSuccess) {
        done = 1;
        id = -1;
        return result;
    }
    // Both buffers are filled before the source is added, so the output finds data at its first
    // request.
    m_filled[0] = FillBuffer(buffers[0]);
    m_filled[1] = position < 1.0f ? FillBuffer(buffers[1]) : 0;
    m_next = 0;
    vAudioLock lock(*output);
    vAudioFormat format;
    format.rate = sound ? i32(sound->sampleRate) : 22000;
    format.channels = sound && sound->stereo ? 2 : 1;
    format.bits = sound && sound->sixteenBit ? 16 : 8;
    if (format.rate <= 0 || !output->AddSource(this, format)) {
        done = 1;
        id = -1;
        return eCreateFailed;
    }
    // Set last, so that Stop on a voice that failed to start has no source to remove.
    m_output = output;
    return eSuccess;
}

eResult CSoundVoice::BufferAttachedSamples()
{
    vCStream* stream = sound->stream;
    u32 bytes = sound->dataLength;
    // The size must fit the signed 32-bit count that Read takes, and the samples must end inside
    // the stream.
    if (bytes > u32(INT32_MAX) || u64(stream->GetLength()) < sound->dataOffset + bytes)
        return eInvalidFile;
    m_attached = static_cast<u8*>(MemHookAlloc(bytes));
    if (!m_attached)
        return eOutOfMemory;
    i64 before = stream->GetPosition();
    eResult result = stream->Seek(i64(sound->dataOffset));
    i32 got = 0;
    if (result == eSuccess)
        result = stream->Read(m_attached, i32(bytes), &got);
    // The stream is not the voice's own, so its position is put back even when the seek or read
    // failed.
    stream->Seek(before);
    if (result == eSuccess && u32(got) != bytes)
        result = eFileIOError;
    if (result != eSuccess)
        return result;
    // Reached only after a complete read, so a partial copy is never played.
    m_attachedBytes = bytes;
    m_playsAttached = true;
    return eSuccess;
}

void CSoundVoice::Stop()
{
    stopRequested = 1;
    // Stop may be called again: the output is forgotten after the first call.
    if (m_output)
        m_output->RemoveSource(this);
    m_output = nullptr;
}

u32 CSoundVoice::NextBlock(const u8*& bytes)
{
    if (stopRequested || m_filled[m_next] == 0)
        return 0;
    bytes = buffers[m_next];
    return m_filled[m_next];
}

void CSoundVoice::BlockTaken()
{
    // After the last play the refill gives 0, and NextBlock answers 0 once the other buffer has
    // been taken too.
    m_filled[m_next] = stopRequested ? 0 : FillBuffer(buffers[m_next]);
    m_next ^= 1;
}

void CSoundVoice::Finished()
{
    done = 1;
}

bool CSoundVoice::GetFrames(Frames& frames) const
{
    // A frame size of 0 would divide by zero below.
    if (!sound || sound->bytesPerFrame == 0)
        return false;
    frames.bytesPerFrame = sound->bytesPerFrame;
    frames.sixteenBit = sound->sixteenBit != 0;
    frames.stereo = sound->stereo != 0;
    u64 bytes = sound->dataLength;
    if (m_playsAttached) {
        frames.bytes = m_attached;
        bytes = bytes < m_attachedBytes ? bytes : m_attachedBytes;
    } else if (sound->stream) {
        // An attached sound plays only at its own pitch.
        return false;
    } else {
        // A length set without its block never reads past the block.
        frames.bytes = reinterpret_cast<const u8*>(sound->samples.data);
        u64 held = sound->samples.count > 0 ? u64(sound->samples.count) : 0;
        // The smaller length wins: 4000 bytes declared but 1000 held, at 4 bytes a frame, give 250
        // frames.
        bytes = bytes < held ? bytes : held;
    }
    frames.count = u32(bytes / frames.bytesPerFrame);
    return frames.bytes != nullptr;
}

// Answers the bytes written. Fewer than three frames play nothing: with two, last would be 0 and
// the division for position would fail.
u32 CSoundVoice::FillBuffer(u8* destination)
{
    Frames frames;
    if (position >= 1.0f || playsLeft == 0 || !GetFrames(frames) || frames.count < 3)
        return 0;
    const u32 perFrame = frames.bytesPerFrame;
    const f32 last = f32(frames.count - 2);
    const f32 step = pitchStep;
    // A pitch so far down or up that the step is 0 or infinite plays nothing.
    if (!(step > 0.0f) || !std::isfinite(step))
        return 0;
    u32 filled = 0;
    i32 room = i32((kBufferBytes - filled) / perFrame);
    // Going round again lets one buffer hold the end of one play and the start of the next, so
    // short loops have no gap.
    while (room >= kMinimumRoom) {
        // With 22002 frames, last is 22000. At step 2 and room 1000, start 0 gives end 2000 and
        // 1000 output frames; start 21000 is cut to end 22000 and gives 500.
        f32 start = last * position;
        f32 end = start + f32(room) * step;
        if (end > last)
            end = last;
        position = end / last < 1.0f ? end / last : 1.0f;
        if (position >= 1.0f) {
            // A count of 2 drops to 1 and rewinds; 1 drops to 0 and ends. -1 is never lowered, so
            // it repeats endlessly.
            if (playsLeft >= 1)
                --playsLeft;
            if (playsLeft > 0 || playsLeft == -1)
                position = 0.0f;
        }
        i32 count = Nearest((end - start) / step);
        // Rounding of large positions must not take more than the room.
        if (count > room)
            count = room;
        if (count > 0) {
            u8* out = destination + filled;
            if (step == 1.0f) {
                i64 first = Nearest(start);
                if (first + count > i64(frames.count))
                    count = i32(i64(frames.count) - first);
                // At the sound's own pitch the frames are copied unchanged, with no interpolation.
                std::memcpy(out, frames.bytes + u64(first) * perFrame, size_t(count) * perFrame);
            } else {
                Interpolate(frames, out, start, count);
            }
            filled += u32(count) * perFrame;
        } else if (end <= start && position < 1.0f) {
            // A step too small to move the position would never end.
            break;
        }
        if (playsLeft == 0 || position >= 1.0f)
            break;
        room = i32((kBufferBytes - filled) / perFrame);
    }
    return filled;
}

void CSoundVoice::Interpolate(const Frames& frames, u8* destination, f32 start, i32 count) const
{
    const int channels = frames.stereo ? 2 : 1;
    const i64 lastFrame = i64(frames.count) - 1;
    for (i32 i = 0; i < count; ++i) {
        // Worked out from i each time rather than summed up, so rounding errors do not pile up
        // over the block.
        f32 source = f32(i) * pitchStep + start;
        // Position 10.25 becomes 2624: frame 10 and weight 64 + 1 = 65. Between samples 100 and
        // 200 that gives 100 + (100 * 65 >> 8) = 125.
        i64 q = NearestWide(f64(source * 256.0f));
        i64 k = q >> 8;
        i32 w = i32(q & 255) + 1;
        if (k > lastFrame)
            k = lastFrame;
        // The last frame serves as its own neighbour, so nothing is read past the end.
        i64 k1 = k + 1 <= lastFrame ? k + 1 : lastFrame;
        for (int c = 0; c < channels; ++c) {
            if (frames.sixteenBit) {
                i16 a;
                i16 b;
                // Copied bytewise because the byte pointers need not be aligned for 16-bit access.
                std::memcpy(&a, frames.bytes + (k * channels + c) * 2, 2);
                std::memcpy(&b, frames.bytes + (k1 * channels + c) * 2, 2);
                i16 value = i16(i32(a) + ((i32(b) - i32(a)) * w >> 8));
                std::memcpy(destination + (i64(i) * channels + c) * 2, &value, 2);
            } else {
                i32 a = frames.bytes[k * channels + c];
                i32 b = frames.bytes[k1 * channels + c];
                destination[i64(i) * channels + c] = u8(a + ((b - a) * w >> 8));
            }
        }
    }
}
