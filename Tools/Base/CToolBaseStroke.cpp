// The stroke engine: pointer samples become a smoothed path along which dab
// positions are stepped and painted, at most about 30 ms per call.
#include <algorithm>
#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Vorlik/Core/vCAppServices.h"

namespace {
// Positions beyond this many cells are not a pointer on any canvas; such a
// sample is dropped before its arithmetic can overflow the path.
constexpr f32 kFarthestCell = 1.0e6f;
// A spacing below this would step the path without moving along it.
constexpr f32 kLeastSpacing = 0.01f;

// Squared on purpose: callers compare it with squared limits and save the root, so a limit of 25
// means 5 cells.
f32 Length2(const CFloatPoint& p) { return p.x * p.x + p.y * p.y; }

f32 Distance(const CStrokeSample& a, const CStrokeSample& b)
{
    return std::sqrt(Length2(a.Position() - b.Position()));
}

f32 Distance2(const CStrokeSample& a, const CStrokeSample& b) { return Length2(a.Position() - b.Position()); }

bool Acceptable(const CStrokeSample& s)
{
    return s.IsFinite() && std::fabs(s.point.position.x) <= kFarthestCell
        && std::fabs(s.point.position.y) <= kFarthestCell;
}

CStrokeSample Corner0(CStrokeSample s)
{
    s.corner = 0;
    return s;
}

// B + (B - A).
CStrokeSample Reflect(const CStrokeSample& a, const CStrokeSample& b) { return b + (b - a); }

// Evaluates the curve through four samples: u = 0 gives p[1], u = 1 gives p[2], and the outer two
// only shape the bend. Along one axis, 0, 10, 20, 30 at u = 0.5 gives 15.
CFloatPoint CatmullRom(const CStrokeSample* p, f32 u)
{
    auto axis = [u](f32 p0, f32 p1, f32 p2, f32 p3) {
        return 0.5f
            * (2.0f * p1 + u * (p2 - p0) + u * u * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3)
                + u * u * u * (-p0 + 3.0f * p1 - 3.0f * p2 + p3));
    };
    return { axis(p[0].point.position.x, p[1].point.position.x, p[2].point.position.x, p[3].point.position.x),
        axis(p[0].point.position.y, p[1].point.position.y, p[2].point.position.y, p[3].point.position.y) };
}

// Pressure and tilt are blended linearly, so 0.2 to 0.6 at u = 0.25 gives 0.3; the tilt direction
// is taken unblended from p[2]. The position comes from the caller, since it lies on the curve and
// not on the chord.
CStrokeSample Between(const CStrokeSample* p, f32 u, CFloatPoint at, u32 pen)
{
    const CStrokePoint& a = p[1].point;
    const CStrokePoint& b = p[2].point;
    return { at.x, at.y, a.pressure + (b.pressure - a.pressure) * u, a.tilt + (b.tilt - a.tilt) * u,
        b.tiltDirection, pen };
}

// A null canvas or a zoom that is zero, negative or not finite counts as 1, so callers can divide
// by the result.
f32 ZoomOf(const CCanvas* canvas)
{
    f32 zoom = canvas ? canvas->zoom : 1.0f;
    return std::isfinite(zoom) && zoom > 0.0f ? zoom : 1.0f;
}

bool IsZero(const CFloatPoint& p) { return p.x == 0.0f && p.y == 0.0f; }
}

// Normalises the current direction and turns both directions a quarter to get the perpendiculars:
// (1, 0) gives (0, 1). The previous direction is only filled in when it is zero, as at the first
// move, and is not normalised here.
void CToolBase::RenewDirections()
{
    currentHead.direction.Normalise();
    if (IsZero(previousHead.direction))
        previousHead.direction = currentHead.direction;
    currentHead.perpendicular = { -currentHead.direction.y, currentHead.direction.x };
    previousHead.perpendicular = { -previousHead.direction.y, previousHead.direction.x };
}

