#pragma once

#include "Vorlik/Imaging/Images/CImageBase.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class vCStream;
class vCResourceDirectory;
class vCString;

class CRLE;

// The 32-bit image of the whole system: offscreen buffers, widget images,
// display images, files read and written. While it is not being drawn into
// it may trade its buffer for a run-length copy.
class CImage : public CImageBase {
public:
    explicit CImage(u32 rowAligned = 0);
    CImage(i32 width, i32 height, u32 rowAligned = 0);
    ~CImage() override;

    void Free() override;
    eResult Compress() override;
    u32 IsCompressed() const override;
    eResult Decompress() override;

    // Loads the image from the 'imag' record with that id or name. A null
    // stream (or the application's resource file) means that file and its
    // directory. 22 without an alert when no record matches; a damaged
    // record shows alert 23 and answers the code of the step that failed.
    virtual eResult GetFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    virtual eResult GetFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

    // A new image loaded from the record, or null.
    static CImage* CreateFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CImage* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    // The shared image of the image pool, loaded and added there on first
    // use; null when it cannot be loaded or pooled, when there is no
    // application, or when the pool holds something else under that id or
    // name. The pool owns it: callers never delete it.
    static CImage* GetPooledFromRes(vResourceID id, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    static CImage* GetPooledFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

    CPixel* PixelRow(i32 y) const { return reinterpret_cast<CPixel*>(pixels + ptrdiff_t(y) * width * 4); }

    CRLE* rle { nullptr };

private:
    void DropCopy();
};
