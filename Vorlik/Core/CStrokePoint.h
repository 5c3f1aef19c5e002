#pragma once

#include "Vorlik/Core/CFloatPoint.h"

// One pointer sample, shared by the tablet input and the stroke engine.
class CStrokePoint {
public:
    CFloatPoint position;
    f32 pressure { 0.0f };
    f32 tilt { 0.0f };
    f32 tiltDirection { 0.0f };
    u32 penFlag { 0 };
};
static_assert(sizeof(CStrokePoint) == 24);