void CToolBase::UpdateCursor(CCanvas* canvas, const CStrokeSample& sample, u32 blit)
{
    ToolCursorUpdater update = GetToolCursorUpdater();
    if (update && !canvas->IsProxy())
        update(canvas, &sample, blit);
}

// Follows the pointer for the airbrush. Here dabSamples runs newest first, the reverse of
// ShiftDabSamples; BeginStroke sets all three entries alike, so the two orders do not mix.
void CToolBase::TrackAirbrush(CCanvas* canvas, const CStrokeSample& sample)
{
    CStrokeSample* S = dabSamples;
    if (!trackingStarted) {
        S[0] = S[1] = S[2] = lastInput = previousInput = sample;
        trackingStarted = 1;
    }
    f32 zoom = ZoomOf(canvas);
    // Compared with a squared distance: at zoom 4 the limit is 0.25, which is half a cell of
    // movement.
    f32 threshold = zoom > 1.0f ? 1.0f / zoom : 1.0f;
    if (Distance2(sample, lastInput) > threshold) {
        previousHead.sample = currentHead.sample;
        previousHead.direction = currentHead.direction;
        f32 d1 = Distance2(lastInput, previousInput);
        f32 d2 = Distance2(sample, previousInput);
        S[2] = S[1];
        S[1] = S[0];
        S[0] = sample;
        // The squared sides exceed the squared chord when the path turns by more than 90 degrees.
        // From 0 to 10 and back to 5 gives 100 + 25 > 25, a corner; an exact right angle gives
        // equality and is none. The mark goes on the sample after the turn.
        S[0].corner = d1 + Distance2(sample, lastInput) > d2 && d2 > 0.0f ? 1 : 0;
        previousInput = lastInput;
        lastInput = sample;
        if (dabCount > 0 && Distance2(S[2], S[1]) + Distance2(S[1], S[0]) > Distance2(S[2], S[0]))
            S[2].corner = 1;
        CFloatPoint towards = S[0].Position() - currentHead.sample.Position();
        if (S[0].corner || S[1].corner || S[2].corner)
            currentHead.direction = towards;
        else {
            S[1] = Corner0((S[2] + S[0]) / 2.0f);
            // Eight parts of the old unit direction damp the turn: (1, 0) followed by a move of
            // (0, 4) gives (8, 4), about 27 degrees instead of 90. RenewDirections brings the sum
            // back to unit length.
            currentHead.direction = towards + CFloatPoint { 8.0f * previousHead.direction.x, 8.0f * previousHead.direction.y };
        }
        RenewDirections();
        currentHead.sample = S[0];
        if (S[0].corner)
            mirrored = mirrored ? 0 : 1;
    }
    f32 meanTilt = (previousHead.sample.point.tilt + currentHead.sample.point.tilt) * 0.5f;
    if (meanTilt <= 0.98f && IsZero(currentHead.direction))
        currentHead.direction = { 1.0f, 0.0f };
}

