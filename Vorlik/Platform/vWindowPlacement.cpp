#include "Vorlik/Platform/vWindowPlacement.h"

#include <algorithm>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Platform/vWindowHost.h"

namespace {

f32 Clamp01(f32 v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Halves truncated toward zero, as the integer division of the placement
// rules does.
i32 Half(i32 v)
{
    return v / 2;
}

void SizeRect(const vPlacementScreen& screen, const vPlacementWindow& window, u32 flags, CFloatPoint& size,
    vPlacement& out)
{
    i32 W = screen.bounds.Width();
    i32 H = screen.bounds.Height();
    if (out.fillsScreen) {
        out.rect.right = W;
        out.rect.bottom = H;
    } else if (size.x > -1.0f && size.y > -1.0f) {
        if (flags & kPlaceSizeIsFraction) {
            size.x = Clamp01(size.x);
            size.y = Clamp01(size.y);
            out.rect.right = RoundFloatToInt(size.x * f32(W));
            out.rect.bottom = RoundFloatToInt(size.y * f32(H));
        } else {
            out.rect.right = RoundFloatToInt(size.x);
            out.rect.bottom = RoundFloatToInt(size.y);
        }
    } else {
        out.rect.right = window.contentWidth;
        out.rect.bottom = window.contentHeight;
    }
}

i32 PlaceAlong(bool centre, f32 position, bool fraction, i32 span, i32 extent, i32 origin, bool hasRoot,
    i32 rootAt)
{
    if (centre)
        return Half(span) - Half(extent) + origin;
    if (position == -1.0f)
        return hasRoot ? rootAt : 0;
    if (position >= 0.0f)
        return (fraction ? RoundFloatToInt(position * f32(span)) : RoundFloatToInt(position)) + origin;
    return 0;
}

}

CIntRect UsableAreaOf(const vPlacementScreen& screen)
{
    CIntRect work = screen.workArea & screen.bounds;
    if (!screen.workArea.IsEmpty() && !work.IsEmpty())
        return work;
    CIntRect below = screen.bounds;
    below.top = std::min(below.top + std::max(screen.menuBarHeight, 0), below.bottom);
    return below;
}

namespace {

// What the usable area holds of a window's content: the area less the frame.
CIntRect RoomInside(const vPlacementScreen& screen)
{
    CIntRect usable = UsableAreaOf(screen);
    const vFrameInsets& frame = screen.frame;
    return CIntRect(usable.left + frame.left, usable.top + frame.top, usable.right - frame.right,
        usable.bottom - frame.bottom);
}

// A size the usable area cannot hold, frame and all, is cut to what it holds.
void KeepOnTheUsableArea(const CIntRect& room, CIntRect& rect)
{
    rect.right = rect.left + std::min(rect.Width(), std::max(room.Width(), 1));
    rect.bottom = rect.top + std::min(rect.Height(), std::max(room.Height(), 1));
}

}

vPlacement FitToScreen(const vPlacementScreen& screen, const vPlacementWindow& window, u32 flags,
    CFloatPoint& size, const CFloatPoint& position)
{
    vPlacement out;
    out.fillsScreen = flags & kPlaceFillScreen;
    SizeRect(screen, window, flags, size, out);
    CIntRect usable = UsableAreaOf(screen);
    CIntRect room = RoomInside(screen);
    if (out.rect.Width() >= room.Width() && out.rect.Height() >= room.Height()) {
        out.rect = screen.bounds;
        out.fillsScreen = 1;
    }
    if (out.fillsScreen) {
        // Full screen shows the content alone; a window filling the usable
        // area keeps its title bar, borders and own menu bar on it.
        out.rect = window.fullScreenMode ? screen.bounds : room;
        out.fullScreen = window.fullScreenMode;
        return out;
    }
    out.fullScreen = 0;
    KeepOnTheUsableArea(room, out.rect);
    // Centred, the content is centred in the room the frame leaves: the
    // frame is counted once, on both sides, and the whole window is centred.
    bool fraction = flags & kPlacePositionIsFraction;
    bool centreX = flags & kPlaceCentreHorizontally;
    bool centreY = flags & kPlaceCentreVertically;
    i32 dx = PlaceAlong(centreX, position.x, fraction, centreX ? room.Width() : screen.bounds.Width(),
        out.rect.Width(), centreX ? room.left : screen.bounds.left, window.hasRoot, window.rootOnScreen.x);
    i32 dy = PlaceAlong(centreY, position.y, fraction, centreY ? room.Height() : usable.Height(),
        out.rect.Height(), centreY ? room.top : usable.top, window.hasRoot, window.rootOnScreen.y);
    out.rect.Offset(CIntPoint(dx, dy));
    return out;
}

bool SizeContent(const vPlacementScreen& screen, i32 width, i32 height, vContentSizing& out)
{
    if (width < 1 || height < 1)
        return false;
    i32 W = screen.bounds.Width();
    i32 H = screen.bounds.Height();
    i32 w = std::min(width, W);
    i32 h = std::min(height, H);
    out.enterFullScreen = w >= W && h >= H;
    CIntPoint at(screen.bounds.left, screen.bounds.top);
    if (!out.enterFullScreen)
        at += CIntPoint(Half(W - w), Half(H - h));
    out.rect = CIntRect(at.x, at.y, at.x + w, at.y + h);
    return true;
}

bool SizeContentRelative(const vPlacementScreen& screen, f32 fractionX, f32 fractionY, vContentSizing& out)
{
    f32 w = f32(screen.bounds.Width()) * fractionX;
    f32 h = f32(screen.bounds.Height()) * fractionY;
    // Truncation of values beyond the 32-bit range would be undefined.
    if (!(w >= 1.0f && h >= 1.0f && w < 2147483648.0f && h < 2147483648.0f))
        return false;
    return SizeContent(screen, i32(w), i32(h), out);
}

vPlacementScreen PlacementScreenOf(const vWindowHost& window)
{
    vPlacementScreen screen;
    screen.bounds = window.GetScreenRect();
    CIntRect work = window.GetWorkArea();
    screen.menuBarHeight = work.IsEmpty() ? 0 : std::max(0, work.top - screen.bounds.top);
    screen.workArea = work;
    screen.frame = window.GetFrameInsets();
    return screen;
}
