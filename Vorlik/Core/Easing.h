#pragma once

#include "Vorlik/Core/Types.h"

// The easing kinds of the animated values, applied to a position t in 0..1.
enum eEasing : u32 {
    eEaseLinear = 0,
    eEaseSmoothstep = 1,
    // OvershootCurve with the parameter; its users also run time at 0.8.
    eEaseOvershoot = 2,
    eEaseBias = 3,
    eEaseGain = 4,
};

// Any other kind is linear, and so are bias and gain with a parameter outside
// 0 < param < 1, where the curve would divide by zero or leave 0..1.
f32 ApplyEasing(u32 kind, f32 t, f32 param);
