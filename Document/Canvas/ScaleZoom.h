#pragma once

#include "Vorlik/Core/Types.h"

// The zoom a scale setting s (0..1) stands for, shared by the tracing
// image's placement, its controls' preview and the paper grain: half size
// at 0, natural size at 0.5, four times at 1. The curve is flat near the
// small end (k = 2s² + 0.5 below s = 0.5) and steepens above it
// (k = 1 + 3(s² − 0.25) / 0.75), so a linear drag spends most of its travel
// near the natural size.
f32 ZoomOfScale(f32 s);
