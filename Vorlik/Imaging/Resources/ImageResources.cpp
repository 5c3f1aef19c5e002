// Loading images from 'imag' records, privately or shared through the
// application's image pool.
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Resources/CImageDecodeAhead.h"
#include "Vorlik/Imaging/Resources/ImageResourceLoad.h"

namespace {

// The first text is for a length that cannot be read, the second for every later failure of the
// load.
constexpr ImageLoadTexts kImageTexts { "Image load size failed.", "Image failed to load from resources." };
constexpr ImageLoadTexts kImage8Texts { "Image8 load size failed.", "Image8 failed to load from resources." };

// The downcast holds because this decoder is only handed over together with a CImage, by the
// GetFromRes pair below.
eResult DecodeImage(vCStream* file, CImageBase* image)
{
    return LoadImageFromStream(file, static_cast<CImage*>(image));
}

// Runs on the loading thread through LoadRecord, or on the worker thread when DecodeAheadFromRes
// passes it to CImageDecodeAhead. Its image must be a CImage8.
eResult DecodeImage8(vCStream* file, CImageBase* image)
{
    return LoadImage8FromStream(file, static_cast<CImage8*>(image));
}

// Answers the pooled object under the key, or loads one and adds it to the pool. The lookup comes
// in as a callable so that ids and names share this body. Without application services or an image
// pool the answer is null, and nothing is loaded.
template<typename Image, typename Key, typename Find>
Image* PooledImage(const Key& key, vCStream* stream, vCResourceDirectory* directory, i32 bitsPerPixel, Find find)
{
    vCAppServices* app = GetAppServices();
    CResourcePool* pool = app ? app->GetResourcePool(kImagePool) : nullptr;
    if (!pool)
        return nullptr;
    // A hit of another depth or kind gives null instead of loading a second object under the same
    // key: an 8-bit image pooled under id 5 makes a 32-bit request for id 5 fail.
    if (vCResourceObject* shared = find(*app))
        return AsImageOfDepth<Image>(shared, bitsPerPixel);
    return AddNewToPool(*pool, Image::CreateFromRes(key, stream, directory));
}

}

// CImage

eResult CImage::GetFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    // LoadRecord calls DecodeImage only when the payload is not already noted as damaged and no
    // matching decode ahead supplies the pixels.
    return LoadRecord(id, stream, directory, kImageTexts, DecodeImage);
}

eResult CImage::GetFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadRecord(wanted, stream, directory, kImageTexts, DecodeImage);
}

CImage* CImage::CreateFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    // Builds a new image on each call without looking in the pool; GetPooledFromRes is the sharing
    // form.
    return LoadNewResource(new CImage, id, stream, directory);
}

CImage* CImage::CreateFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CImage, wanted, stream, directory);
}

CImage* CImage::GetPooledFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    // The depth passed must agree with the class, since AsImageOfDepth casts on the strength of
    // it.
    return PooledImage<CImage>(id, stream, directory, 32,
        [id](vCAppServices& app) { return app.FindResourceByID(kImagePool, id); });
}

CImage* CImage::GetPooledFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    return PooledImage<CImage>(wanted, stream, directory, 32,
        [&wanted](vCAppServices& app) { return app.FindResourceByName(kImagePool, wanted); });
}

// CImage8

eResult CImage8::GetFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    // At this depth LoadRecord can also copy the pixels of a pooled 8-bit image decoded from the
    // same file, so DecodeImage8 may not run at all.
    return LoadRecord(id, stream, directory, kImage8Texts, DecodeImage8);
}

eResult CImage8::GetFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadRecord(wanted, stream, directory, kImage8Texts, DecodeImage8);
}

namespace {

// An 8-bit image starts with a small buffer that the load replaces.
CImage8* NewImage8()
{
    CImage8* image = new CImage8;
    // A failed allocation is passed on as null, which DecodeAheadFromRes turns into eOutOfMemory.
    if (image)
        image->Create(10, 10);
    return image;
}

}

CImage8* CImage8::CreateFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(NewImage8(), id, stream, directory);
}

CImage8* CImage8::CreateFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(NewImage8(), wanted, stream, directory);
}

// Success means only that the decode has started. Its outcome shows when a later 8-bit load of the
// same image file takes the pixels, or decodes the file itself if the decode failed.
eResult CImage8::DecodeAheadFromRes(vResourceID id)
{
    CImage8* image = NewImage8();
    if (!image)
        return eOutOfMemory;
    Source source;
    // Must come before Start, which reads from the position of the located stream and stops at the
    // image's recordEnd. Null stream and directory select the defaults.
    eResult result = image->LocateByID(id, nullptr, nullptr, source);
    if (result != eSuccess) {
        // The image still belongs to this function here. Once passed to Start it is gone from the
        // caller's hands, even when Start fails, so it must not be deleted after that call.
        delete image;
        return result;
    }
    return CImageDecodeAhead::Start(source.stream, image->recordEnd, image, DecodeImage8);
}

CImage8* CImage8::GetPooledFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    return PooledImage<CImage8>(id, stream, directory, 8,
        [id](vCAppServices& app) { return app.FindResourceByID(kImagePool, id); });
}

CImage8* CImage8::GetPooledFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    // Capturing the name by reference is enough, as the lookup runs before PooledImage returns.
    return PooledImage<CImage8>(wanted, stream, directory, 8,
        [&wanted](vCAppServices& app) { return app.FindResourceByName(kImagePool, wanted); });
}

// CImage16: no resource form.

eResult CImage16::GetFromRes(vResourceID, vCStream*, vCResourceDirectory*)
{
    // The arguments are ignored and no stream is touched; the error is reported as well as
    // returned.
    ReportError(eNotImplemented, "CImage16::GetFromRes");
    return eNotImplemented;
}

eResult CImage16::GetFromRes(const vCString&, vCStream*, vCResourceDirectory*)
{
    ReportError(eNotImplemented, "CImage16::GetFromRes");
    return eNotImplemented;
}

CImage16* CImage16::CreateFromRes(vResourceID, vCStream*, vCResourceDirectory*)
{
    // Callers get null here, so the error code reaches them only through the report.
    ReportError(eNotImplemented, "CImage16::CreateFromRes");
    return nullptr;
}

CImage16* CImage16::CreateFromRes(const vCString&, vCStream*, vCResourceDirectory*)
{
    ReportError(eNotImplemented, "CImage16::CreateFromRes");
    return nullptr;
}
