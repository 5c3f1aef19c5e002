#include "Vorlik/Core/vUtf8.h"

#include "Vorlik/Core/MemHooks.h"

namespace {

bool IsHighSurrogate(u16 unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(u16 unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Reads one code point from the units at `units[0]`; answers the units used.
// Lone surrogates read as U+FFFD.
u32 ReadCodePoint(const u16* units, u64 count, u32& codePoint)
{
    u16 unit = units[0];
    if (IsHighSurrogate(unit)) {
        if (count > 1 && IsLowSurrogate(units[1])) {
            codePoint = 0x10000 + ((u32(unit) - 0xD800) << 10) + (u32(units[1]) - 0xDC00);
            return 2;
        }
        codePoint = kReplacementCharacter;
        return 1;
    }
    codePoint = IsLowSurrogate(unit) ? kReplacementCharacter : unit;
    return 1;
}

u32 Utf8Size(u32 codePoint) { return EncodeUtf8CodePoint(codePoint, nullptr); }

bool IsContinuation(u8 byte) { return (byte & 0xC0) == 0x80; }

// The allowed range of the second byte depends on the lead byte: this is
// what rules out overlong forms, encoded surrogates and values past U+10FFFF.
bool SecondByteFits(u8 lead, u8 second)
{
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return IsContinuation(second);
    }
}

// The length of the sequence a lead byte starts; 0 for a byte that starts
// none (a continuation byte, C0, C1, F5 to FF).
u32 SequenceLength(u8 lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Reads one character from UTF-8; answers the bytes used (at least 1). An
// ill-formed sequence reads as U+FFFD and uses its maximal valid prefix.
u64 ReadUtf8(const u8* bytes, u64 count, u32& codePoint)
{
    u32 subpart = 1;
    if (u32 size = DecodeUtf8Sequence(bytes, count, codePoint, &subpart))
        return size;
    codePoint = kReplacementCharacter;
    return subpart;
}

u32 Utf16Size(u32 codePoint) { return codePoint >= 0x10000 ? 2 : 1; }

// The length of a text in the other encoding: each character is read with
// Read and measured there with Size.
template<auto Read, auto Size, typename Unit>
u64 ConvertedLength(const Unit* text, u64 count)
{
    u64 total = 0;
    for (u64 i = 0; text && i < count;) {
        u32 codePoint;
        i += Read(text + i, count - i, codePoint);
        total += Size(codePoint);
    }
    return total;
}

}

u64 Utf8LengthOfUtf16(const u16* units, u64 count)
{
    return ConvertedLength<ReadCodePoint, Utf8Size>(units, count);
}

u64 Utf16ToUtf8(const u16* units, u64 count, char* out, u64 outSize)
{
    u64 needed = 0;
    u64 written = 0;
    bool full = outSize == 0;
    for (u64 i = 0; units && i < count;) {
        u32 codePoint;
        i += ReadCodePoint(units + i, count - i, codePoint);
        u32 size = Utf8Size(codePoint);
        needed += size;
        if (!full && written + size < outSize) {
            EncodeUtf8CodePoint(codePoint, reinterpret_cast<u8*>(out + written));
            written += size;
        } else {
            full = true;
        }
    }
    if (outSize > 0)
        out[written] = 0;
    return needed;
}

char* Utf16ToUtf8Alloc(const u16* units, u64 count, u64* outLength)
{
    u64 length = Utf8LengthOfUtf16(units, count);
    char* text = static_cast<char*>(MemHookAllocArray(length + 1, 1));
    if (!text)
        return nullptr;
    Utf16ToUtf8(units, count, text, length + 1);
    if (outLength)
        *outLength = length;
    return text;
}

u64 Utf16LengthOfUtf8(const char* bytes, u64 byteCount)
{
    return ConvertedLength<ReadUtf8, Utf16Size>(reinterpret_cast<const u8*>(bytes), byteCount);
}

u64 Utf8ToUtf16(const char* bytes, u64 byteCount, u16* out, u64 outCount)
{
    const u8* p = reinterpret_cast<const u8*>(bytes);
    u64 written = 0;
    for (u64 i = 0; p && i < byteCount;) {
        u32 codePoint;
        i += ReadUtf8(p + i, byteCount - i, codePoint);
        if (codePoint >= 0x10000) {
            if (written + 2 > outCount)
                break;
            u32 offset = codePoint - 0x10000;
            out[written++] = u16(0xD800 + (offset >> 10));
            out[written++] = u16(0xDC00 + (offset & 0x3FF));
        } else {
            if (written + 1 > outCount)
                break;
            out[written++] = u16(codePoint);
        }
    }
    return written;
}

u32 DecodeUtf8Sequence(const u8* bytes, u64 count, u32& codePoint, u32* subpart)
{
    const u8 lead = bytes[0];
    const u32 size = SequenceLength(lead);
    if (size == 1) {
        codePoint = lead;
        return 1;
    }
    // `taken` counts the bytes that could still begin a well-formed sequence.
    u32 taken = 1;
    if (size != 0 && count >= 2 && SecondByteFits(lead, bytes[1])) {
        u32 value = ((lead & (0xFF >> (size + 1))) << 6) | (bytes[1] & 0x3F);
        for (taken = 2; taken < size && taken < count && IsContinuation(bytes[taken]); ++taken)
            value = (value << 6) | (bytes[taken] & 0x3F);
        if (taken == size) {
            codePoint = value;
            return size;
        }
    }
    if (subpart)
        *subpart = taken;
    return 0;
}

u32 EncodeUtf8CodePoint(u32 codePoint, u8* out)
{
    if (codePoint < 0x80) {
        if (out)
            out[0] = u8(codePoint);
        return 1;
    }
    u32 size = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    if (out) {
        static constexpr u8 kLeads[5] = { 0, 0, 0xC0, 0xE0, 0xF0 };
        for (u32 i = size - 1; i > 0; --i, codePoint >>= 6)
            out[i] = u8(0x80 | (codePoint & 0x3F));
        out[0] = u8(kLeads[size] | codePoint);
    }
    return size;
}
