#pragma once

#include "Vorlik/Imaging/Images/CImageBase.h"

class vCMemFile;
class vCStream;

// The payload of an 'imag' record is a u32 length and an image file of that
// many bytes, in any format the image file front end reads. The loaders copy
// the file into memory and decode it from there; these are the alerts of
// each image class for the two steps that can fail.
struct ImageLoadTexts {
    const char* sizeFailed;
    const char* loadFailed;
};

// The image pool holds 32-bit and 8-bit images and image lists together and
// is searched without regard to kind: an object of another kind under the
// wanted id or name is no image of this one (null).
template<typename Image>
Image* AsImageOfDepth(vCResourceObject* object, i32 bitsPerPixel)
{
    if (!object || object->type != CImageBase::kResourceType)
        return nullptr;
    CImageBase* image = static_cast<CImageBase*>(object);
    return image->bitsPerPixel == bitsPerPixel ? static_cast<Image*>(image) : nullptr;
}

// Reads a payload's length and image file into `file`, left at its start,
// showing the alerts of `texts` when it cannot (none without texts).
eResult ReadImageFileBytes(vCStream* stream, i64 recordEnd, vCMemFile& file, const ImageLoadTexts* texts);
// The same without an alert: `failed` names the alert of the step that
// failed.
eResult ReadImageFileBytes(vCStream* stream, i64 recordEnd, vCMemFile& file, const char* ImageLoadTexts::*& failed);

ImageFileKey KeyOfImageFile(vCMemFile& file);

// Copies the pixels of `from` into `to`, sized to match.
eResult CopyImagePixels(CImageBase& from, CImageBase* to);
