#pragma once

#include "Vorlik/Core/Types.h"

// The user's pressure-curve preference and the current tool's pressure
// response, both kept within 0..1, and whether the pen's eraser end is near
// the tablet. One copy for the whole program; the canvas forwards to these.
extern f32 PressureBias;
extern f32 ToolPressureResponse;
extern u32 EraserInProximity;

// Non-finite values are refused and leave the setting unchanged.
void SetPressureBias(f32 bias);
void SetToolPressureResponse(f32 response);
void SetEraserInProximity(u32 inProximity);

// The curve value k for bias b and response r: r / ((1/b - 2)(1 - r) + 1),
// defined at the corners where the formula has none (b = 0 gives 0 below
// r = 1 and 1 at it; b = 1 gives 1) and kept within 0..1.
f32 PressureCurveValue(f32 bias, f32 response);
// The same for the current settings.
f32 CurrentPressureCurveValue();

// A pen pressure p under curve value k.
f32 ApplyPressureCurve(f32 k, f32 p);
