#pragma once

#include "Vorlik/Imaging/Images/CImNavBase.h"

// A navigator over an 8-bit image; it locks nothing of another depth.
class CImNav8 : public CImNavBase {
public:
    CImNav8(CImageBase* image, const CIntRect* rect = nullptr);
    ~CImNav8() override;

    u8* Row8(i32 y) const { return Row(y); }

    void Fill(u8 value);
};
