/*
 * A line is built whole in memory and sent in one write, but read unit by unit, since only the CR
 * or the byte limit tells where it ends.
 */
#include "Document/Presets/PresetText.h"

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCString.h"

namespace {

constexpr u16 kLineFeed = 0x000A;
constexpr u16 kCarriageReturn = 0x000D;

}

eResult WritePresetLine(vCStream* stream, const vCString& text)
{
    i64 bytes = PresetLineBytes(text);
    if (bytes > INT32_MAX)
        return eBadParameter;
    CMemBlockT<u16> units { i32(bytes / 2) };
    if (!units.data)
        return eOutOfMemory;
    for (i32 i = 0; i < text.length; ++i)
        units.data[i] = text.chars[i];
    units.data[text.length] = kLineFeed;
    units.data[text.length + 1] = kCarriageReturn;
    return stream->Write(units.data, i32(bytes));
}

i64 PresetLineBytes(const vCString& text)
{
    // Two units take 8 bytes: 4 of text and 4 of LF CR.
    return 2 * i64(text.length) + 4;
}

eResult ReadPresetLine(vCStream* stream, i64 maxBytes, vCString& text)
{
    vCString line;
    i64 units = maxBytes / 2;
    bool any = false;
    for (i64 i = 0; i < units; ++i) {
        u16 unit = 0;
        eResult result = stream->ReadUShort(unit);
        if (result != eSuccess) {
            if (!any)
                return result;
            // A failure after the first unit ends the line, which still succeeds with what was
            // read.
            break;
        }
        any = true;
        if (unit == kCarriageReturn)
            break;
        line += unit;
    }
    // Nothing has been read here only when maxBytes is below 2.
    if (!any)
        return eFileIOError;
    if (line.length > 0 && line.chars[line.length - 1] == kLineFeed)
        line.Delete(line.length - 1, 1);
    text = line;
    return eSuccess;
}
