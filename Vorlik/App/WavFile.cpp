/*
 * Parses a WAV header into a CSound, then either copies the samples into the sound's block or
 * leaves them in the stream and notes where they start. The readers work out where the source ends
 * and pass that position down as `end`. All of them go through ReadHeader and ParseWav, which
 * leaves the stream at the first sample; ReadSamples and Attach rely on that position, so nothing
 * may move the stream in between. SaveWav goes the other way, writing a fixed 44-byte header and
 * then whole frames.
 */
#include <algorithm>

#include "Vorlik/App/CSound.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"

// The WAV readers and the writer of CSound. Every size taken from the file
// is checked in 64 bits against where the source ends before it is used.

namespace {

constexpr u32 Tag(char a, char b, char c, char d)
{
    // Tags are four bytes in file order, read as a little-endian u32.
    return u32(u8(a)) | (u32(u8(b)) << 8) | (u32(u8(c)) << 16) | (u32(u8(d)) << 24);
}

// Comes out as 0x46464952, with 'R' (0x52) in the lowest byte.
constexpr u32 kRiffTag = Tag('R', 'I', 'F', 'F');
constexpr u32 kWaveTag = Tag('W', 'A', 'V', 'E');
constexpr u32 kFmtTag = Tag('f', 'm', 't', ' ');
constexpr u32 kFactTag = Tag('f', 'a', 'c', 't');
constexpr u32 kDataTag = Tag('d', 'a', 't', 'a');
// Five 4-byte values, up to and including the size of the "fmt " chunk. Passing this test does not
// make a header complete; the later reads and checks decide that.
constexpr i64 kSmallestHeader = 20;

// Collects the fields until the whole header has passed, so SetFormat is not called for a rejected
// file.
struct WavFormat {
    u16 channels { 0 };
    u32 rate { 0 };
    u16 blockAlign { 0 };
    u16 bits { 0 };
    u32 dataSize { 0 };
};

// A step of the parse that fails with the stream's own code, or with 17
// when the condition does not hold.
#define WAV_TRY(call)                        \
    do {                                     \
        eResult tried = (call);              \
        if (tried != eSuccess)               \
            return tried;                    \
    } while (false)
#define WAV_REQUIRE(condition)               \
    do {                                     \
        if (!(condition))                    \
            return eInvalidFile;             \
    } while (false)

// The four bytes are consumed even when the tag is not the wanted one.
eResult ExpectTag(vCStream* stream, u32 wanted)
{
    u32 tag = 0;
    WAV_TRY(stream->ReadULong(tag));
    return tag == wanted ? eSuccess : eInvalidFile;
}

eResult ReadFormatFields(vCStream* stream, bool zeroBitsAsEight, WavFormat& format)
{
    u16 formatTag = 0;
    u32 byteRate = 0;
    WAV_TRY(stream->ReadUShort(formatTag));
    WAV_TRY(stream->ReadUShort(format.channels));
    WAV_TRY(stream->ReadULong(format.rate));
    WAV_TRY(stream->ReadULong(byteRate));
    WAV_TRY(stream->ReadUShort(format.blockAlign));
    WAV_TRY(stream->ReadUShort(format.bits));
    // A frame of one byte can only be 8-bit mono under the checks below, so a sample size left at
    // 0 can be filled in without doubt.
    if (zeroBitsAsEight && format.bits == 0 && format.blockAlign == 1)
        format.bits = 8;
    // Only what the player can play: anything else would be played as
    // noise, and a rate of 0 has no length.
    WAV_REQUIRE(format.channels == 1 || format.channels == 2);
    WAV_REQUIRE(format.bits == 8 || format.bits == 16);
    WAV_REQUIRE(format.rate > 0);
    // 16-bit stereo, for example, must have a blockAlign of 2 * 16 / 8 = 4.
    WAV_REQUIRE(format.blockAlign != 0 && format.blockAlign == format.channels * format.bits / 8);
    return eSuccess;
}

// Moves past a "fact" chunk, once, to the "data" tag.
eResult FindDataChunk(vCStream* stream, i64 end)
{
    u32 tag = 0;
    WAV_TRY(stream->ReadULong(tag));
    if (tag == kDataTag)
        return eSuccess;
    // A chunk other than "fact" before the samples makes the file invalid; it is not skipped.
    WAV_REQUIRE(tag == kFactTag);
    u32 factSize = 0;
    WAV_TRY(stream->ReadULong(factSize));
    // Added in 64 bits so that a huge size cannot wrap round and pass the check. With the stream
    // at 44 and a size of 4, the "data" tag is expected at 48.
    i64 next = stream->GetPosition() + i64(factSize);
    WAV_REQUIRE(next <= end);
    WAV_TRY(stream->Seek(next));
    return ExpectTag(stream, kDataTag);
}

// The parse from the stream's position to the first sample; the stream's
// data ends at `end`.
eResult ParseWav(vCStream* stream, i64 end, bool zeroBitsAsEight, WavFormat& format)
{
    i64 start = stream->GetPosition();
    WAV_REQUIRE(start >= 0 && end - start >= kSmallestHeader);
    WAV_TRY(ExpectTag(stream, kRiffTag));
    u32 riffSize = 0;
    WAV_TRY(stream->ReadULong(riffSize));
    // A 144-byte file normally states 136 here, and up to 140 is accepted. The value is not used
    // again; later checks go by `end`.
    WAV_REQUIRE(i64(riffSize) <= end - start - 4);
    WAV_TRY(ExpectTag(stream, kWaveTag));
    WAV_TRY(ExpectTag(stream, kFmtTag));
    u32 fmtSize = 0;
    WAV_TRY(stream->ReadULong(fmtSize));
    // Taken before the fields are read, so that a longer chunk is skipped whole: a body at 20 with
    // a size of 18 continues at 38, past the 16 bytes read.
    i64 fmtBody = stream->GetPosition();
    WAV_TRY(ReadFormatFields(stream, zeroBitsAsEight, format));
    i64 afterFmt = fmtBody + i64(fmtSize);
    WAV_REQUIRE(afterFmt <= end);
    WAV_TRY(stream->Seek(afterFmt));
    WAV_TRY(FindDataChunk(stream, end));
    WAV_TRY(stream->ReadULong(format.dataSize));
    // The position is now that of the first sample, and the samples must lie wholly before `end`.
    WAV_REQUIRE(stream->GetPosition() + i64(format.dataSize) <= end);
    return eSuccess;
}

// Sets dataSize only on success, with the stream then at the first sample.
eResult ReadHeader(vCStream* stream, i64 end, bool zeroBitsAsEight, CSound* sound, u32& dataSize)
{
    if (!stream || !sound)
        return eBadParameter;
    WavFormat format;
    WAV_TRY(ParseWav(stream, end, zeroBitsAsEight, format));
    WAV_TRY(sound->SetFormat(format.bits, format.channels == 2, format.rate, 0));
    dataSize = format.dataSize;
    return eSuccess;
}

eResult ReadSamples(vCStream* stream, i64 end, bool zeroBitsAsEight, CSound* sound)
{
    if (!stream || !sound)
        return eBadParameter;
    // Detached before the parse, so the sound stays detached if the parse fails.
    sound->stream = nullptr;
    u32 dataSize = 0;
    WAV_TRY(ReadHeader(stream, end, zeroBitsAsEight, sound, dataSize));
    // Must follow ReadHeader, which gives the sound this file's format. The division drops a
    // partial frame: 10 bytes of 4-byte frames make 2 frames.
    WAV_TRY(sound->SetLengthFrames(dataSize / sound->bytesPerFrame));
    // The block holds whole frames: a partial last frame stays unread.
    i32 bytes = std::min(i32(sound->dataLength), sound->samples.count);
    // A file without samples still loads as a valid, empty sound.
    if (bytes <= 0)
        return eSuccess;
    return stream->Read(sound->samples.data, bytes);
}

// Looks at the tag and goes back to the start, because ParseWav reads the tag again. A source that
// is long enough but not RIFF gives eNotImplemented with the stream back where it was, which tells
// it apart from a broken WAV.
eResult LoadIfRiff(vCStream* stream, i64 end, bool zeroBitsAsEight, CSound* sound)
{
    if (!stream || !sound)
        return eBadParameter;
    i64 start = stream->GetPosition();
    if (start < 0 || end - start < kSmallestHeader)
        return eInvalidFile;
    u32 tag = 0;
    WAV_TRY(stream->ReadULong(tag));
    eResult back = stream->Seek(start);
    if (tag == kRiffTag && back == eSuccess)
        return ReadSamples(stream, end, zeroBitsAsEight, sound);
    // A failed seek is reported ahead of the unknown tag, since the stream's position can then no
    // longer be relied on.
    return back != eSuccess ? back : eNotImplemented;
}

// Sets the stream only after the header has passed. The samples are not read here, so the stream
// must stay alive for as long as the sound reads from it.
eResult Attach(vCStream* stream, i64 end, CSound* sound)
{
    if (!stream || !sound)
        return eBadParameter;
    sound->stream = nullptr;
    u32 dataSize = 0;
    WAV_TRY(ReadHeader(stream, end, true, sound, dataSize));
    sound->stream = stream;
    // The byte count as the file states it, not cut to whole frames as in ReadSamples.
    sound->dataLength = dataSize;
    sound->dataOffset = u64(stream->GetPosition());
    return eSuccess;
}

}

