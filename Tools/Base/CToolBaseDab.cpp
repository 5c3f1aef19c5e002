// Dab painting: the head lines of each dab, from the first dab of a stroke
// through the fans at sharp turns to the last, each quad between two head
// lines painted by CToolBaseQuad.cpp over the grain range CToolBaseGrain.cpp
// measures.
#include <algorithm>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/DabPointMaths.h"
#include "Vorlik/Core/MathUtils.h"
#include "Vorlik/Core/RoundFloat.h"

namespace {

CFloatPoint Normalised(CFloatPoint p)
{
    p.Normalise();
    return p;
}

}

bool CToolBase::useReferencePaths = false;
bool CToolBase::allowSmallQuads = true;

// Pressure above 1, or not a number, counts as 1. A width that is negative or not finite becomes
// 0, so callers can multiply by the result without testing it.
f32 CToolBase::HalfWidth(f32 pressure)
{
    f32 w = GetDabSize(pressure < 1.0f ? pressure : 1.0f) * 0.5f;
    return std::isfinite(w) && w > 0.0f ? w : 0.0f;
}

// The tube's head travels from centre to centre once its dab is down.
void CToolBase::FinishTubeDab()
{
    if (toolID == kToolTube) {
        // The distance has to be added before previousCentre is overwritten, or it would come out
        // as zero.
        headTravel += Length(currentCentre - previousCentre);
        previousCentre = currentCentre;
    }
}

u32 CToolBase::QuadInto(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    // The quad reports into a rectangle of its own, merged only on success, so dirty keeps what
    // earlier quads of the same dab put there.
    CIntRect rect;
    u32 r = PaintDabQuad(canvas, target, &rect);
    if (r == 0)
        MergeDirty(dirty, rect);
    return r;
}

u32 CToolBase::PaintFirstDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    f32 w = HalfWidth(currentHead.sample.point.pressure);
    // Read before previousHead.sample is overwritten below, while it still holds the earlier
    // pressure.
    f32 wp = HalfWidth(previousHead.sample.point.pressure);
    f32 wm = (w + wp) * 0.5f;
    CFloatPoint position = currentHead.sample.Position();
    currentHead.SetLine(position, currentHead.perpendicular, w);
    previousHead.sample = currentHead.sample;
    previousHead.sample.corner = 0;
    // The stroke has no earlier line to join, so one is made behind the current position, with the
    // same perpendicular. With half widths 6 and 5 and a first dab length of 1, it lies 5.5
    // behind.
    previousHead.sample.point.position
        = position - Scaled(currentHead.direction, GetFirstDabLength() * wm);
    previousHead.SetLine(previousHead.sample.Position(), currentHead.perpendicular, wp);
    dabKind = kDabFirst;
    PrepareDab(canvas, target);
    u32 r = PaintDabQuad(canvas, target, dirty);
    if (r != 0)
        return r;
    // Counted only once the quad has succeeded. A mean half width of 5.5 adds 11.
    paintedLength += u32(RoundFloatToInt(wm + 5.5f));
    return 0;
}

// Splits a turn into several quads so that the head line swings round in steps. The start and the
// segment are read once, so the steps all divide the same stretch, and each line uses the current
// head's half width.
u32 CToolBase::PaintFan(CCanvas* canvas, CDabTarget* target, CIntRect* dirty, f32 s2)
{
    f32 w = HalfWidth(currentHead.sample.point.pressure);
    CFloatPoint sum = previousHead.perpendicular + currentHead.perpendicular;
    // A head that turned right round has no mean perpendicular; its
    // direction stands between the two.
    CFloatPoint m = s2 > 0.0f ? sum / std::sqrt(s2) : currentHead.direction;
    CFloatPoint from = previousHead.sample.Position();
    CFloatPoint d = currentHead.sample.Position() - from;
    if (s2 < 3.732051f) {
        // Halving the angle twice gives even steps: a turn of 40 degrees puts the lines at 10, 20,
        // 30 and 40 degrees, a quarter of the segment apart. The last is the current head's own
        // line at its own position.
        const CFloatPoint perps[4] = { Normalised(previousHead.perpendicular + m), m,
            Normalised(m + currentHead.perpendicular), currentHead.perpendicular };
        for (i32 j = 1; j <= 4; ++j) {
            currentHead.SetLine(from + Scaled(d, f32(j) / 4.0f), perps[j - 1], w);
            PrepareDab(canvas, target);
            u32 r = QuadInto(canvas, target, dirty);
            if (r != 0)
                return r;
        }
        return 0;
    }
    // A gentler turn needs one line between, halfway along the segment at the mean angle, before
    // the current head's own.
    currentHead.SetLine(from + Scaled(d, 0.5f), m, w);
    PrepareDab(canvas, target);
    u32 r = PaintDabQuad(canvas, target, dirty);
    if (r != 0)
        return r;
    currentHead.SetLine(currentHead.sample.Position(), currentHead.perpendicular, w);
    PrepareDab(canvas, target);
    return QuadInto(canvas, target, dirty);
}

