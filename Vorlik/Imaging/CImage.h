#pragma once

#include "Vorlik/Imaging/CImageBase.h"
#include "Vorlik/Imaging/CPixel.h"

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

    CPixel* PixelRow(i32 y) const { return reinterpret_cast<CPixel*>(pixels + ptrdiff_t(y) * width * 4); }

    CRLE* rle { nullptr };

private:
    void DropCopy();
};