// Tracks the pointer so that the head already has a direction when the stroke begins. An
// unacceptable sample changes nothing and still returns 0, so BeginStroke needs its own check.
u32 CToolBase::PrepareStroke(CCanvas* canvas, const CStrokePoint* point)
{
    if (!canvas || !point)
        return eBadParameter;
    CStrokeSample sample(*point);
    if (!Acceptable(sample))
        return 0;
    if (toolID == kToolAirbrush) {
        TrackAirbrush(canvas, sample);
        return 0;
    }
    CStrokeSample* S = dabSamples;
    if (!trackingStarted) {
        S[0] = S[1] = S[2] = sample;
        trackingStarted = 1;
    }
    CFloatPoint d = sample.Position() - currentHead.sample.Position();
    // The move is measured at the canvas's zoom: at zoom 2 anything over about 0.45 cells counts.
    if (std::sqrt(Length2(d)) * ZoomOf(canvas) > 0.901f) {
        previousHead.sample = currentHead.sample;
        previousHead.direction = currentHead.direction;
        S[2] = S[1];
        S[1] = S[0];
        S[0] = CStrokeSample(sample.point.position.x, sample.point.position.y, 0.0f, 1.0f, 0.0f, 0);
        // Two steps in a row of under 1.42 cells, which still admits a diagonal step of 1.414, are
        // smoothed, and the direction is then taken across both of them.
        if (Distance(S[2], S[1]) < 1.42f && Distance(S[1], S[0]) < 1.42f) {
            S[1] = Corner0((S[2] + S[0]) / 2.0f);
            d = S[0].Position() - S[2].Position();
        }
        d += CFloatPoint { 8.0f * previousHead.direction.x, 8.0f * previousHead.direction.y };
        f32 length = std::sqrt(Length2(d));
        // A sum of zero length keeps the old direction rather than dividing by zero.
        if (length > 0.0f)
            currentHead.direction = d / length;
    }
    f32 meanTilt = (previousHead.sample.point.tilt + currentHead.sample.point.tilt) * 0.5f;
    if (meanTilt <= 0.98f && IsZero(currentHead.direction))
        currentHead.direction = { 1.0f, 0.0f };
    currentHead.sample = sample;
    return 0;
}

u32 CToolBase::BeginStroke(CCanvas* canvas, CStrokeContext* target, const CStrokePoint* point)
{
    (void)target;
    // Also rejects a null canvas or point, so both can be dereferenced below.
    u32 r = PrepareStroke(canvas, point);
    if (r != 0)
        return r;
    CStrokeSample sample(*point);
    // An unusable first sample is replaced by the head's last tracked one, so the path starts at
    // an acceptable position.
    if (!Acceptable(sample))
        sample = Corner0(currentHead.sample);
    dabCount = 0;
    continueCount = 0;
    // Far below any pressure in 0..1, so the first sample in ContinueStroke sets the peak.
    peakPressure = -10000.0f;
    headTravel = 0.0f;
    distanceSinceDab = 0.0f;
    pathPosition = 0.0f;
    previousHead.grainLow = previousHead.grainHigh = -1;
    previousCentre = { -2.0e9f, 0.0f };
    history.RemoveAll();
    history.Add(sample);
    lastInput = previousInput = sample;
    dabSamples[0] = dabSamples[1] = dabSamples[2] = sample;
    canvas->ResetDirtySpans();
    previousHead.end0 = previousHead.end1 = { -10000.0f, -10000.0f };
    // The paint on the head is carried over only after a finished stroke with dirty still 0;
    // otherwise each cell is cleared. This must be tested before dirty is reset below.
    if (!(strokeCount > 0 && dirty == 0)) {
        for (CLoadCell& entry : currentHead.load)
            entry = CLoadCell {};
    }
    LoadBrush();
    dirty = 0;
    // Copied after LoadBrush so that both heads start the stroke with the same load.
    for (i32 i = 0; i < kHeadEntries; ++i)
        previousHead.load[i] = currentHead.load[i];
    sampleTimer.Start();
    dabTimer.Start();
    return 0;
}

bool CToolBase::GetStrokePoint(CStrokePoint& point) const
{
    // During a stroke this is the sample as FilterSample kept it, which may differ from the raw
    // pointer position.
    point = lastInput.point;
    return true;
}

void CToolBase::SetStrokePoint(const CStrokePoint& point)
{
    // A turn belongs to the old tool's path, not to this one's.
    lastInput = CStrokeSample(point);
}