u32 CToolBase::PaintNextDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    dabKind = kDabOrdinary;
    f32 w = HalfWidth(currentHead.sample.point.pressure);
    CFloatPoint s = previousHead.perpendicular + currentHead.perpendicular;
    // For unit perpendiculars this is 2 + 2cos(turn): 4 straight on, 2 at a right angle, 0 when
    // reversed. A turn of 10 degrees gives about 3.97 and takes one quad, 25 degrees gives 3.81
    // and takes two, and 40 degrees gives 3.53 and takes four.
    f32 s2 = s.x * s.x + s.y * s.y;
    CFloatPoint position = currentHead.sample.Position();
    u32 r = 0;
    if (currentHead.sample.corner) {
        dabKind = kDabCornerOut;
        // The corner is painted as two quads. This one carries on past the corner in the old
        // direction; the push is added to the ends as they stand, so they must already hold the
        // head line.
        CFloatPoint push = Scaled(previousHead.direction, GetCornerDabLength() * w);
        currentHead.end0 += push;
        currentHead.end1 += push;
        PrepareDab(canvas, target);
        if ((r = PaintDabQuad(canvas, target, dirty)) != 0)
            return r;
        dabKind = kDabCornerIn;
        // Flipped between the two quads, and not flipped back afterwards, so the dabs that follow
        // keep the new side.
        mirrored = mirrored ? 0 : 1;
        currentHead.SetLine(position, currentHead.perpendicular, w);
        CFloatPoint pull = Scaled(currentHead.direction, GetCornerDabLength() * w);
        // The second quad starts behind the corner in the new direction instead of joining the
        // first. With a half width of 5 and a corner length of 1, its starting line lies 5 back.
        previousHead.end0 = currentHead.end0 - pull;
        previousHead.end1 = currentHead.end1 - pull;
        PrepareDab(canvas, target);
        r = QuadInto(canvas, target, dirty);
    } else if (s2 >= 3.8793852f || std::isnan(s2)) {
        // A sum that is not a number is sent here too; it would fail both comparisons and
        // otherwise end up in the fan.
        currentHead.SetLine(position, currentHead.perpendicular, w);
        PrepareDab(canvas, target);
        r = PaintDabQuad(canvas, target, dirty);
    } else
        r = PaintFan(canvas, target, dirty, s2);
    if (r != 0)
        return r;
    // Grows with pressure, not with the distance covered: pressure 0.625 adds 18.
    paintedLength += u32(RoundFloatToInt(20.0f * currentHead.sample.point.pressure + 5.5f));
    return 0;
}

u32 CToolBase::PaintLastDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty)
{
    bool tap = dabCount == 0;
    // No dab was painted during the stroke, so this one has to stand for all of it. The peak
    // pressure is put in before the half width is taken, so that the width follows it.
    if (tap) {
        previousHead.sample.point.pressure = peakPressure;
        currentHead.sample.point.pressure = peakPressure;
        headTravel = 10000.0f;
    }
    f32 w = HalfWidth(currentHead.sample.point.pressure);
    CFloatPoint position = currentHead.sample.Position();
    if (!tap) {
        if (toolID != kToolOil) {
            CFloatPoint push = Scaled(previousHead.direction, GetLastDabLength() * w);
            currentHead.end0 += push;
            currentHead.end1 += push;
        } else {
            CFloatPoint ahead = previousHead.direction;
            CFloatPoint n = currentHead.perpendicular;
            // The closing line is set ahead and drawn in: at half width 10 its ends lie 7 forward
            // and 7 to either side, each about 9.9 from the centre.
            currentHead.end0 = position + Scaled(ahead - n, 0.7f * w);
            currentHead.end1 = position + Scaled(ahead + n, 0.7f * w);
        }
        dabKind = kDabLast;
    } else {
        f32 turns = currentHead.sample.point.tiltDirection;
        f32 meanTilt = (previousHead.sample.point.tilt + currentHead.sample.point.tilt) * 0.5f;
        // The head's direction replaces the tilt direction here. The quarter turn makes t below
        // equal that direction: (1, 0) gives 0.25 turns, an angle of 450 degrees, and t is (1, 0)
        // again.
        if (meanTilt > 0.95f)
            turns = f32(std::atan2(currentHead.direction.y, currentHead.direction.x) / (2.0 * M_PI) + 0.25);
        f32 a = f32((1.5 - f64(turns)) * 2.0 * M_PI);
        CFloatPoint t { std::sin(a), std::cos(a) };
        CFloatPoint n { std::cos(a), -std::sin(a) };
        dabKind = kDabSingle;
        currentHead.SetLine(position, n, w);
        // Moving the current line forward by f and setting the previous one 2f behind it centres
        // the quad on the position. At half width 5 and depth 1 it reaches 5 each way.
        CFloatPoint f = Scaled(t, GetHeadDepth() * w);
        currentHead.end0 += f;
        currentHead.end1 += f;
        previousHead.end0 = currentHead.end0 - Scaled(f, 2.0f);
        previousHead.end1 = currentHead.end1 - Scaled(f, 2.0f);
        PrepareDab(canvas, target);
    }
    PrepareDab(canvas, target);
    u32 r = PaintDabQuad(canvas, target, dirty);
    if (r != 0)
        return r;
    paintedLength += 500u;
    return 0;
}

void CToolBase::MarkDirtyRect(CCanvas* canvas, const CIntRect* rect)
{
    // The size is tested first because std::clamp needs its upper bound not to be below its lower
    // one.
    if (!canvas || canvas->width <= 0 || canvas->height <= 0)
        return;
    i32 top = std::clamp(rect->top, 0, canvas->height - 1);
    // Bottom and right are the last row and column marked, not one past them, hence the limit of
    // size less one. Clamping keeps the order of the edges, so only a rectangle that came in
    // reversed is turned away below.
    i32 bottom = std::clamp(rect->bottom, 0, canvas->height - 1);
    i32 left = std::clamp(rect->left, 0, canvas->width - 1);
    i32 right = std::clamp(rect->right, 0, canvas->width - 1);
    if (top > bottom || left > right)
        return;
    for (i32 row = top; row <= bottom; ++row)
        canvas->ExtendRowSpan(row, left, right);
    // The row range is only ever widened here, so marks from earlier dabs remain.
    canvas->dirtyRowMin = std::min(canvas->dirtyRowMin, top);
    canvas->dirtyRowMax = std::max(canvas->dirtyRowMax, bottom);
    canvas->ExtendDirtyColumns(left, right);
}
