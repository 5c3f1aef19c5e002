#pragma once

#include "Vorlik/Imaging/Images/CImageBase.h"

class vCStream;
class vCResourceDirectory;
class vCString;

class CRLE8;

// One byte per pixel: masks, grey images, paper grain. While it is not
// being drawn into it may trade its buffer for a run-length copy.
class CImage8 : public CImageBase {
public:
    CImage8();
    CImage8(i32 width, i32 height);
    ~CImage8() override;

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
    static CImage8* CreateFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CImage8* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    // The shared image of the image pool, loaded and added there on first
    // use; null when it cannot be loaded or pooled, when there is no
    // application, or when the pool holds something else under that id or
    // name. The pool owns it: callers never delete it.
    static CImage8* GetPooledFromRes(vResourceID id, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    static CImage8* GetPooledFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

    // Starts decoding the record with that id, in the application's resource
    // file, on a thread of its own (CImageDecodeAhead): a later load of the
    // same image file then waits for it instead of decoding it again. The
    // seek's or the read's code when the record cannot be had.
    static eResult DecodeAheadFromRes(vResourceID id);

    CRLE8* rle { nullptr };

private:
    void DropCopy();
};
