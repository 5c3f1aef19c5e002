#pragma once

#include "Vorlik/Core/CStrokePoint.h"
#include "Vorlik/Core/Types.h"

// A pointer sample on a stroke's path, with the flag that marks a turn
// sharper than a right angle there. Its arithmetic covers position, pressure
// and tilt; the tilt direction and pen flag come from the left operand (the
// pen flags of a sum or difference are or-ed) and the corner flag is 0.
class CStrokeSample {
public:
    CStrokeSample() { point.tilt = 1.0f; }
    explicit CStrokeSample(const CStrokePoint& p)
        : point(p)
    {
    }
    CStrokeSample(f32 x, f32 y, f32 pressure, f32 tilt, f32 direction, u32 pen)
    {
        point.position = { x, y };
        point.pressure = pressure;
        point.tilt = tilt;
        point.tiltDirection = direction;
        point.penFlag = pen;
    }

    CStrokeSample operator+(const CStrokeSample& b) const
    {
        return { point.position.x + b.point.position.x, point.position.y + b.point.position.y,
            point.pressure + b.point.pressure, point.tilt + b.point.tilt, point.tiltDirection,
            point.penFlag | b.point.penFlag };
    }
    CStrokeSample operator-(const CStrokeSample& b) const
    {
        return { point.position.x - b.point.position.x, point.position.y - b.point.position.y,
            point.pressure - b.point.pressure, point.tilt - b.point.tilt, point.tiltDirection,
            point.penFlag | b.point.penFlag };
    }
    CStrokeSample operator/(f32 d) const
    {
        return { point.position.x / d, point.position.y / d, point.pressure / d, point.tilt / d,
            point.tiltDirection, point.penFlag };
    }

    CFloatPoint Position() const { return point.position; }
    // True when every float field is a finite number.
    bool IsFinite() const;

    CStrokePoint point;
    u32 corner { 0 };
};

static_assert(sizeof(CStrokeSample) == 28);

// A sample as the cursor overlay keeps it: the point, its index in the
// recorded list (-1 for a new record) and six words for the recorder.
class CStrokeInput {
public:
    CStrokeInput() { point.tilt = 1.0f; }
    CStrokePoint point;
    i32 index { -1 };
    u32 words[6] {};
};

static_assert(sizeof(CStrokeInput) == 52);
