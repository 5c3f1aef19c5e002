#pragma once

#include "Vorlik/Imaging/Images/CImNavBase.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

// A navigator over a 32-bit image; it locks nothing of another depth.
class CImNav : public CImNavBase {
public:
    CImNav(CImageBase* image, const CIntRect* rect = nullptr);
    ~CImNav() override;

    CPixel* Row32(i32 y) const { return reinterpret_cast<CPixel*>(Row(y)); }

    void Fill(const CPixel& value);
    void SetAlpha(u8 alpha);
    // 1 when any pixel of the clip is less than opaque.
    u32 HasTransparency() const;
};
