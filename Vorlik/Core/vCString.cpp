/*
 * Keeps a string of 16-bit units in a block of its own and converts it from and to Mac OS Roman
 * and UTF-8. The setters measure their input, get room from Reserve, then write the units, the
 * terminating 0 and the length. Capacity counts slots including the terminator, length does not. A
 * string without a block has length 0 and differs from an empty one, which has a block holding
 * just the terminator; several operators treat the two differently.
 */
#include "Vorlik/Core/vCString.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#include "Vorlik/Core/MacRoman.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vUtf8.h"

namespace {

constexpr i32 kCStringBufferSize = 4096;

// GetCString converts into one process-wide buffer. The lock guards it while
// the application object exists; a std::mutex is constant-initialised, so it
// is ready before any static constructor might convert.
char gCStringBuffer[kCStringBufferSize];
std::mutex gConversionLock;

// The largest slot count the growth rule can round up without the capacity
// leaving the 32-bit range.
constexpr i64 kMaxSlots = 0x7FFFFFF0 - 16;

}

vCString::vCString(const char* text)
{
    Set(text);
}

vCString::vCString(const u16* text)
{
    Set(text);
}

vCString::vCString(const vCString& other)
{
    // Copies up to the first 0 unit, not by length: a string sized to 10 slots but holding "abc"
    // is copied with length 3. A source without a block gives an empty string that has one.
    Set(other.chars);
}

vCString::vCString(vCString&& other) noexcept
    : chars(other.chars)
    , capacity(other.capacity)
    , length(other.length)
{
    // The source must let go of the block, or both destructors would free it.
    other.chars = nullptr;
    other.capacity = 0;
    other.length = 0;
}

vCString::vCString(u16 c, i32 count)
{
    Fill(c, count);
}

vCString::~vCString()
{
    Free();
}

vCString& vCString::operator=(const vCString& other)
{
    Set(other.chars);
    return *this;
}

i64 vCString::UnitCount(const u16* text)
{
    if (!text)
        return 0;
    i64 n = 0;
    while (text[n])
        ++n;
    return n;
}

bool vCString::PointsIntoBuffer(const u16* p) const
{
    // Compared as integers, since ordering pointers into unrelated arrays is not defined by the
    // language. The whole capacity counts, not just the units in use.
    auto address = reinterpret_cast<uintptr_t>(p);
    auto start = reinterpret_cast<uintptr_t>(chars);
    return chars && address >= start && address < start + uintptr_t(capacity) * sizeof(u16);
}

bool vCString::Reserve(i64 slots)
{
    if (slots <= capacity)
        return true;
    if (slots > kMaxSlots)
        return false;
    // Rounds up to a multiple of 16 that is above the request: 1 and 15 give 16, while 16 and 17
    // give 32. The block never shrinks here.
    i64 newCapacity = (slots + 16) & ~i64(15);
    void* block = MemHookRealloc(chars, size_t(newCapacity) * sizeof(u16));
    if (!block)
        return false;
    // The fields change only once the new block is there, so after a failure the string still has
    // its old text and capacity.
    chars = static_cast<u16*>(block);
    capacity = i32(newCapacity);
    return true;
}

eResult vCString::SetEmpty()
{
    if (!Reserve(1))
        return eOutOfMemory;
    chars[0] = 0;
    length = 0;
    return eSuccess;
}

eResult vCString::SetUnits(const u16* units, i64 count)
{
    // A source inside our own buffer stays valid: it fits the buffer already,
    // so no reallocation can happen, and the copy below is a move.
    bool inside = PointsIntoBuffer(units);
    ptrdiff_t offset = inside ? units - chars : 0;
    if (!Reserve(count + 1))
        return eOutOfMemory;
    const u16* source = inside ? chars + offset : units;
    if (count > 0)
        memmove(chars, source, size_t(count) * sizeof(u16));
    chars[count] = 0;
    length = i32(count);
    return eSuccess;
}

