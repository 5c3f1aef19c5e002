#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/MathUtils.h"
#include "Vorlik/Core/Types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The front and back segments and the two side lines of a quad, crossed
// with one row at a time: GetSegmentXAtY for the first two, GetLineXAtY for
// the other two, in four lanes, lane by lane the same arithmetic, so the
// row's divisions go as one.
class CQuadLines {
public:
    CQuadLines(const CFloatPoint& f0, const CFloatPoint& f1, const CFloatPoint& b0, const CFloatPoint& b1,
        const CFloatPoint& s0, const CFloatPoint& s1, const CFloatPoint& t0, const CFloatPoint& t1)
        : ax { f0.x, b0.x, s0.x, t0.x }
        , ay { f0.y, b0.y, s0.y, t0.y }
        , bx { f1.x, b1.x, s1.x, t1.x }
        , by { f1.y, b1.y, s1.y, t1.y }
    {
    }

    // x[0], x[1]: the front and back segments at y; x[2], x[3]: the side
    // lines; kNoAnswer where there is none.
    void At(f32 y, f32* x) const
    {
#if defined(__SSE2__)
        const __m128 a = _mm_loadu_ps(ay), b = _mm_loadu_ps(by), yy = _mm_set1_ps(y);
        const __m128 dy = _mm_sub_ps(b, a);
        const __m128 q = _mm_div_ps(_mm_sub_ps(yy, a), dy);
        const __m128 across
            = _mm_add_ps(_mm_loadu_ps(ax), _mm_mul_ps(q, _mm_sub_ps(_mm_loadu_ps(bx), _mm_loadu_ps(ax))));
        const __m128 outside = _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(yy, a), _mm_cmplt_ps(yy, b)),
            _mm_and_ps(_mm_cmpgt_ps(yy, a), _mm_cmpgt_ps(yy, b)));
        const __m128 segments = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
        const __m128 none = _mm_or_ps(_mm_cmpeq_ps(dy, _mm_setzero_ps()), _mm_and_ps(outside, segments));
        _mm_storeu_ps(x, _mm_or_ps(_mm_andnot_ps(none, across), _mm_and_ps(none, _mm_set1_ps(kNoAnswer))));
#else
        AtOneByOne(y, x);
#endif
    }

    // The same lane by lane, for processors without the four-lane form.
    void AtOneByOne(f32 y, f32* x) const
    {
        for (i32 i = 0; i < 4; ++i) {
            const CFloatPoint a { ax[i], ay[i] }, b { bx[i], by[i] };
            x[i] = i < 2 ? SegmentXAtY(a, b, y) : LineXAtY(a, b, y);
        }
    }

    // Whether y lies within the y range of segment `lane`'s ends, as
    // GetSegmentXAtY asks before crossing its line.
    bool Spans(i32 lane, f32 y) const
    {
        return !((y < ay[lane] && y < by[lane]) || (y > ay[lane] && y > by[lane]));
    }

    // GetLineXAtY and GetSegmentXAtY, the same arithmetic, here where a
    // row loop can inline them: a small dab is mostly its rows' set-up.
    static f32 LineXAtY(const CFloatPoint& a, const CFloatPoint& b, f32 y)
    {
        f32 dy = b.y - a.y;
        if (dy == 0.0f)
            return kNoAnswer;
        return a.x + (y - a.y) / dy * (b.x - a.x);
    }

    static f32 SegmentXAtY(const CFloatPoint& a, const CFloatPoint& b, f32 y)
    {
        if ((y < a.y && y < b.y) || (y > a.y && y > b.y))
            return kNoAnswer;
        return LineXAtY(a, b, y);
    }

private:
    f32 ax[4], ay[4], bx[4], by[4];
};
