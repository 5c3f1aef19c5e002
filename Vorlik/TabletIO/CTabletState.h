#pragma once

#include "Vorlik/Core/CStrokePoint.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"

// The pressure marker of a pointer sample that carries no pen data.
constexpr f32 kNoPenPressure = -1000.0f;

// The latest pointer sample that reached a window, with the pen's pressure,
// tilt and tilt direction when the pointer is a tablet pen. The application
// owns one; the stroke loop reads it through GetPointerFilteredSample.
class CTabletState : public vCBaseObject {
public:
    CTabletState();
    // Nothing to release: the application frees the state itself.
    ~CTabletState() = default;

    u32 reserved0 { 0 };
    f32 factorA { 1.0f };
    f32 factorB { 1.0f };
    CStrokePoint sample;
    u32 reserved1 { 0 };
    u32 reserved2 { 0 };
    // Set by the canvas's stroke loop before each read.
    u32 strokeFlag { 0 };
    // 1 while an editable text widget that asks for it has the keyboard focus.
    u32 textEntryFlag { 0 };
    f32 factorC { 1.0f };
    f32 factorD { 1.0f };
};

// Makes the state in `slot` when there is none yet: 0 (also when one exists),
// or 5 when memory runs out and nothing is stored.
eResult CreateTabletState(CTabletState*& slot);

// Copies a pointer sample into the state as the window's event handler
// received it.
void StoreTabletSample(CTabletState* state, const CStrokePoint& p);

// The stored sample with the pressure curve applied: 1 when it had no pen
// data (pressure is then the curve value itself, and the eraser flag is
// cleared), 0 when it had.
u32 GetPointerFilteredSample(CTabletState* state, CStrokePoint& out);

void SetTabletStateFlag(CTabletState* state, u32 value);

// A sample as a pen event gives it: window-local position, pressure 0..1, and
// tilt in the driver's units where 65535 is lying flat.
CStrokePoint MakePenSample(f64 x, f64 y, f64 pressure, f64 tiltX, f64 tiltY);
// A sample of a plain mouse event: screen position, no pen data.
CStrokePoint MakeMouseSample(f64 screenX, f64 screenY);
