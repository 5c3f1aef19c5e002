/*
 * Ties the shared list template to 32-bit images and 'imlt' records; loading by name or by id both
 * go through Create, which starts an owning list.
 */
#include "Vorlik/Imaging/Resources/vCImageList.h"

vCImageList::vCImageList(u32 ownsImages)
    : vCImageListT(ownsImages, kResourceType)
{
}

vCImageList::~vCImageList() = default;

vCImageList* vCImageList::CreateFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    return Create<vCImageList>(wanted, stream, directory);
}

vCImageList* vCImageList::CreateFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    return Create<vCImageList>(id, stream, directory);
}