eResult vCString::AppendUnits(const u16* units, i64 count)
{
    // Growing may move the block, so a source inside it is kept as an offset. Appending a 10-unit
    // string to itself needs 21 slots; from a capacity of 16 the block grows to 32 and the source
    // is found again at the new address.
    bool inside = PointsIntoBuffer(units);
    ptrdiff_t offset = inside ? units - chars : 0;
    i64 old = length;
    if (!Reserve(old + count + 1))
        return eOutOfMemory;
    const u16* source = inside ? chars + offset : units;
    if (count > 0)
        memmove(chars + old, source, size_t(count) * sizeof(u16));
    length = i32(old + count);
    chars[length] = 0;
    return eSuccess;
}

eResult vCString::Set(const u16* text)
{
    if (!text)
        return SetEmpty();
    return SetUnits(text, UnitCount(text));
}

eResult vCString::Set(const char* text)
{
    if (!text || !text[0])
        return SetEmpty();
    size_t bytes = strlen(text);
    // Keeps the byte count within 32 bits and three slots per byte within what Reserve accepts.
    if (bytes > size_t(kMaxSlots / 3))
        return eOutOfMemory;
    return SetFromText(text, i32(bytes));
}

eResult vCString::SetFromText(const char* text, i32 byteCount)
{
    // Only a 0 in the first byte means empty; one further on is converted like any other byte and
    // counts in the length.
    if (!text || byteCount <= 0 || !text[0])
        return SetEmpty();
    // Three slots per byte, as the converter this replaces asked for; every
    // Mac OS Roman byte is in fact one unit.
    if (!Reserve(i64(byteCount) * 3))
        return eOutOfMemory;
    for (i32 i = 0; i < byteCount; ++i)
        chars[i] = MacRomanToUnicode(u8(text[i]));
    chars[byteCount] = 0;
    length = byteCount;
    return eSuccess;
}

eResult vCString::SetBufferSize(i32 slots)
{
    if (slots < 1)
        slots = 1;
    if (!Reserve(slots))
        return eOutOfMemory;
    // The length follows the slots, not the contents: 10 slots give length 9. Units beyond the old
    // text are not cleared, so the caller has to fill them.
    length = slots - 1;
    chars[length] = 0;
    return eSuccess;
}

eResult vCString::CopyStringFromBuffer(const u16* buffer, i32 maxChars)
{
    if (!buffer || maxChars <= 0)
        return SetEmpty();
    // Stops at the limit or at a 0, whichever comes first, so the buffer needs no terminator: a
    // limit of 2 takes "ab" from "abc".
    i64 n = 0;
    while (n < maxChars && buffer[n])
        ++n;
    return SetUnits(buffer, n);
}

void vCString::Fill(u16 c, i32 count)
{
    if (count < 0)
        count = 0;
    // There is no result to report a failure with; the string then simply stays as it was.
    if (!Reserve(i64(count) + 1))
        return;
    for (i32 i = 0; i < count; ++i)
        chars[i] = c;
    chars[count] = 0;
    length = count;
}

void vCString::SetFromPlatformString(const u16* units, i32 count)
{
    // Unlike CopyStringFromBuffer, no input leaves the present text in place instead of emptying
    // it.
    if (!units || count <= 0)
        return;
    i64 n = 0;
    while (n < count && units[n])
        ++n;
    SetUnits(units, n);
}

void vCString::Free()
{
    if (!chars)
        return;
    MemHookFree(chars);
    chars = nullptr;
    capacity = 0;
    length = 0;
}

eResult vCString::SetFromUtf8(const char* text)
{
    if (!text)
        return SetEmpty();
    return SetFromUtf8(text, i64(strlen(text)));
}

eResult vCString::SetFromUtf8(const char* text, i64 byteCount)
{
    if (!text || byteCount <= 0)
        return SetEmpty();
    // Measured first, so the block is sized before anything is written; the limit is tested
    // unsigned, before the count is narrowed.
    u64 units = Utf16LengthOfUtf8(text, u64(byteCount));
    if (units >= u64(kMaxSlots) || !Reserve(i64(units) + 1))
        return eOutOfMemory;
    length = i32(Utf8ToUtf16(text, u64(byteCount), chars, units));
    chars[length] = 0;
    return eSuccess;
}

