/*
 * Copies a length-prefixed image file from a stream into a memory file and rewinds it, so that a
 * decoder can start at its first byte. Each failure shows one of the caller's texts and returns a
 * code; the second function does the same for a decoder's own result.
 */
#include "Vorlik/Imaging/ImageResourceLoad.h"

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"

eResult ReadImageFileBytes(vCStream* stream, vCMemFile& file, const ImageLoadTexts& texts)
{
    u32 length = 0;
    eResult result = stream->ReadULong(length);
    if (result != eSuccess) {
        ReportError(eResReadError, texts.sizeFailed);
        return result;
    }
    // A damaged length must not become a huge allocation: it may not reach
    // past the end of the stream.
    i64 position = stream->GetPosition();
    i64 remaining = stream->GetLength() - position;
    // With 100 bytes left, a length of 100 passes and 101 is refused. The last test keeps the
    // casts to i32 below from turning negative.
    if (position < 0 || i64(length) > remaining || length > u32(INT32_MAX)) {
        ReportError(eResReadError, texts.loadFailed);
        return eFileIOError;
    }
    result = file.ExtendSize(i32(length));
    if (result == eSuccess && length > 0) {
        i32 got = 0;
        result = stream->Read(file.block->data, i32(length), &got);
        // A read may report success and still come up short, which would leave a truncated image
        // file.
        if (result == eSuccess && got != i32(length))
            result = eFileIOError;
    }
    if (result == eSuccess)
        result = file.SeekToStart();
    if (result != eSuccess) {
        ReportError(eResReadError, texts.loadFailed);
        return result;
    }
    return eSuccess;
}

eResult ReportImageDecodeFailure(eResult result, const ImageLoadTexts& texts)
{
    ReportError(eResReadError, texts.loadFailed);
    return result;
}
