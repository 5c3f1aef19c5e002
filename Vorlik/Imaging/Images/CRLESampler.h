#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Imaging/Images/CRLESamplerT.h"

class CRLE;

// Bilinear samples of a 32-bit run-length image, each channel mixed as
// BilinearPixel mixes it.
class CRLESampler : public CRLESamplerT<CRLE, CPixel> {
public:
    CPixel Sample(i32 x, u32 fx, u32 fy);
};
