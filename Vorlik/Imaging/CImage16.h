#pragma once

#include "Vorlik/Imaging/CImageBase.h"

// One 16-bit value per pixel: the value maps of transition effects.
class CImage16 : public CImageBase {
public:
    explicit CImage16(u32 rowAligned = 0);
    CImage16(i32 width, i32 height, u32 rowAligned = 0);
    ~CImage16() override;
};
