#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Images/CRLESamplerT.h"

class CRLE8;

// Bilinear samples of an 8-bit run-length image, mixed with the same
// rounding the 32-bit sampler applies to each channel.
class CRLE8Sampler : public CRLESamplerT<CRLE8, u8> {
public:
    u8 Sample(i32 x, u32 fx, u32 fy);
};
