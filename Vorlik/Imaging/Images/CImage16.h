#pragma once

#include "Vorlik/Imaging/Images/CImageBase.h"

class vCStream;
class vCResourceDirectory;
class vCString;

// One 16-bit value per pixel: the value maps of transition effects.
class CImage16 : public CImageBase {
public:
    explicit CImage16(u32 rowAligned = 0);
    CImage16(i32 width, i32 height, u32 rowAligned = 0);
    ~CImage16() override;

    // 16-bit images are never stored in resource files: these show the "not
    // implemented" alert (10) and answer 10, or null from CreateFromRes,
    // leaving the image as it was.
    virtual eResult GetFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    virtual eResult GetFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    static CImage16* CreateFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CImage16* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
};