eResult ReadWavHeader(vCStream* stream, CSound* sound, u32& dataSize)
{
    // Null is tested here because GetLength is called before ReadHeader can make its own test.
    return stream ? ReadHeader(stream, stream->GetLength(), true, sound, dataSize) : eBadParameter;
}

// Goes straight to the parse, so a source with another tag gives eInvalidFile, where LoadWav gives
// eNotImplemented.
eResult LoadWavData(vCStream* stream, CSound* sound)
{
    return stream ? ReadSamples(stream, stream->GetLength(), true, sound) : eBadParameter;
}

eResult LoadWav(vCStream* stream, CSound* sound)
{
    return stream ? LoadIfRiff(stream, stream->GetLength(), true, sound) : eBadParameter;
}

eResult LoadWavWithin(vCStream* stream, i64 end, CSound* sound)
{
    if (!stream)
        return eBadParameter;
    i64 length = stream->GetLength();
    // `end` is a position in the stream, not a length from the current one, and can only shorten
    // the source: 500 in a 300-byte stream becomes 300.
    return LoadIfRiff(stream, end < length ? end : length, true, sound);
}

eResult AttachWavStream(vCStream* stream, CSound* sound)
{
    return stream ? Attach(stream, stream->GetLength(), sound) : eBadParameter;
}

