/*
 * Sets up the shared navigator base for 32-bit images.
 */
#include "Vorlik/Imaging/CImNav.h"

CImNav::CImNav(CImageBase* image_, const CIntRect* rect)
    : CImNavBase(image_, rect, 4)
{
}

CImNav::~CImNav() = default;
