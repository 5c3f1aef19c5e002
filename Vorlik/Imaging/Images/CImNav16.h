#pragma once

#include "Vorlik/Imaging/Images/CImNavBase.h"

// A navigator over a 16-bit image; it locks nothing of another depth.
class CImNav16 : public CImNavBase {
public:
    CImNav16(CImageBase* image, const CIntRect* rect = nullptr);
    ~CImNav16() override;

    u16* Row16(i32 y) const { return reinterpret_cast<u16*>(Row(y)); }
};
