// CImageBase::LoadRecord: what the 32-bit and 8-bit images share of loading
// from an 'imag' record.
#include "Vorlik/Imaging/Resources/ImageResourceLoad.h"

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImageBase.h"

namespace {

// Reads the length and the file bytes into `file`, left at its start. A
// damaged length must not become a huge allocation, nor take in the records
// that follow: it may not reach past the end of the record.
eResult ReadImageFileBytes(vCStream* stream, i64 recordEnd, vCMemFile& file, const ImageLoadTexts& texts)
{
    u32 length = 0;
    eResult result = stream->ReadULong(length);
    if (result != eSuccess) {
        ReportError(eResReadError, texts.sizeFailed);
        return result;
    }
    i64 position = stream->GetPosition();
    i64 remaining = recordEnd - position;
    if (position < 0 || i64(length) > remaining || length > u32(INT32_MAX)) {
        ReportError(eResReadError, texts.loadFailed);
        return eFileIOError;
    }
    result = file.ExtendSize(i32(length));
    if (result == eSuccess && length > 0) {
        i32 got = 0;
        result = stream->Read(file.block->data, i32(length), &got);
        if (result == eSuccess && got != i32(length))
            result = eFileIOError;
    }
    if (result == eSuccess)
        result = file.SeekToStart();
    if (result != eSuccess)
        ReportError(eResReadError, texts.loadFailed);
    return result;
}

eResult DecodePayload(vCStream* stream, CImageBase* image, const ImageLoadTexts& texts,
    eResult (*decode)(vCStream*, CImageBase*))
{
    vCMemFile file;
    eResult result = ReadImageFileBytes(stream, image->recordEnd, file, texts);
    if (result != eSuccess)
        return result;
    result = decode(&file, image);
    if (result != eSuccess)
        ReportError(eResReadError, texts.loadFailed);
    return result;
}

}

eResult CImageBase::LoadRecord(vResourceID id, vCStream* stream, vCResourceDirectory* directory,
    const ImageLoadTexts& texts, RecordDecoder decode)
{
    Source source;
    eResult result = LocateByID(id, stream, directory, source);
    return result != eSuccess ? result : DecodePayload(source.stream, this, texts, decode);
}

eResult CImageBase::LoadRecord(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory,
    const ImageLoadTexts& texts, RecordDecoder decode)
{
    Source source;
    eResult result = LocateByName(wanted, stream, directory, source);
    return result != eSuccess ? result : DecodePayload(source.stream, this, texts, decode);
}
