/*
 * Supplies the 8-bit form of the image list: its record type goes to the template's constructor,
 * and loading by name or id ends in the same Create call.
 */
#include "Vorlik/Imaging/Resources/vCImageList8.h"

vCImageList8::vCImageList8(u32 ownsImages)
    : vCImageListT(ownsImages, kResourceType)
{
}

vCImageList8::~vCImageList8() = default;

vCImageList8* vCImageList8::CreateFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    return Create<vCImageList8>(wanted, stream, directory);
}

vCImageList8* vCImageList8::CreateFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    return Create<vCImageList8>(id, stream, directory);
}
