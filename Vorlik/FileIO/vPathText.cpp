/*
 * Provides the clipping, appending and checking that path code builds on. Copies and cuts all go
 * through AppendUnits, the one place where a text grows, which relies on SetBufferSize to keep the
 * old units and to set the new length and terminator. The name and path checks only read their
 * argument and answer false in doubt.
 */
#include "Vorlik/FileIO/vPathText.h"

#include <cstring>

vCString SubText(const vCString& text, i32 start, i32 count)
{
    vCString result;
    if (start < 0)
        start = 0;
    if (start > text.length)
        start = text.length;
    // The start is clipped first, so this difference cannot be negative: start 3 and count 10 on
    // five units give two units.
    if (count > text.length - start)
        count = text.length - start;
    if (count < 0)
        count = 0;
    // A failed allocation comes back as an empty text, which a caller cannot tell from an empty
    // cut.
    if (AppendUnits(result, text.chars ? text.chars + start : nullptr, count) != eSuccess)
        result.Free();
    return result;
}

vCString TrimText(const vCString& text, i32 first, i32 last)
{
    if (first < 0)
        first = 0;
    if (last < 0)
        last = 0;
    // The sum is taken in 64 bits because two large counts could overflow an i32.
    if (i64(first) + last >= text.length)
        return SubText(text, 0, 0);
    return SubText(text, first, text.length - first - last);
}

eResult AppendUnits(vCString& text, const u16* units, i32 count)
{
    if (count <= 0 || !units) {
        // Even an empty append gives the text a buffer, so `chars` can be used afterwards.
        if (!text.chars)
            return text.SetBufferSize(1);
        return eSuccess;
    }
    i32 old = text.length;
    if (i64(old) + count + 1 > 0x7FFFFFF0 - 32)
        return eOutOfMemory;
    // The source may lie in the text's own buffer, which may move.
    bool inside = text.chars && units >= text.chars && units < text.chars + text.capacity;
    ptrdiff_t offset = inside ? units - text.chars : 0;
    if (text.SetBufferSize(old + count + 1) != eSuccess) {
        // Restoring the length and terminator keeps the promise that a failed append changes
        // nothing.
        if (text.chars) {
            text.length = old;
            text.chars[old] = 0;
        }
        return eOutOfMemory;
    }
    // A source inside the text is found again by its offset, since its old address may be stale
    // after the resize.
    memmove(text.chars + old, inside ? text.chars + offset : units, size_t(count) * sizeof(u16));
    return eSuccess;
}

eResult AppendText(vCString& text, const vCString& tail)
{
    return AppendUnits(text, tail.chars, tail.length);
}

eResult AppendUnit(vCString& text, u16 unit)
{
    return AppendUnits(text, &unit, 1);
}

eResult AssignText(vCString& text, const vCString& source)
{
    if (&text == &source)
        return eSuccess;
    // The copy is complete before the old buffer is freed, so a failure leaves `text` as it was.
    vCString copy;
    eResult result = AppendText(copy, source);
    if (result != eSuccess)
        return result;
    text.Free();
    text.chars = copy.chars;
    text.capacity = copy.capacity;
    text.length = copy.length;
    // The block now belongs to `text`; emptying `copy` keeps it from having two owners.
    copy.chars = nullptr;
    copy.capacity = 0;
    copy.length = 0;
    return eSuccess;
}

u16 FirstUnit(const vCString& text)
{
    return text.length > 0 ? text.chars[0] : 0;
}

u16 LastUnit(const vCString& text)
{
    return text.length > 0 ? text.chars[text.length - 1] : 0;
}

bool HasUnit(const vCString& text, u16 unit)
{
    for (i32 i = 0; i < text.length; ++i) {
        if (text.chars[i] == unit)
            return true;
    }
    return false;
}

void RewriteRelativeSeparators(vCString& text)
{
    // The first unit alone decides: "a:b" becomes "a/b", while "/a:b" stays.
    if (text.length == 0 || text.chars[0] == '/')
        return;
    for (i32 i = 0; i < text.length; ++i) {
        if (text.chars[i] == '\\' || text.chars[i] == ':')
            text.chars[i] = '/';
    }
}

void UpperCaseAscii(vCString& text)
{
    for (i32 i = 0; i < text.length; ++i) {
        if (text.chars[i] >= 'a' && text.chars[i] <= 'z')
            text.chars[i] = u16(text.chars[i] - 'a' + 'A');
    }
}

namespace {

bool IsControl(u16 unit)
{
    return unit < 0x20 || unit == 0x7F;
}

bool IsDotName(const u16* units, i32 count)
{
    return (count == 1 && units[0] == '.') || (count == 2 && units[0] == '.' && units[1] == '.');
}

}

bool IsSafeName(const vCString& name)
{
    if (name.length == 0 || IsDotName(name.chars, name.length))
        return false;
    for (i32 i = 0; i < name.length; ++i) {
        if (name.chars[i] == '/' || IsControl(name.chars[i]))
            return false;
    }
    return true;
}

bool IsBareFileName(const vCString& name)
{
    if (name.length == 0)
        return false;
    if (name == "." || name == "..")
        return false;
    for (i32 i = 0; i < name.length; ++i) {
        u16 c = name.chars[i];
        if (c == u16('/') || c == u16(':') || c == u16('\\') || c < 0x20)
            return false;
    }
    return true;
}

bool IsSafeSubPath(const vCString& path)
{
    vCString copy;
    // A path that cannot be copied cannot be checked, so it counts as unsafe.
    if (AssignText(copy, path) != eSuccess)
        return false;
    RewriteRelativeSeparators(copy);
    i32 start = 0;
    // The loop runs one step past the last unit so that the final component is tested too: in
    // "a/.." the ".." is only seen at index 4.
    for (i32 i = 0; i <= copy.length; ++i) {
        if (i == copy.length || copy.chars[i] == '/') {
            if (IsDotName(copy.chars + start, i - start))
                return false;
            start = i + 1;
        } else if (IsControl(copy.chars[i])) {
            return false;
        }
    }
    return true;
}
