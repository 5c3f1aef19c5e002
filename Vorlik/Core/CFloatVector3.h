/*
 * Holds three floats, zero until set, in exactly 12 bytes.
 */
#pragma once

#include "Vorlik/Core/Types.h"

class CFloatVector3 {
public:
    void Set(f32 x_, f32 y_, f32 z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }

    f32 x { 0.0f };
    f32 y { 0.0f };
    f32 z { 0.0f };
};
static_assert(sizeof(CFloatVector3) == 12);
