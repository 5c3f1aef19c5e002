/*
 * Limits the base navigator to images of two bytes per pixel.
 */
#include "Vorlik/Imaging/Images/CImNav16.h"

CImNav16::CImNav16(CImageBase* image_, const CIntRect* rect)
    : CImNavBase(image_, rect, 2)
{
}

CImNav16::~CImNav16() = default;
