// CImageBase::LoadRecord: what the 32-bit and 8-bit images share of loading
// from an 'imag' record.
#include "Vorlik/Imaging/Resources/ImageResourceLoad.h"

#include <cstring>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImageBase.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Imaging/Resources/CDamagedImage.h"
#include "Vorlik/Imaging/Resources/CImageDecodeAhead.h"

// A damaged length must not become a huge allocation, nor take in the
// records that follow: it may not reach past the end of the record.
eResult ReadImageFileBytes(vCStream* stream, i64 recordEnd, vCMemFile& file, const char* ImageLoadTexts::*& failed)
{
    failed = &ImageLoadTexts::loadFailed;
    u32 length = 0;
    eResult result = stream->ReadULong(length);
    if (result != eSuccess) {
        failed = &ImageLoadTexts::sizeFailed;
        return result;
    }
    i64 position = stream->GetPosition();
    i64 remaining = recordEnd - position;
    if (position < 0 || i64(length) > remaining || length > u32(INT32_MAX))
        return eFileIOError;
    result = file.ExtendSize(i32(length));
    if (result == eSuccess && length > 0) {
        i32 got = 0;
        result = stream->Read(file.block->data, i32(length), &got);
        if (result == eSuccess && got != i32(length))
            result = eFileIOError;
    }
    if (result == eSuccess)
        result = file.SeekToStart();
    return result;
}

eResult ReadImageFileBytes(vCStream* stream, i64 recordEnd, vCMemFile& file, const ImageLoadTexts* texts)
{
    const char* ImageLoadTexts::*failed = nullptr;
    eResult result = ReadImageFileBytes(stream, recordEnd, file, failed);
    if (result != eSuccess && texts)
        ReportError(eResReadError, texts->*failed);
    return result;
}

ImageFileKey KeyOfImageFile(vCMemFile& file)
{
    ImageFileKey key;
    key.length = file.GetDataSize();
    const u8* bytes = file.block->data;
    u64 a = 0xCBF29CE484222325ULL;
    u64 b = 0x84222325CBF29CE4ULL ^ u64(key.length);
    i64 i = 0;
    for (; i + 8 <= key.length; i += 8) {
        u64 word;
        memcpy(&word, bytes + i, 8);
        a = (a ^ word) * 0x100000001B3ULL;
        b = (b ^ word) * 0x9E3779B97F4A7C15ULL;
    }
    for (; i < key.length; ++i) {
        a = (a ^ bytes[i]) * 0x100000001B3ULL;
        b = (b ^ bytes[i]) * 0x9E3779B97F4A7C15ULL;
    }
    key.digest[0] = a ^ (a >> 29);
    key.digest[1] = b ^ (b >> 31);
    return key;
}

eResult CopyImagePixels(CImageBase& from, CImageBase* to)
{
    eResult result = to->SetSizeUncleared(from.width, from.height);
    return result == eSuccess ? CopyImage(to, &from) : result;
}

namespace {

// An 8-bit image of the image pool decoded from the same file, or null.
// The same picture may sit in two records (the renderer's paper is the
// fine grain again), and decoding a large one is the slow part of a load.
// Only 8-bit images are shared this way: they are grains and masks, which
// nothing draws into once loaded.
CImageBase* PooledTwin(const CImageBase* image, const ImageFileKey& key)
{
    vCAppServices* app = GetAppServices();
    CResourcePool* pool = app ? app->GetResourcePool(kImagePool) : nullptr;
    if (!pool || image->bitsPerPixel != 8)
        return nullptr;
    for (vCResourceObject* object : pool->objects) {
        CImageBase* other = AsImageOfDepth<CImageBase>(object, 8);
        if (other && other != image && other->sourceKey == key && other->hasPixels && other->pixels)
            return other;
    }
    return nullptr;
}

// The record's payload as it stands, from `start` to the record's end, for
// a payload whose image file could not even be read; a key of length -1
// (which no note holds) when not even that can be read.
ImageFileKey KeyOfPayload(vCStream* stream, i64 start, i64 recordEnd)
{
    ImageFileKey none;
    none.length = -1;
    const i64 length = recordEnd - start;
    if (start < 0 || length < 0 || length > INT32_MAX || stream->Seek(start) != eSuccess)
        return none;
    vCMemFile bytes;
    i32 got = 0;
    if (bytes.ExtendSize(i32(length)) != eSuccess
        || (length > 0 && (stream->Read(bytes.block->data, i32(length), &got) != eSuccess || got != i32(length))))
        return none;
    return KeyOfImageFile(bytes);
}

// A damaged payload is reported by its first load only: see CDamagedImage.
// One that cannot be told apart is reported each time. Memory that ran out
// says nothing of the payload: it is neither noted nor told as damage, so
// the next load tries again, and the caller that needed the image answers
// for the memory.
eResult Refuse(const ImageFileKey& key, eResult code, const char* text)
{
    if (code == eOutOfMemory)
        return code;
    if (key.length >= 0) {
        if (CDamagedImage::Find(key))
            return code;
        CDamagedImage::Note(key, code);
    }
    ReportError(eResReadError, text);
    return code;
}

eResult DecodePayload(vCStream* stream, CImageBase* image, const ImageLoadTexts& texts,
    eResult (*decode)(vCStream*, CImageBase*))
{
    vCMemFile file;
    const i64 start = stream->GetPosition();
    const char* ImageLoadTexts::*failed = nullptr;
    eResult result = ReadImageFileBytes(stream, image->recordEnd, file, failed);
    if (result != eSuccess)
        return Refuse(KeyOfPayload(stream, start, image->recordEnd), result, texts.*failed);
    const ImageFileKey key = KeyOfImageFile(file);
    if (const CDamagedImage* known = CDamagedImage::Find(key))
        return known->code;
    if (CImageDecodeAhead::Take(image, key)) {
        result = eSuccess;
    } else if (CImageBase* twin = PooledTwin(image, key)) {
        result = CopyImagePixels(*twin, image);
    } else {
        result = decode(&file, image);
    }
    if (result != eSuccess)
        return Refuse(key, result, texts.loadFailed);
    image->sourceKey = key;
    return eSuccess;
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
