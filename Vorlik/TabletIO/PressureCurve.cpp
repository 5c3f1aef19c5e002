#include "Vorlik/TabletIO/PressureCurve.h"

#include <algorithm>
#include <cmath>

f32 PressureBias = 0.5f;
f32 ToolPressureResponse = 0.5f;
u32 EraserInProximity = 0;

namespace {

f32 Clamp01(f32 value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

}

void SetPressureBias(f32 bias)
{
    if (std::isfinite(bias))
        PressureBias = Clamp01(bias);
}

void SetToolPressureResponse(f32 response)
{
    if (std::isfinite(response))
        ToolPressureResponse = Clamp01(response);
}

void SetEraserInProximity(u32 inProximity)
{
    EraserInProximity = inProximity ? 1 : 0;
}

f32 PressureCurveValue(f32 bias, f32 response)
{
    f32 b = std::isfinite(bias) ? Clamp01(bias) : 0.5f;
    f32 r = std::isfinite(response) ? Clamp01(response) : 0.5f;
    // At b = 0 the term 1/b is infinite: the curve is flat at 0 and jumps to
    // 1 at full response. At b = 1 the denominator equals r, so k is 1, also
    // at r = 0 where the formula reads 0/0.
    if (b == 0.0f)
        return r >= 1.0f ? 1.0f : 0.0f;
    if (b == 1.0f)
        return 1.0f;
    f32 denominator = (1.0f / b - 2.0f) * (1.0f - r) + 1.0f;
    if (!(denominator > 0.0f))
        return r > 0.0f ? 1.0f : 0.0f;
    return Clamp01(r / denominator);
}

f32 CurrentPressureCurveValue()
{
    return PressureCurveValue(PressureBias, ToolPressureResponse);
}

f32 ApplyPressureCurve(f32 k, f32 p)
{
    if (k < 0.5f)
        return (1.5f * k + 0.25f) * p;
    return std::min(2.0f * k * p, 1.0f);
}
