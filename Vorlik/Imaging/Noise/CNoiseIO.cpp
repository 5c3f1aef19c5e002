/*
 * Loads and saves a noise texture as a chunk: a tag, a length and a run of fields with their own
 * tag and length. Read picks each field by its tag, applies it through the setters where a value
 * has side effects, and seeks to the next field by the stated length. Write puts out the fields in
 * a fixed order and fills in lengths not known beforehand through PatchLength, so its stream must
 * allow seeking back. Both stop at the first stream error, and Read then keeps the fields it has
 * already applied.
 */
#include <cmath>

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/Imaging/Noise/CNoise.h"

namespace {

// Read and Write share these tags, so changing one makes that field of existing data go
// unrecognised and be skipped.
constexpr u32 kScaleTag = MakeOSType('s', 'c', 'a', 'l');
constexpr u32 kAngleTag = MakeOSType('a', 'n', 'g', 'l');
constexpr u32 kActiveTag = MakeOSType('a', 'c', 't', 'v');
constexpr u32 kPanTag = MakeOSType('p', 'a', 'n', 'n');
constexpr u32 kAmountTag = MakeOSType('b', 'l', 'a', 'm');
constexpr u32 kTypeTag = MakeOSType('t', 'y', 'p', 'e');
constexpr u32 kBlendTag = MakeOSType('b', 'l', 'n', 'd');
constexpr u32 kGradientTag = MakeOSType('g', 'r', 'a', 'd');
constexpr u32 kSeedTag = MakeOSType('s', 'e', 'e', 'd');

// A float field that is not a number (or infinite) would poison every
// coordinate of a render, so the chunk is refused.
eResult ReadFinite(vCStream* stream, f32& value)
{
    // Reading into a local leaves the caller's value as it was when the read fails or the number
    // is refused.
    f32 v = 0.0f;
    eResult result = stream->ReadFloat(v);
    if (result != eSuccess)
        return result;
    if (!std::isfinite(v))
        return eInvalidFile;
    value = v;
    return eSuccess;
}

// Writes the 8-byte length of the block that started at `start` (the
// position of its length field), then returns to the end.
eResult PatchLength(vCStream* stream, i64 start)
{
    i64 end = stream->GetPosition();
    eResult result = stream->Seek(start);
    // The 8 is the length field itself, which the length does not count: a start of 100 and an end
    // of 208 store 100.
    if (result == eSuccess)
        result = stream->WriteLongLong(end - start - 8);
    if (result == eSuccess)
        result = stream->Seek(end);
    return result;
}

}