eResult ReadWavHeaderFromMemFile(vCMemFile* stream, CSound* sound, u32& dataSize)
{
    return ReadWavHeader(stream, sound, dataSize);
}

eResult LoadWavDataFromMemFile(vCMemFile* stream, CSound* sound)
{
    return LoadWavData(stream, sound);
}

eResult LoadWavFromMemFile(vCMemFile* stream, CSound* sound)
{
    return LoadWav(stream, sound);
}

eResult AttachWavMemFile(vCMemFile* stream, CSound* sound)
{
    return AttachWavStream(stream, sound);
}

// The block forms read through a memory stream over the block; the stream
// only reads, so the block is left as it was.
eResult ReadWavHeaderFromBlock(const CMemBlock& block, CSound* sound, u32& dataSize)
{
    vCMemFile reader(const_cast<CMemBlock*>(&block));
    // Unlike the stream forms, the block forms pass false, so a sample size of 0 is refused.
    return ReadHeader(&reader, block.count, false, sound, dataSize);
}

eResult LoadWavFromBlock(const CMemBlock& block, CSound* sound)
{
    vCMemFile reader(const_cast<CMemBlock*>(&block));
    return ReadSamples(&reader, block.count, false, sound);
}

eResult SaveWav(vCStream* stream, CSound* sound)
{
    if (!stream || !sound)
        return eBadParameter;
    CSoundDataView view(sound);
    // A missing view is a failure only when the sound has a length; an empty sound is still
    // written as a bare header.
    if (!view.data && sound->dataLength > 0)
        return eOutOfMemory;
    // Keeps the divisions below from dividing by zero when no frame size is set.
    u32 perFrame = sound->bytesPerFrame ? sound->bytesPerFrame : 1;
    // Rounded down to whole frames: with 4-byte frames a length of 10 gives 8, and a block of only
    // 6 bytes then lowers that to 4.
    u32 dataSize = perFrame * (sound->dataLength / perFrame);
    // Never past the block: a sound whose length was set without its block
    // writes what the block holds.
    dataSize = std::min<u64>(dataSize, perFrame * (u64(std::max(sound->samples.count, 0)) / perFrame));
    // The RIFF size field must hold dataSize + 36 in 32 bits; the sum is made in 64 bits so that
    // it cannot wrap before the test.
    if (u64(dataSize) + 36 > 0xFFFFFFFFu)
        return eBadParameter;
    WAV_TRY(stream->WriteULong(kRiffTag));
    // The 36 bytes are the header without its first 8: 4 for "WAVE", 8 + 16 for the format chunk
    // and 8 for the data chunk's tag and size.
    WAV_TRY(stream->WriteULong(36 + dataSize));
    WAV_TRY(stream->WriteULong(kWaveTag));
    WAV_TRY(stream->WriteULong(kFmtTag));
    // The size of the format fields that follow, which begin with 1 for plain PCM.
    WAV_TRY(stream->WriteULong(16));
    WAV_TRY(stream->WriteUShort(1));
    WAV_TRY(stream->WriteUShort(u16(sound->stereo ? 2 : 1)));
    WAV_TRY(stream->WriteULong(sound->sampleRate));
    WAV_TRY(stream->WriteULong(sound->sampleRate * perFrame));
    WAV_TRY(stream->WriteUShort(u16(perFrame)));
    WAV_TRY(stream->WriteUShort(u16(sound->sixteenBit ? 16 : 8)));
    WAV_TRY(stream->WriteULong(kDataTag));
    WAV_TRY(stream->WriteULong(dataSize));
    if (dataSize == 0)
        return eSuccess;
    return stream->Write(sound->samples.data, i32(dataSize));
}
