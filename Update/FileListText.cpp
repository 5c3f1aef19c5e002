/*
 * Decodes the bytes of a file list into text and reads the decimal numbers found in such text.
 * DecodeListText picks the 16-bit or the 8-bit reader by the first two bytes. Both readers stop at
 * the first zero and accept nothing but zeros after it. The number readers do not fail: they stop
 * at the first character that does not fit and hold to the limits of their type.
 */
#include "Update/FileListText.h"

#include <cstring>

namespace {

constexpr u16 kLittleEndianMark = 0xFEFF;
constexpr u16 kBigEndianMark = 0xFFFE;

bool OnlyZerosFrom(const u8* bytes, i64 from, i64 length)
{
    for (i64 i = from; i < length; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

eResult DecodeNarrow(const u8* bytes, i64 length, vCString& text)
{
    const void* zero = memchr(bytes, 0, size_t(length));
    i64 end = zero ? static_cast<const u8*>(zero) - bytes : length;
    // Zero padding is accepted, other data after a zero is not: "ab" and two zeros read as "ab",
    // but "ab", a zero and "c" are refused.
    if (!OnlyZerosFrom(bytes, end, length))
        return eInvalidFile;
    return text.SetFromText(reinterpret_cast<const char*>(bytes), i32(end));
}

eResult DecodeWide(const u8* bytes, i64 length, bool swapped, vCString& text)
{
    if (length % 2 != 0)
        return eInvalidFile;
    // The two bytes of the mark are not part of the text.
    i64 units = (length - 2) / 2;
    i64 end = 0;
    const u8* first = bytes + 2;
    while (end < units && (first[2 * end] | first[2 * end + 1]) != 0)
        ++end;
    if (!OnlyZerosFrom(first, 2 * end, 2 * units))
        return eInvalidFile;
    if (text.SetBufferSize(i32(end + 1)) != eSuccess)
        return eOutOfMemory;
    for (i64 i = 0; i < end; ++i) {
        u8 low = first[2 * i], high = first[2 * i + 1];
        text.chars[i] = swapped ? u16((low << 8) | high) : u16(low | (high << 8));
    }
    return eSuccess;
}

}

eResult DecodeListText(const u8* bytes, i64 length, i64 maxBytes, vCString& text)
{
    // Freed first, so a refused length leaves no old text behind; an empty body counts as success
    // with empty text.
    text.Free();
    if (length > maxBytes || length < 0)
        return eFileIOError;
    if (length == 0 || !bytes)
        return eSuccess;
    // A single byte cannot hold a mark; the 0 matches neither and sends it to DecodeNarrow.
    u16 mark = length >= 2 ? u16(bytes[0] | (bytes[1] << 8)) : 0;
    if (mark == kLittleEndianMark || mark == kBigEndianMark)
        return DecodeWide(bytes, length, mark == kBigEndianMark, text);
    return DecodeNarrow(bytes, length, text);
}

u32 ReadDecimal(const vCString& text)
{
    i32 i = 0;
    while (i < text.length && (text.chars[i] == ' ' || text.chars[i] == '\t'))
        ++i;
    u64 value = 0;
    for (; i < text.length && text.chars[i] >= '0' && text.chars[i] <= '9'; ++i) {
        value = value * 10 + u64(text.chars[i] - '0');
        // Checking after each digit keeps value far below the u64 limit, however long the number
        // is. "12x" gives 12 and "x" gives 0.
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    return u32(value);
}

i32 ReadSignedDecimal(const vCString& text)
{
    i32 i = 0;
    while (i < text.length && (text.chars[i] == ' ' || text.chars[i] == '\t'))
        ++i;
    bool negative = i < text.length && text.chars[i] == '-';
    u64 magnitude = ReadDecimal(negative ? text.Mid(i + 1) : text.Mid(i));
    if (negative)
        return magnitude >= u64(INT32_MAX) + 1 ? INT32_MIN : -i32(magnitude);
    return magnitude > u64(INT32_MAX) ? INT32_MAX : i32(magnitude);
}