// Decides whether a sample joins the path. It changes the caller's sample in place, and returns
// false when the sample is dropped, leaving lastInput and the path as they were.
bool CToolBase::FilterSample(CCanvas* canvas, CStrokeSample* sample, u32 filter)
{
    u32 pen = sample->point.penFlag;
    // Without the pen flag the sample is averaged with the last kept one: 10 after 0 becomes 5.
    if (!pen)
        *sample = (*sample + lastInput) / 2.0f;
    f32 m2 = Distance2(*sample, lastInput);
    // With filtering on, samples less than 18 ms after the last timer start are dropped, except a
    // pen move of more than 5 cells, which would otherwise cut a fast curve short.
    if (filter && sampleTimer.GetElapsedMilliseconds() < 18 && !(pen && m2 > 25.0f))
        return false;
    sampleTimer.Start();
    // A squared limit again. Tools that paint when still and do not skip still samples pass it
    // without moving, which feeds the path while the pointer rests.
    if (m2 <= 1.0f / ZoomOf(canvas) && !(PaintsWhenStill() && !SkipsStillSamples()))
        return false;
    i32 n = history.count;
    if (n >= kPathHistoryLimit || history.Add(Corner0(*sample)) != eSuccess)
        return false;
    if (n >= 2) {
        f32 d1 = Distance2(lastInput, previousInput);
        f32 d2 = Distance2(*sample, previousInput);
        // n was read before the Add, so it indexes the new entry. The mark therefore sits just
        // after the turning point, which is where NextDabPosition looks for it.
        if (d1 + m2 > d2 && d2 > 0.0f)
            history[n].corner = 1;
    }
    previousInput = lastInput;
    lastInput = Corner0(*sample);
    return true;
}

u32 CToolBase::ContinueStroke(CCanvas* canvas, CStrokeContext* target, const CStrokePoint* point, u32 filter)
{
    if (!canvas || !point)
        return eBadParameter;
    CStrokeSample sample(*point);
    if (!Acceptable(sample))
        return 0;
    peakPressure = std::max(peakPressure, sample.point.pressure);
    // Until the first dab is painted, all waiting samples are raised to the highest pressure so
    // far, so the stroke does not open with the faint pressure of first contact.
    if (dabCount == 0) {
        for (CStrokeSample& s : dabSamples)
            s.point.pressure = peakPressure;
        lastInput.point.pressure = peakPressure;
        sample.point.pressure = peakPressure;
        for (CStrokeSample& s : history)
            s.point.pressure = peakPressure;
    }
    // The result is ignored because the path may still hold distance left over from an earlier
    // call, even when this sample is dropped.
    FilterSample(canvas, &sample, filter);
    CTimer loop;
    CIntRect accumulated;
    while (NextDabPosition(canvas)) {
        previousHead.sample = currentHead.sample;
        // The head takes the oldest of the three queued positions, so painting runs two positions
        // behind the walk; EndStroke makes up the rest.
        currentHead.sample = dabSamples[0];
        CIntRect rect;
        u32 r = dabCount == 0 ? PaintFirstDab(canvas, target, &rect) : PaintNextDab(canvas, target, &rect);
        if (r != 0)
            return r;
        ++dabCount;
        if (!rect.IsEmpty()) {
            MarkDirtyRect(canvas, &rect);
            MergeDirty(&accumulated, rect);
        }
        // Stopping here loses nothing: the unwalked path stays in history and pathPosition, and
        // the next call goes on from there.
        if (loop.GetElapsedMilliseconds() > 30) {
            if (vCAppServices* app = GetAppServices())
                app->Yield();
            break;
        }
    }
    if (!accumulated.IsEmpty()) {
        // Blit is 0 because the render follows at once; with nothing to render, the cursor is
        // asked to blit itself.
        UpdateCursor(canvas, sample, 0);
        eResult r = canvas->RenderRect(&accumulated, 1);
        if (r != eSuccess)
            return r;
        canvas->ResetDirtySpans();
    } else
        UpdateCursor(canvas, sample, 1);
    ++continueCount;
    return 0;
}

