#pragma once

#include "Vorlik/Imaging/CImNavBase.h"

// A navigator over a 32-bit image; it locks nothing of another depth.
class CImNav : public CImNavBase {
public:
    CImNav(CImageBase* image, const CIntRect* rect = nullptr);
    ~CImNav() override;
};
