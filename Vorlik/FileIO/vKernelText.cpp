/*
 * Converts names between kernel bytes and 16-bit units with two mirrored walks, Decode and Encode.
 * Each public function runs its walk with a null output to learn the exact size and, unless that
 * is zero, again to fill a buffer of that size. Whatever a walk writes must therefore match what
 * it counts.
 */
#include "Vorlik/FileIO/vKernelText.h"

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vUtf8.h"

namespace {

constexpr u16 kEscapeBase = 0xDC00;

// Units for the bytes; `out` may be null to count only.
u64 Decode(const u8* bytes, u64 count, u16* out)
{
    u64 units = 0;
    u64 i = 0;
    while (i < count) {
        u32 cp = 0;
        u32 length = DecodeUtf8Sequence(bytes + i, count - i, cp);
        if (length == 0) {
            // Only this one byte is consumed, so decoding resumes at the next: 0xFF becomes
            // 0xDCFF.
            if (out)
                out[units] = u16(kEscapeBase + bytes[i]);
            ++units;
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            if (out) {
                // 0x1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
                out[units] = u16(0xD800 + ((cp - 0x10000) >> 10));
                out[units + 1] = u16(0xDC00 + ((cp - 0x10000) & 0x3FF));
            }
            units += 2;
        } else {
            if (out)
                out[units] = u16(cp);
            ++units;
        }
        i += u64(length);
    }
    return units;
}

// Bytes for the units; `out` may be null to count only.
u64 Encode(const u16* units, u64 count, u8* out)
{
    u64 n = 0;
    auto put = [&](u32 byte) {
        if (out)
            out[n] = u8(byte);
        ++n;
    };
    for (u64 i = 0; i < count; ++i) {
        u32 cp = units[i];
        // The pair test comes first, so a unit from 0xDC80 to 0xDCFF stands for a raw byte only
        // when no high surrogate precedes it.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
            put(cp - kEscapeBase);
            continue;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        n += EncodeUtf8CodePoint(cp, out ? out + n : nullptr);
    }
    return n;
}

}

eResult KernelBytesToText(const char* bytes, u64 count, vCString& out)
{
    const u8* p = reinterpret_cast<const u8*>(bytes);
    u64 units = bytes ? Decode(p, count, nullptr) : 0;
    if (units >= 0x7FFFFFF0 - 32)
        return eOutOfMemory;
    vCString text;
    eResult result = text.SetBufferSize(i32(units) + 1);
    if (result != eSuccess)
        return result;
    if (units)
        Decode(p, count, text.chars);
    out = text;
    // The assignment returns no code, so a shorter length is the sign that the copy failed.
    return out.length == text.length ? eSuccess : eOutOfMemory;
}

char* NewKernelBytes(const u16* units, u64 count, u64* outLength)
{
    u64 bytes = units ? Encode(units, count, nullptr) : 0;
    // The extra byte holds the terminator, so an empty name still gets a block and null means only
    // a failed allocation.
    u8* out = static_cast<u8*>(MemHookAllocArray(bytes + 1, 1));
    if (!out)
        return nullptr;
    if (bytes)
        Encode(units, count, out);
    out[bytes] = 0;
    if (outLength)
        *outLength = bytes;
    return reinterpret_cast<char*>(out);
}