// Queues a new position, oldest in S[0] and newest in S[2], and derives the head's direction from
// it. With chordMode set, the first position also gives the stroke its opening direction.
void CToolBase::ShiftDabSamples(const CStrokeSample& next, i32 chordMode)
{
    CStrokeSample* S = dabSamples;
    S[0] = S[1];
    S[1] = S[2];
    S[2] = next;
    if (dabCount >= 1 && Distance2(S[2], S[1]) + Distance2(S[1], S[0]) > Distance2(S[2], S[0]))
        S[2].corner = 1;
    bool corner = S[0].corner || S[1].corner || S[2].corner;
    // The middle position is smoothed only when none of the three is a corner, so sharp turns stay
    // sharp.
    if (!corner)
        S[1] = Corner0((S[2] + S[0]) / 2.0f);
    previousHead.direction = currentHead.direction;
    CFloatPoint towards = S[0].Position() - currentHead.sample.Position();
    if (corner)
        currentHead.direction = towards;
    else if (dabCount > 0) {
        f32 k = GetTurnInertia();
        currentHead.direction = towards + CFloatPoint { k * previousHead.direction.x, k * previousHead.direction.y };
    } else if (chordMode) {
        // Before the first dab there is no direction to lean on, so the chord supplies it.
        // Starting at 0 with a position at 8, S becomes 4, 6, 8 and the direction is 8 - 4,
        // normalised below.
        S[0] = S[1];
        S[1] = Corner0((S[2] + S[0]) / 2.0f);
        previousHead.direction = currentHead.direction = S[2].Position() - S[0].Position();
    }
    RenewDirections();
    // The walk for tools that paint when still relies on this reset; the other walk has already
    // cleared the distance.
    distanceSinceDab = 0.0f;
}