u64 vCString::ToUtf8(char* out, u64 outSize) const
{
    return Utf16ToUtf8(chars, u64(length), out, outSize);
}

char* vCString::NewUtf8() const
{
    return Utf16ToUtf8Alloc(chars, u64(length));
}

const char* vCString::GetCString() const
{
    // Remember whether the lock was taken: the application object may come
    // or go between here and the release.
    bool locked = GetAppServices() != nullptr;
    if (locked)
        gConversionLock.lock();
    // Takes at most 4095 units, leaving a byte for the terminator. The first unit without a Mac OS
    // Roman equivalent ends the text, so what follows it is dropped too.
    i32 limit = chars && length > 0 ? length : 0;
    if (limit > kCStringBufferSize - 1)
        limit = kCStringBufferSize - 1;
    i32 produced = 0;
    for (; produced < limit; ++produced) {
        u8 byte;
        if (!UnicodeToMacRoman(chars[produced], byte))
            break;
        gCStringBuffer[produced] = char(byte);
    }
    gCStringBuffer[produced] = 0;
    if (locked)
        gConversionLock.unlock();
    // The result lies in the shared buffer and lasts only until the next conversion of any string,
    // so a caller that needs it longer has to copy it.
    return gCStringBuffer;
}

bool vCString::operator==(const char* text) const
{
    if (!text || !chars)
        return false;
    // Compares against the text as Set would convert it, without building it.
    i32 i = 0;
    for (; text[i]; ++i) {
        if (i >= length || chars[i] != MacRomanToUnicode(u8(text[i])))
            return false;
    }
    return i == length;
}

bool vCString::operator!=(const char* text) const
{
    if (!text || !chars)
        return false;
    return !(*this == text);
}

bool vCString::operator==(const vCString& other) const
{
    if (length != other.length)
        return false;
    // The length test also keeps memcmp away from null pointers, so a string without a block
    // equals an empty one.
    return length == 0 || memcmp(chars, other.chars, size_t(length) * sizeof(u16)) == 0;
}

eResult vCString::operator+=(const vCString& other)
{
    // Going through Set gives this string a block even when the other one is empty.
    if (!chars)
        return Set(other.chars);
    if (other.length == 0)
        return eSuccess;
    return AppendUnits(other.chars, other.length);
}

eResult vCString::operator+=(const u16* text)
{
    if (!text)
        return eSuccess;
    if (!chars)
        return Set(text);
    i64 n = UnitCount(text);
    if (n == 0)
        return eSuccess;
    return AppendUnits(text, n);
}

vCString& vCString::operator+=(const u16& c)
{
    // The unit is copied out first, so it may lie in this string's own block. A 0 unit adds
    // nothing.
    const u16 text[2] = { c, 0 };
    *this += text;
    return *this;
}

vCString vCString::Left(i32 n) const
{
    vCString result;
    // A negative count, like one at or above the length, gives the whole text; 0 gives an empty
    // string.
    if (!chars)
        result.SetEmpty();
    else if (n < 0 || n >= length)
        result.Set(chars);
    else
        result.CopyStringFromBuffer(chars, n);
    return result;
}

vCString operator+(const vCString& a, const vCString& b)
{
    vCString result(a);
    result += b;
    return result;
}

vCString operator+(const u16* a, const vCString& b)
{
    vCString result(a);
    result += b;
    return result;
}

vCString operator+(const char* a, const vCString& b)
{
    vCString result(a);
    result += b;
    return result;
}

char* CStringToPascal(char* s)
{
    if (!s)
        return nullptr;
    size_t n = strlen(s);
    if (n == 0)
        return s;
    // The length byte takes the place of the terminator, so no extra room is needed: "abc" and its
    // 0 become 3, a, b, c in the same four bytes. An empty string already reads as length 0.
    memmove(s + 1, s, n);
    s[0] = char(n & 0xFF);
    return s;
}

unsigned char* PascalToCString(unsigned char* s)
{
    if (!s)
        return nullptr;
    size_t n = s[0];
    if (n == 0)
        return s;
    memmove(s, s + 1, n);
    // The text has moved down by one, so the terminator falls on the last character's old place.
    s[n] = 0;
    return s;
}
