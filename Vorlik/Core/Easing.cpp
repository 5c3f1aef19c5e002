#include "Vorlik/Core/Easing.h"

#include <cmath>

#include "Vorlik/Core/MathUtils.h"

f32 ApplyEasing(u32 kind, f32 t, f32 param)
{
    switch (kind) {
    case eEaseSmoothstep:
        return t * t * (3.0f - 2.0f * t);
    case eEaseOvershoot:
        return OvershootCurve(t, param);
    case eEaseBias:
    case eEaseGain: {
        // Outside 0 < param < 1 the curve's denominator reaches 0 within
        // 0..1, and the curve leaves 0..1: such a parameter gives no curve.
        if (!(param > 0.0f && param < 1.0f))
            return t;
        f32 k = 1.0f / param - 2.0f;
        if (!std::isfinite(k))
            return t;
        if (kind == eEaseBias)
            return t / (k * (1.0f - t) + 1.0f);
        f32 m = k * (1.0f - 2.0f * t);
        if (t < 0.5f)
            return t / (m + 1.0f);
        return (m - t) / (m - 1.0f);
    }
    default:
        return t;
    }
}