// Walks the path until the next dab is due, queues it and returns 1, or returns 0 when too few
// entries remain. The whole part of pathPosition is the segment and the fraction the place in it:
// 1.25 is a quarter of the way from history[1] to history[2].
u32 CToolBase::NextDabPosition(CCanvas* canvas)
{
    const f32 zoom = ZoomOf(canvas);
    for (;;) {
        i32 n = history.count;
        if (n < kWalkEntries)
            return 0;
        bool found = false;
        CStrokeSample next;
        f32& t = pathPosition;
        if (t < f32(n - 1)) {
            i32 i = i32(t);
            f32 frac = t - f32(i);
            CStrokeSample p[4] = { history[std::max(i - 1, 0)], history[i], history[std::min(i + 1, n - 1)],
                history[std::min(i + 2, n - 1)] };
            // A mark on p[2] means the path turned at p[1], and one on p[3] that it turns at p[2].
            // The point beyond the turn is replaced by a mirrored one, so the curve does not bend
            // round the corner.
            if (p[2].corner)
                p[0] = Reflect(p[2], p[1]);
            if (p[3].corner)
                p[3] = Reflect(p[1], p[2]);
            f32 seg = Distance(p[2], p[1]);
            f32 pressure = p[1].point.pressure + (p[2].point.pressure - p[1].point.pressure) * frac;
            pressure = std::isnan(pressure) ? 1.0f : std::clamp(pressure, 0.0f, 1.0f);
            f32 s = GetSpacing(GetDabSize(pressure));
            // Written as a negation so that a spacing that is not a number is caught too.
            if (!(s >= kLeastSpacing))
                s = kLeastSpacing;
            if (!PaintsWhenStill()) {
                if (zoom > 1.0f) {
                    bool wide = toolID == kToolOil || toolID == kToolPaletteKnife;
                    f32 f1 = toolID == kToolOil ? 0.6f : (toolID == kToolPaletteKnife ? 1.1f : 0.5f);
                    f32 f2 = wide ? 1.1f : 0.5f;
                    // Zoomed in, the spacing is divided by the zoom twice, with a floor each time.
                    // At zoom 2 a spacing of 8 becomes 4 and then 2; for oil, 2 becomes 1 and then
                    // 1.1.
                    f32 r = std::max(s / zoom, f1);
                    s = std::max(r / zoom, f2);
                }
                // The place of the next dab along the straight segment. With seg 10, frac 0.2,
                // spacing 5 and 1 already travelled, it is 2 + 4 = 6, so u is 0.6. Past the end,
                // the remaining 8 cells are carried into the next segment.
                f32 target = seg * frac + (s - distanceSinceDab);
                if (seg <= 0.0f || target >= seg) {
                    distanceSinceDab += (1.0f - frac) * seg;
                    t = f32(i + 1);
                } else {
                    // A spacing that shrank after distance was carried over can make target
                    // negative.
                    f32 u = std::max(0.0f, target / seg);
                    t = f32(i) + u;
                    distanceSinceDab = 0.0f;
                    next = Between(p, u, CatmullRom(p, u), p[1].point.penFlag | p[2].point.penFlag);
                    found = true;
                }
            } else {
                // The curve's speed near the middle sets the step: at 10 cells per unit of u, dt
                // is 0.025 at zoom 1, or a quarter of a cell. The floor of 1/65536 bounds the
                // steps in one segment.
                f32 l = std::sqrt(Length2(CatmullRom(p, 0.3751f) - CatmullRom(p, 0.375f)));
                f32 dt = (l != 0.0f ? 0.0001f / l : 1.0e6f) / (4.0f * zoom);
                if (!(dt >= 1.0f / 65536.0f))
                    dt = 1.0f / 65536.0f;
                // When the two ends coincide, starting this close to 1 makes the loop test a
                // single point.
                f32 u = Distance(p[1], p[2]) < 0.0002f ? std::max(0.0f, 1.0f - 0.9f * dt) : frac;
                CFloatPoint b = CatmullRom(p, u);
                for (; u < 1.0f; u += dt) {
                    CFloatPoint a = CatmullRom(p, u);
                    distanceSinceDab += std::sqrt(Length2(a - b));
                    b = a;
                    if (distanceSinceDab >= s) {
                        t = f32(i) + u;
                        next = Between(p, u, a, 0);
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    t = f32(i + 1);
                    // Lets a resting pointer go on painting: the segment's end becomes a dab
                    // although the spacing was not reached, once more than 3 ms have passed since
                    // the last one.
                    if (!SkipsStillSamples() && dabTimer.GetElapsedMilliseconds() > 3) {
                        next = p[2];
                        found = true;
                    }
                }
            }
            if (found)
                ShiftDabSamples(next, PaintsWhenStill() ? 0 : 1);
        }
        // Drops the oldest entry but keeps one before the current segment for p[0]: 2.3 becomes
        // 1.3. It also shortens the path, which is what finally ends the loop.
        if (t >= 2.0f) {
            history.RemoveAt(0, 1);
            t -= 1.0f;
        }
        if (found) {
            dabTimer.Start();
            return 1;
        }
    }
}

// Whether the path holds more than the stroke's first point, or the
// release lies farther from it than a sample the filter keeps.
bool CToolBase::LeftItsStart(CCanvas* canvas, const CStrokeSample& release) const
{
    if (history.count == 0)
        return false;
    return history.count >= 2 || Distance2(release, history[0]) > 1.0f / ZoomOf(canvas);
}

// Paints what is left of the path at release. Unlike ContinueStroke it does not stop on time,
// since no later call would finish the path; it only renders in between.
u32 CToolBase::PaintTail(CCanvas* canvas, CDabTarget* target, CIntRect* accumulated, f32* fade)
{
    CTimer timer;
    while (NextDabPosition(canvas)) {
        previousHead.sample = currentHead.sample;
        currentHead.sample = dabSamples[0];
        if (history.count <= 4) {
            if (toolID == kToolOil)
                currentHead.sample.point.pressure *= *fade;
            *fade = (*fade + 0.0499f) * *fade;
        }
        CIntRect rect;
        // A head without a direction paints nothing, yet the position still counts as a dab.
        if (!IsZero(currentHead.direction)) {
            u32 r = dabCount == 0 ? PaintFirstDab(canvas, target, &rect) : PaintNextDab(canvas, target, &rect);
            if (r != 0)
                return r;
        }
        ++dabCount;
        if (!rect.IsEmpty()) {
            MarkDirtyRect(canvas, &rect);
            MergeDirty(accumulated, rect);
        }
        if (timer.GetElapsedMilliseconds() > 100 && !accumulated->IsEmpty()) {
            eResult r = canvas->RenderRect(accumulated, 1);
            if (r != eSuccess)
                return r;
            *accumulated = CIntRect {};
            timer.Start();
        }
    }
    return 0;
}

u32 CToolBase::EndStroke(CCanvas* canvas, CStrokeContext* target, const CStrokePoint* point)
{
    if (!canvas || !point)
        return eBadParameter;
    CStrokeSample sample(*point);
    if (!Acceptable(sample))
        sample = lastInput;
    f32 fade = 1.0f;
    CIntRect accumulated;
    // A stroke that left its first point is painted along its path to the
    // release, also when its samples were too few for a dab before it (a
    // quick drag, or motion the host merged into one event): only a stroke
    // that never left its first point is a tap, the closing dab alone.
    // Otherwise a drag across paint left one dab at its start, an eraser's
    // a pale speck, and nothing along the way.
    if (dabCount >= 1 || LeftItsStart(canvas, sample)) {
        if (dabCount == 0)
            sample.point.pressure = std::max(sample.point.pressure, peakPressure);
        // The walk stops with fewer than kWalkEntries entries, so the release is added twice to
        // let the segment leading up to it be walked.
        history.Add(Corner0(sample));
        history.Add(Corner0(sample));
        // A path of its first point alone needs the release once more for
        // the four entries a walk looks at.
        for (i32 i = history.count; i < kWalkEntries; ++i)
            history.Add(Corner0(sample));
        fade = 0.95f;
        u32 r = PaintTail(canvas, target, &accumulated, &fade);
        if (r != 0)
            return r;
        if (!accumulated.IsEmpty()) {
            eResult rendered = canvas->RenderRect(&accumulated, 1);
            if (rendered != eSuccess)
                return rendered;
        }
        // Already rendered, so the closing dabs start with an empty rectangle.
        accumulated = CIntRect {};
    }
    auto moveHeadTo = [&](const CStrokeSample& s) {
        previousHead.direction = currentHead.direction;
        RenewDirections();
        previousHead.sample = currentHead.sample;
        currentHead.sample = s;
    };
    auto mark = [&](const CIntRect& rect) {
        ++dabCount;
        if (!rect.IsEmpty()) {
            MarkDirtyRect(canvas, &rect);
            MergeDirty(&accumulated, rect);
        }
    };
    // The walk leaves two queued positions unpainted. The middle one is painted only in a longer
    // stroke; the newest is always left for PaintLastDab.
    if (continueCount >= 4 && dabCount >= 2 && !SkipsStillSamples()) {
        moveHeadTo(dabSamples[1]);
        if (toolID == kToolOil)
            currentHead.sample.point.pressure *= fade;
        fade = (fade + 0.0499f) * fade;
        CIntRect rect;
        u32 r = PaintNextDab(canvas, target, &rect);
        if (r != 0)
            return r;
        mark(rect);
    }
    moveHeadTo(dabSamples[2]);
    if (SkipsStillSamples() && dabCount == 0)
        currentHead.sample.point.pressure = peakPressure;
    else if (toolID == kToolOil)
        currentHead.sample.point.pressure *= fade;
    CIntRect rect;
    u32 r = PaintLastDab(canvas, target, &rect);
    if (r != 0)
        return r;
    mark(rect);
    if (!accumulated.IsEmpty()) {
        eResult rendered = canvas->RenderRect(&accumulated, 1);
        if (rendered != eSuccess)
            return rendered;
    }
    history.RemoveAll();
    // Widened before adding so the count wraps to 0 instead of overflowing; BeginStroke then
    // clears the load as for a first stroke.
    strokeCount = i64(strokeCount) + 1 > INT32_MAX ? 0 : strokeCount + 1;
    // Reseeded from the stroke count, so these values do not depend on how many dabs this stroke
    // painted.
    randomState[0] = u32(strokeCount);
    randomState[1] = 0;
    headTravel = 0.0f;
    return 0;
}