eResult CNoise::Read(vCStream* stream)
{
    eResult result = ReadChunkTag(stream, kChunkTag);
    if (result != eSuccess)
        return result;
    i64 remaining = 0;
    if ((result = stream->ReadLongLong(remaining)) != eSuccess)
        return result;

    // remaining counts the bytes of the chunk not yet claimed by a field, headers included.
    while (!stream->IsEOF() && remaining > 0) {
        // Taken before the tag, because the seek at the bottom of the loop adds the header and the
        // length to it.
        i64 start = stream->GetPosition();
        u32 fieldTag = 0;
        i64 length = 0;
        if ((result = stream->ReadULong(fieldTag)) != eSuccess)
            return result;
        if ((result = stream->ReadLongLong(length)) != eSuccess)
            return result;
        // A field must lie inside the chunk; a negative length would step
        // back onto itself for ever.
        if (length < 0 || length > remaining - kTaggedFieldHeaderBytes)
            return eInvalidFile;
        // Charged in full before the value is read, so the count holds even for a field whose
        // value is read in part or not at all. The check above keeps it from going below 0.
        remaining -= length + kTaggedFieldHeaderBytes;

        f32 a = 0.0f, b = 0.0f;
        u32 word = 0;
        switch (fieldTag) {
        case kScaleTag:
            if ((result = ReadFinite(stream, a)) != eSuccess || (result = ReadFinite(stream, b)) != eSuccess)
                return result;
            // Stored directly, since SetScaleY then pulls it within range of b: a stored pair of
            // 90 and 1 loads as 30 and 1.
            scaleX = a;
            SetScaleY(b);
            break;
        case kAngleTag:
            if ((result = ReadFinite(stream, angle)) != eSuccess)
                return result;
            dirty = 1;
            break;
        case kAmountTag:
            if ((result = ReadFinite(stream, blendAmount)) != eSuccess)
                return result;
            dirty = 1;
            break;
        case kActiveTag:
            if ((result = stream->ReadBool(active)) != eSuccess)
                return result;
            dirty = 1;
            break;
        case kPanTag:
            if ((result = ReadFinite(stream, a)) != eSuccess || (result = ReadFinite(stream, b)) != eSuccess)
                return result;
            panX = a;
            panY = b;
            dirty = 1;
            break;
        case kTypeTag:
            if ((result = stream->ReadULong(word)) != eSuccess)
                return result;
            // The cast brings back negative values: -1 is written as 0xFFFFFFFF and returns as -1.
            // The setter also looks up the matching noise function.
            SetType(i32(word));
            break;
        case kBlendTag:
            if ((result = stream->ReadULong(word)) != eSuccess)
                return result;
            // The second kind of mask mode is not a field of the chunk, so loading that mode draws
            // a new one here.
            SetBlend(i32(word));
            break;
        case kGradientTag:
            if ((result = gradientMap.Read(stream)) != eSuccess)
                return result;
            break;
        case kSeedTag: {
            u64 both = 0;
            if ((result = stream->ReadULongLong(both)) != eSuccess)
                return result;
            // The low half is seed[0], matching how Write packs the two words.
            seed[0] = u32(both);
            seed[1] = u32(both >> 32);
            dirty = 1;
            break;
        }
        // Fields with an unknown tag are passed over by their length.
        default:
            break;
        }
        // Step to the next field whatever this one read; a chunk cut short
        // ends the read with the fields so far applied.
        i64 next = start + kTaggedFieldHeaderBytes + length;
        // A next position exactly at the end of the stream is still allowed, as it is for the last
        // field of a chunk that closes the stream.
        if (next > stream->GetLength())
            return eSuccess;
        if ((result = stream->Seek(next)) != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CNoise::Write(vCStream* stream)
{
    if (!stream)
        return eBadParameter;
    eResult result = stream->WriteULong(kChunkTag);
    if (result != eSuccess)
        return result;
    // Remembers where the chunk length sits; the zero written there holds its place until all
    // fields are out.
    i64 chunkStart = stream->GetPosition();
    if ((result = stream->WriteLongLong(0)) != eSuccess)
        return result;
    if ((result = WriteTaggedFloatPoint(stream, kScaleTag, CFloatPoint(scaleX, scaleY))) != eSuccess)
        return result;
    if ((result = WriteTaggedFloat(stream, kAngleTag, angle)) != eSuccess)
        return result;
    if ((result = WriteTaggedLong(stream, kActiveTag, i32(active))) != eSuccess)
        return result;
    if ((result = WriteTaggedFloatPoint(stream, kPanTag, CFloatPoint(panX, panY))) != eSuccess)
        return result;
    if ((result = WriteTaggedFloat(stream, kAmountTag, blendAmount)) != eSuccess)
        return result;
    // The type goes out as its number; the function pointer is looked up again on loading.
    if ((result = WriteTaggedULong(stream, kTypeTag, u32(type))) != eSuccess)
        return result;
    if ((result = WriteTaggedULong(stream, kBlendTag, u32(blend))) != eSuccess)
        return result;
    // The tag and length are written by hand because the gradient's size is known only after it
    // has written itself.
    if ((result = stream->WriteULong(kGradientTag)) != eSuccess)
        return result;
    i64 gradientStart = stream->GetPosition();
    if ((result = stream->WriteLongLong(0)) != eSuccess)
        return result;
    if ((result = gradientMap.Write(stream)) != eSuccess)
        return result;
    // This has to leave the stream at the end again, or the seed field would land on top of the
    // gradient.
    if ((result = PatchLength(stream, gradientStart)) != eSuccess)
        return result;
    if ((result = WriteTaggedULongLong(stream, kSeedTag, u64(seed[0]) | (u64(seed[1]) << 32))) != eSuccess)
        return result;
    // Comes last so that the chunk length covers the gradient and the seed field.
    return PatchLength(stream, chunkStart);
}
