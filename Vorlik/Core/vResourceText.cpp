/*
 * Strings are copied in two stages: CopyString and AppendStringCopy first build the new text in a
 * local, and MoveInto hands it over once nothing can fail.
 */
#include "Vorlik/Core/vResourceText.h"

#include <new>

#include "Vorlik/Core/vCStream.h"

bool IsOpenFileStream(vCStream* stream)
{
    if (!stream || stream->kind != vCStream::eStreamFile)
        return false;
    i64 position = 0;
    return stream->GetPosition64(position) == eSuccess;
}

void DropLineEnd(vCString& line)
{
    if (line.length > 0 && line.chars[line.length - 1] == u16('\n'))
        line.Delete(line.length - 1, 1);
}

eResult ReadResourceLine(vCStream* stream, vCString& line)
{
    eResult result = stream->ReadString(line);
    if (result != eSuccess)
        return result;
    DropLineEnd(line);
    return eSuccess;
}

namespace {

// vCString has no move assignment; this gives target the buffer of source.
void MoveInto(vCString& target, vCString& source)
{
    // The two must be different strings: target is destroyed here, before source is read.
    target.~vCString();
    ::new (static_cast<void*>(&target)) vCString(static_cast<vCString&&>(source));
}

}

eResult CopyString(vCString& target, const vCString& text)
{
    if (text.length == 0) {
        target.Delete(0, target.length);
        return eSuccess;
    }
    // A copy shorter than the text is taken as memory running out; target is still untouched then.
    vCString copy = text.Mid(0, text.length);
    if (copy.length != text.length)
        return eOutOfMemory;
    MoveInto(target, copy);
    return eSuccess;
}

eResult AppendStringCopy(vCArray<vCString>& array, const vCString& text)
{
    // Copied before the array grows, so text may itself be an element whose storage SetSize moves.
    vCString copy;
    if (CopyString(copy, text) != eSuccess)
        return eOutOfMemory;
    eResult result = array.SetSize(array.count + 1);
    if (result != eSuccess)
        return result;
    // The new slot takes over the copy's buffer, so nothing can fail here.
    MoveInto(array[array.count - 1], copy);
    return eSuccess;
}

bool SameName(const vCString& a, const vCString& b)
{
    return a.length > 0 && a == b;
}
