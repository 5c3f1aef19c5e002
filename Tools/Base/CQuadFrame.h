#pragma once

#include <cmath>

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/Types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class CImNav8;

// What the scan conversion of one dab quad works out once, before its
// rows: the corners, the side slopes and edge scales, the reciprocals that
// give (u, v) along the edges, the rows to paint and the paper under them.
struct CQuadFrame {
    CFloatPoint p0, p1, c0, c1;
    // 5 or 6 where the front and back cross (the front's first or second
    // end then being the crossing), else −1.
    i32 crossing { -1 };
    CFloatPoint back, spread;
    f32 k0 { 0.0f }, k1 { 0.0f }, e0 { 1.0f }, e1 { 1.0f };
    f32 rb { 1.0f }, rf { 1.0f }, r0 { 1.0f }, r1 { 1.0f };
    bool skipFirst { false }, skipLast { false };
    i32 cornerRow1 { 0 }, cornerRow2 { 0 };
    i32 firstRow { 0 }, endRow { 0 };
    // The cell map's width: rows are cut to 0 .. width.
    i32 width { 0 };
    const CImNav8* paper { nullptr };
    i32 grainDepth { 0 };
    bool hasGrain { false };
    i64 step { 0 };
    i64 grainW { 1 }, grainH { 1 };
    // The first row's paper position, 16.16, within the paper.
    i64 gy { 0 };

    // The side slopes k0, k1 (|x / y| of each side, |x| for a level one),
    // the edge scales e0, e1 (1 / k past a slope of 1, else 1) and the
    // reciprocals rb, rf, r0, r1 of the back's, front's and sides' heights
    // (1 for a height of 0), from the back, front and side vectors.
    void SetSlopes(const CFloatPoint& back, const CFloatPoint& front, const CFloatPoint& side0,
        const CFloatPoint& side1)
    {
#if defined(__SSE2__)
        // By two divisions of four lanes and one of two that waits for the
        // slopes, instead of eight one by one: each lane's quotient is the
        // one a single division gives, and a divisor of 0 stands in as 1,
        // which leaves its numerator as it is.
        const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
        const __m128 heights = _mm_setr_ps(back.y, front.y, side0.y, side1.y);
        const __m128 isZero = _mm_cmpeq_ps(heights, zero);
        const __m128 ys = _mm_or_ps(_mm_andnot_ps(isZero, heights), _mm_and_ps(isZero, one));
        alignas(16) f32 r[4];
        _mm_store_ps(r, _mm_div_ps(one, ys));
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 k = _mm_and_ps(absMask,
            _mm_div_ps(_mm_setr_ps(side0.x, side1.x, 0.0f, 0.0f), _mm_shuffle_ps(ys, one, _MM_SHUFFLE(0, 0, 3, 2))));
        const __m128 steep = _mm_cmpgt_ps(k, one);
        const __m128 e = _mm_div_ps(one, _mm_or_ps(_mm_and_ps(steep, k), _mm_andnot_ps(steep, one)));
        alignas(16) f32 ke[4];
        _mm_store_ps(ke, _mm_movelh_ps(k, e));
        k0 = ke[0];
        k1 = ke[1];
        e0 = ke[2];
        e1 = ke[3];
        rb = r[0];
        rf = r[1];
        r0 = r[2];
        r1 = r[3];
#else
        SetSlopesOneByOne(back, front, side0, side1);
#endif
    }

    // The same one division at a time, for processors without the
    // four-lane form.
    void SetSlopesOneByOne(const CFloatPoint& back, const CFloatPoint& front, const CFloatPoint& side0,
        const CFloatPoint& side1)
    {
        k0 = side0.y != 0.0f ? std::fabs(side0.x / side0.y) : std::fabs(side0.x);
        k1 = side1.y != 0.0f ? std::fabs(side1.x / side1.y) : std::fabs(side1.x);
        e0 = k0 > 1.0f ? 1.0f / k0 : 1.0f;
        e1 = k1 > 1.0f ? 1.0f / k1 : 1.0f;
        auto reciprocal = [](f32 v) { return v != 0.0f ? 1.0f / v : 1.0f; };
        rb = reciprocal(back.y);
        rf = reciprocal(front.y);
        r0 = reciprocal(side0.y);
        r1 = reciprocal(side1.y);
    }
};
