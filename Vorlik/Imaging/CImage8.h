#pragma once

#include "Vorlik/Imaging/CImageBase.h"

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

    CRLE8* rle { nullptr };

private:
    void DropCopy();
};
