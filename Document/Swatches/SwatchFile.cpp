/*
 * Stores a list of 32-bit colours as one tagged field and reads it back, either within a larger
 * stream or as a file with a header line in front. The field writer builds its payload in memory,
 * so its size is known when the tagged bytes go out. The file reader checks the header line and
 * the tag before it hands the stream to the list reader. The file functions go back to the
 * stream's start first; the field and list functions work from where the stream stands.
 */
#include "Document/Swatches/SwatchFile.h"

#include "Document/Presets/PresetText.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/Core/vTaggedField.h"

namespace {

// The longest header line looked at; the real one is a few dozen units.
constexpr i64 kHeaderMaxBytes = 8192;

vCString HeaderText()
{
    vCAppServices* app = GetAppServices();
    vCStringTable* table = app ? app->GetStringTable() : nullptr;
    if (!table)
        return vCString("%%String Table Error");
    return table->GetString(kSwatchHeaderText);
}

// The string table's mark for a text it does not hold.
bool IsMissing(const vCString& text)
{
    // The text HeaderText gives when there is no string table starts with the same two signs, so
    // one test covers both cases.
    return text.length >= 2 && text.chars[0] == u16('%') && text.chars[1] == u16('%');
}

bool HoldsMore(vCStream* stream, i64 bytes)
{
    // A stream standing past its end gives a negative difference, which fails for the positive
    // sizes asked here.
    return stream->GetLength() - stream->GetPosition() >= bytes;
}

}

eResult WriteSwatchField(const vCArray<CPixel>& swatches, vCStream* stream)
{
    if (!stream || swatches.count == 0)
        return eSuccess;
    // Three swatches make a payload of 4 + 3 × 4 = 16 bytes.
    vCMemFile payload;
    eResult result = payload.WriteLong(swatches.count);
    for (i32 i = 0; i < swatches.count && result == eSuccess; ++i)
        result = payload.WriteULong(u32(swatches.data[i]));
    if (result != eSuccess)
        return result;
    return WriteTaggedBytes(stream, kSwatchFieldTag, payload.block->data, i32(payload.GetDataSize()));
}

eResult ReadSwatchList(vCArray<CPixel>& swatches, vCStream* stream)
{
    if (!stream || !HoldsMore(stream, 1))
        return eSuccess;
    i32 count = 0;
    eResult result = stream->ReadLong(count);
    if (result != eSuccess)
        return result;
    if (count < 0)
        return eInvalidFile;
    swatches.RemoveAll();
    // A count of 5000 gives 4096 here, and the colours beyond stay unread in the stream. With 10
    // bytes left after the count, two colours are read and the last 2 bytes are left.
    i32 wanted = count < kSwatchListLimit ? count : kSwatchListLimit;
    for (i32 i = 0; i < wanted && HoldsMore(stream, 4); ++i) {
        u32 colour = 0;
        result = stream->ReadULong(colour);
        if (result == eSuccess)
            result = swatches.Add(CPixel(colour));
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult WriteSwatchFile(const vCArray<CPixel>& swatches, vCStream* stream)
{
    if (!stream || swatches.count == 0)
        return eSuccess;
    eResult result = stream->SeekToStart();
    if (result != eSuccess)
        return result;
    vCString header = HeaderText();
    // Tested before the first write; otherwise the mark itself would go out as the header line.
    if (IsMissing(header))
        return eCreateFailed;
    result = WritePresetLine(stream, header);
    if (result != eSuccess)
        return result;
    return WriteSwatchField(swatches, stream);
}

eResult ReadSwatchFile(vCArray<CPixel>& swatches, vCStream* stream)
{
    if (!stream)
        return eSuccess;
    eResult result = stream->SeekToStart();
    if (result != eSuccess)
        return result;
    i64 total = stream->GetLength();
    vCString line;
    // The limit is the smaller of the stream's length and 8192 bytes, so a large file with no line
    // end is not searched to its end.
    result = ReadPresetLine(stream, total < kHeaderMaxBytes ? total : kHeaderMaxBytes, line);
    if (result != eSuccess)
        return result;
    vCString header = HeaderText();
    // Without the first test, a file whose first line is the mark itself would match when the
    // table lacks the text.
    if (IsMissing(header) || !(line == header))
        return eInvalidFile;
    u32 tag = 0;
    result = stream->ReadULong(tag);
    if (result != eSuccess)
        return result;
    if (tag != kSwatchFieldTag)
        return eInvalidFile;
    // The length is not needed: the count says what follows.
    i64 length = 0;
    // Still has to be read, since it moves the stream on to the count.
    result = stream->ReadLongLong(length);
    if (result != eSuccess)
        return result;
    // A field that ends here holds no swatches; any other is read over the
    // list only once its count checks out.
    if (stream->GetPosition() >= stream->GetLength()) {
        swatches.RemoveAll();
        return eSuccess;
    }
    return ReadSwatchList(swatches, stream);
}
