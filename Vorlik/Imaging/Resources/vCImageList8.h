#pragma once

#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Resources/vCImageListT.h"

// A list of 8-bit images from an 'iml8' record: the masks of mask
// widgets.
class vCImageList8 : public vCImageListT<CImage8, 8> {
public:
    static constexpr vResourceType kResourceType = MakeOSType('i', 'm', 'l', '8');

    explicit vCImageList8(u32 ownsImages = 1);
    ~vCImageList8() override;

    // A new owning list loaded from the record (whose first word may make it
    // sharing), or null after any failure.
    static vCImageList8* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    static vCImageList8* CreateFromRes(vResourceID id, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
};
