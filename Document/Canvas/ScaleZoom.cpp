/*
 * Squares the setting and maps it through two straight pieces meeting at zoom 1.
 */
#include "Document/Canvas/ScaleZoom.h"

f32 ZoomOfScale(f32 s)
{
    const f32 q = s * s;
    return q < 0.25f ? 2.0f * q + 0.5f : 1.0f + 3.0f * (q - 0.25f) / 0.75f;
}
