/*
 * Builds pointer samples, keeps the latest one in the state and hands it out with the pressure
 * curve applied. Mouse samples carry a marker pressure, and that marker alone decides which path
 * the read takes.
 */
#include "Vorlik/TabletIO/CTabletState.h"

#include <cmath>

#include "Vorlik/TabletIO/PressureCurve.h"

CTabletState::CTabletState()
{
    sample = MakeMouseSample(0.0, 0.0);
}

eResult CreateTabletState(CTabletState*& slot)
{
    // An existing state is kept with its sample, so repeated calls are harmless.
    if (slot)
        return eSuccess;
    auto* state = new CTabletState;
    if (!state)
        return eOutOfMemory;
    slot = state;
    // No driver needs waking on this platform: GDK reports the tablet's axes
    // with every event.
    return eSuccess;
}

void StoreTabletSample(CTabletState* state, const CStrokePoint& p)
{
    if (state)
        state->sample = p;
}

u32 GetPointerFilteredSample(CTabletState* state, CStrokePoint& out)
{
    f32 k = CurrentPressureCurveValue();
    if (!state) {
        out = MakeMouseSample(0.0, 0.0);
        out.pressure = k;
        SetEraserInProximity(0);
        return 1;
    }
    out = state->sample;
    // The exact comparison holds because MakeMouseSample stores this same constant.
    if (state->sample.pressure == kNoPenPressure) {
        SetEraserInProximity(0);
        out.pressure = k;
        return 1;
    }
    // A pen sample leaves the eraser flag as it was. With k = 0.25, a stored pressure of 0.8 comes
    // out as 0.5.
    out.pressure = ApplyPressureCurve(k, state->sample.pressure);
    out.penFlag = 1;
    return 0;
}

void SetTabletStateFlag(CTabletState* state, u32 value)
{
    if (state)
        state->textEntryFlag = value;
}

CStrokePoint MakePenSample(f64 x, f64 y, f64 pressure, f64 tiltX, f64 tiltY)
{
    CStrokePoint p;
    p.position = CFloatPoint(f32(x), f32(y));
    p.pressure = f32(pressure);
    f64 tx = tiltX / 65535.0;
    f64 ty = tiltY / 65535.0;
    f64 m = std::sqrt(tx * tx + ty * ty);
    // 1 is upright and 0 lying flat; a combined tilt beyond full length is held at 0.
    p.tilt = m < 1.0 ? f32(1.0 - m) : 0.0f;
    // The angle in turns, from 0.75 to 1.75: tilt along +x gives 1.25, along +y 1.0.
    p.tiltDirection = f32(1.25 - std::atan2(ty, tx) / 6.2831854820251465);
    p.penFlag = 0;
    return p;
}

CStrokePoint MakeMouseSample(f64 screenX, f64 screenY)
{
    CStrokePoint p;
    p.position = CFloatPoint(f32(screenX), f32(screenY));
    p.pressure = kNoPenPressure;
    p.tilt = 1.0f;
    p.tiltDirection = 0.0f;
    p.penFlag = 0;
    return p;
}
