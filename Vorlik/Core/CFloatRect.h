#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CIntRect.h"

class CFloatRect {
public:
    constexpr CFloatRect() = default;
    constexpr CFloatRect(f32 left_, f32 top_, f32 right_, f32 bottom_)
        : left(left_)
        , top(top_)
        , right(right_)
        , bottom(bottom_)
    {
    }
    constexpr CFloatRect(const CFloatPoint& topLeft, const CFloatPoint& bottomRight)
        : CFloatRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y)
    {
    }
    explicit constexpr CFloatRect(const CIntRect& r)
        : CFloatRect(f32(r.left), f32(r.top), f32(r.right), f32(r.bottom))
    {
    }

    CFloatPoint TopLeft() const { return { left, top }; }
    CFloatPoint BottomRight() const { return { right, bottom }; }

    void Normalise();
    // An edge keeps its value only when it is already at least as far out as
    // r's by an ordered comparison, so a NaN edge takes r's value.
    bool Union(const CFloatRect& r);

    f32 left { 0.0f };
    f32 top { 0.0f };
    f32 right { 0.0f };
    f32 bottom { 0.0f };
};
static_assert(sizeof(CFloatRect) == 16);
