#pragma once

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Resources/vCImageListT.h"

// A list of 32-bit images from an 'imlt' record: the images of image,
// text-edit and text-image widgets and of a few controls.
class vCImageList : public vCImageListT<CImage, 32> {
public:
    static constexpr vResourceType kResourceType = MakeOSType('i', 'm', 'l', 't');

    explicit vCImageList(u32 ownsImages = 1);
    ~vCImageList() override;

    // A new owning list loaded from the record (whose first word may make it
    // sharing), or null after any failure.
    static vCImageList* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    static vCImageList* CreateFromRes(vResourceID id, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
};
