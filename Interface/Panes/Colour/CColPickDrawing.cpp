/*
 * Paints the disc and the slider bar, places their markers and follows the mouse while the user
 * drags on either. The quarter disc is centred on its bottom-right pixel, and drawing and marker
 * placement both measure from there. A drag updates colour and hsl in place and sends the colour
 * out with the pane as sender; OnColourSet then leaves hsl alone and calls back into the drawing
 * here. The markers therefore move by way of that message, not from the tracking loops themselves.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Interface/Panes/Colour/CColPick.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Marker positions can be
// negative near the top and left edges.
i32 RoundHalfAway(f64 value) { return i32(std::round(value)); }

// One row of the disc: the colour of each pixel within the outer radius,
// with the shape's alpha; the pixels beyond keep what they hold.
void DrawDiscRow(CPixel* row, const CPixel* shape, i32 width, i32 dy, u32 model, f32 hue)
{
    const f32 outer2 = f32(width) * f32(width);
    const f32 span = f32(width) - kDiscInnerRadius;
    for (i32 x = 0; x < width; ++x) {
        // Distance leftwards from the centre: in a disc 100 wide, x = 99 gives 0 and x = 0 gives
        // 99.
        const i32 dx = width - 1 - x;
        const f32 d2 = f32(dx) * f32(dx) + f32(dy) * f32(dy);
        // Comparing squares spares the square root for pixels outside the disc.
        if (d2 > outer2)
            continue;
        // Runs from 0 at the inner radius to 1 at the outer one. Pixels closer in would come out
        // negative and are held at 0.
        const f32 radius = std::max((std::sqrt(d2) - kDiscInnerRadius) / span, 0.0f);
        const f32 angle = DiscAngle(dx, dy);
        row[x] = PixelWithAlpha(DiscColour(model, angle, radius, hue), PixelAlpha(shape[x]));
    }
}

}

// A failed load leaves the pointer null, so the next call tries again.
CImage* CColPick::DiscShape()
{
    if (!discShape)
        discShape = CImage::CreateFromRes(kDiscShapeImageID);
    return discShape;
}

eResult CColPick::RenderDisc()
{
    if (!disc)
        return eBadParameter;
    CImNav into(disc->GetImage());
    if (!into.locked)
        return eOutOfMemory;
    CImage* shape = DiscShape();
    if (!shape)
        return eResNotFound;
    CImNav from(shape);
    // DrawDiscRow indexes both images with the same x and y, so differing sizes would read outside
    // the shape.
    if (!from.locked || from.width != into.width || from.height != into.height)
        return eCreateFailed;
    for (i32 y = 0; y < into.height; ++y)
        DrawDiscRow(into.Row32(y), from.Row32(y), into.width, into.height - 1 - y, mode, hsl.hue);
    disc->RefreshEffects(0);
    disc->Invalidate(0);
    return eSuccess;
}

eResult CColPick::RenderSlider()
{
    if (!sliderBar)
        return eBadParameter;
    CImNav into(sliderBar->GetImage());
    if (!into.locked)
        return eOutOfMemory;
    const f32 step = 1.0f / f32(into.height);
    for (i32 i = 0; i < into.height; ++i) {
        // The top row stands for 1 and the values fall by one step a row: with 100 rows the last
        // one is 0.01, not 0. Each pixel keeps its own alpha, which preserves the bar's outline.
        const CPixel rowColour = SliderColour(mode, 1.0f - f32(i) * step, hsl);
        CPixel* row = into.Row32(i);
        for (i32 x = 0; x < into.width; ++x)
            row[x] = PixelWithAlpha(rowColour, PixelAlpha(row[x]));
    }
    sliderBar->Invalidate(0);
    return eSuccess;
}

eResult CColPick::PlaceMarkers()
{
    if (!sliderBar || !disc || !discMarker || !sliderMarker)
        return eBadParameter;
    const CDiscValues values = ValuesOf(mode, colour, hsl);
    // An angle of 0 to 1 covers a quarter turn, from the bottom edge up to the right edge. In a
    // disc 101 wide, angle 0 and radius 1 give the centre (0, 100).
    const f64 a = f64(values.angle) * std::numbers::pi * 0.5;
    const f64 last = f64(disc->GetWidth() - 1);
    const f64 r = f64(kDiscInnerRadius) + (last - f64(kDiscInnerRadius)) * f64(values.radius);
    const f64 cx = last - std::cos(a) * r;
    const f64 cy = last - std::sin(a) * r;
    // Half the marker's size is taken off because SetPosition places its corner, not its middle.
    const i32 x = RoundHalfAway(cx - 0.5 * discMarker->GetWidth());
    const i32 y = RoundHalfAway(cy - 0.5 * discMarker->GetHeight());
    if (eResult result = discMarker->SetPosition(x, y, 0); result != eSuccess)
        return result;
    // The slider's value grows upwards while y grows downwards. For a bar of 200, a marker of 10
    // and a value of 0.25, this gives 150 - 5 = 145.
    const f64 along = (1.0 - f64(values.slider)) * f64(sliderBar->GetHeight()) - 0.5 * sliderMarker->GetHeight();
    if (eResult result = sliderMarker->SetY(RoundHalfAway(along), 0); result != eSuccess)
        return result;
    disc->Blit();
    return eSuccess;
}

eResult CColPick::OnDiscPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    // Does not return until the button is released or a send fails.
    return eResult(static_cast<CColPick*>(context)->TrackDisc());
}

eResult CColPick::OnSliderPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint*)
{
    u32 answer = static_cast<CColPick*>(context)->TrackSlider();
    if (handled)
        *handled = reinterpret_cast<vHandled>(pressed);
    return eResult(answer);
}

// Each turn sends the colour, moved or not, so a click without movement
// picks the colour under it; the colour comes back through the root and
// moves the markers while the button is held.
u32 CColPick::TrackDisc()
{
    vCAppServices* app = GetAppServices();
    if (!app || !disc)
        return eSuccess;
    const i32 w = disc->GetWidth();
    const i32 h = disc->GetHeight();
    // No clamped point can equal this, so the first turn always picks.
    CIntPoint last(-1, -1);
    do {
        app->Yield();
        CIntPoint p = app->GetMousePosition();
        disc->ScreenToLocal(p);
        // A pointer dragged outside the disc's rectangle goes on picking at the nearest edge.
        p = CIntPoint(std::clamp(p.x, 0, w - 1), std::clamp(p.y, 0, h - 1));
        if (p != last) {
            PickOnDisc(mode, p, w, h, colour, hsl);
            last = p;
        }
        // colour already holds the new pick when the message returns, so OnColourSet has to redraw
        // even when the arriving colour equals it. A failed send ends the drag.
        if (u32 result = SendToApp(kColourSetMessage, this, i64(u32(colour))); result != eSuccess)
            return result;
    } while (app->IsLButtonDown());
    return eSuccess;
}

// Only the vertical position counts.
u32 CColPick::TrackSlider()
{
    vCAppServices* app = GetAppServices();
    if (!app || !sliderBar)
        return eSuccess;
    const i32 w = sliderBar->GetWidth();
    const i32 h = sliderBar->GetHeight();
    CIntPoint last(-1, -1);
    do {
        app->Yield();
        CIntPoint p = app->GetMousePosition();
        sliderBar->ScreenToLocal(p);
        p = CIntPoint(std::clamp(p.x, 0, w - 1), std::clamp(p.y, 0, h - 1));
        if (p != last) {
            last = p;
            // Picks before sending, so the message carries the colour for this position. A purely
            // sideways move passes the same p.y again.
            PickOnSlider(mode, p.y, h, colour, hsl);
            app->Yield();
        }
        if (u32 result = SendToApp(kColourSetMessage, this, i64(u32(colour))); result != eSuccess)
            return result;
    } while (app->IsLButtonDown());
    return eSuccess;
}
