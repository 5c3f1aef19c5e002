#pragma once

#include <cmath>

#include "Tools/Paint/PaintCellMath.h"
#include "Vorlik/Core/vCStream.h"

// Readers for the fields of a tool's own settings part that read a field
// only while it lies wholly inside the part (`length` bytes from `start`),
// so a part from an older writer leaves the later settings as they were.
namespace own_settings {

inline bool Inside(vCStream* stream, i32 length, i64 start, i64 bytes)
{
    return stream->GetPosition() - start + bytes <= i64(length);
}

// A setting of 0..1: a value that is not finite leaves it as it was, the
// others are clamped.
inline eResult ReadUnit(vCStream* stream, i32 length, i64 start, f32* setting)
{
    if (!Inside(stream, length, start, 4))
        return eSuccess;
    f32 value = 0.0f;
    eResult r = stream->ReadFloat(value);
    if (r == eSuccess && std::isfinite(value))
        *setting = paint_math::ClampUnit(value);
    return r;
}

// An on/off flag, kept as 0 or 1.
inline eResult ReadFlag(vCStream* stream, i32 length, i64 start, u32* flag)
{
    if (!Inside(stream, length, start, 4))
        return eSuccess;
    u32 value = 0;
    eResult r = stream->ReadBool(value);
    if (r == eSuccess)
        *flag = value != 0 ? 1 : 0;
    return r;
}

}
