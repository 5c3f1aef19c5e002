/*
 * Stands in for a desktop window by keeping its content in memory. Drawing calls clip to the
 * content, write premultiplied pixels into one buffer and append the area they changed to a list
 * the test reads. Injected input becomes events posted through the input router to the sink,
 * except dropped files, which go to the sink directly. Content size and buffer change together, so
 * row offsets always use the current width. Drawing has no effect before creation or after
 * destruction.
 */
#include "Vorlik/Platform/Backends/vWindowHeadless.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/vDropList.h"
#include "Vorlik/Platform/vInputMaking.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vPresentPixels.h"
#include "Vorlik/Platform/vScreenMonitors.h"
#include "Vorlik/Platform/vSplashWindows.h"

vWindowHeadless::~vWindowHeadless()
{
    Destroy();
}

bool vWindowHeadless::Create(i32 width, i32 height, bool)
{
    if (m_created || width < 1 || height < 1)
        return false;
    m_created = true;
    ResizeContent(width, height);
    // The splash class must be set before creation, as this is the one place that acts on it.
    if (!splashClass.empty())
        vSplashWindows::Add(this);
    return true;
}

void vWindowHeadless::Destroy()
{
    // Runs again from the destructor after an explicit call, so each step has to bear a window
    // already destroyed. The sink pointer itself is kept, so a window created again still posts to
    // it.
    vSplashWindows::Remove(this);
    vInputRouter::Get().ForgetSink(m_sink);
    m_created = m_visible = m_fullScreen = m_iconified = false;
    m_pixels.clear();
    m_width = m_height = 0;
}

void vWindowHeadless::ResizeContent(i32 width, i32 height)
{
    // Callers pass sizes of at least 1. Widening before the multiplication keeps large sizes from
    // overflowing i32.
    std::vector<u32> pixels(size_t(width) * size_t(height), 0);
    // Rows are copied one by one because the row length changes: going from 4 × 3 to 6 × 2 keeps
    // two rows of 4 pixels and leaves columns 4 and 5 zero. With an old size of 0 the loop never
    // indexes the empty buffer.
    for (i32 y = 0; y < std::min(height, m_height); ++y)
        std::memcpy(&pixels[size_t(y) * size_t(width)], &m_pixels[size_t(y) * size_t(m_width)],
            size_t(std::min(width, m_width)) * 4);
    m_pixels.swap(pixels);
    m_width = width;
    m_height = height;
}

bool vWindowHeadless::SetTitle(const std::string& title)
{
    if (!m_created)
        return false;
    m_title = title;
    return true;
}

void vWindowHeadless::Present(const u32* pixels, i64 rowPixels, i32 imageWidth, i32 imageHeight, const CIntRect& rect)
{
    if (!m_created || !pixels)
        return;
    // The rectangle means the same place in image and window, so it is clipped to both: a 100 × 50
    // image in an 80 × 60 window cuts (70, 40)–(120, 70) to (70, 40)–(80, 50).
    CIntRect area = rect & CIntRect(0, 0, std::min(imageWidth, m_width), std::min(imageHeight, m_height));
    if (area.IsEmpty())
        return;
    for (i32 y = area.top; y < area.bottom; ++y)
        PremultiplyRow(pixels + i64(y) * rowPixels + area.left, &m_pixels[size_t(y) * size_t(m_width) + size_t(area.left)],
            area.Width());
    redrawn.push_back(area);
}

void vWindowHeadless::PresentAt(const u32* pixels, i64 rowPixels, const CIntRect& rect)
{
    if (!m_created || !pixels)
        return;
    const CIntRect area = rect & CIntRect(0, 0, m_width, m_height);
    if (area.IsEmpty())
        return;
    // Here the first source pixel belongs to the rectangle's own corner, before clipping. With a
    // corner at (-3, -2), reading starts at row 2, column 3 of the source.
    for (i32 y = area.top; y < area.bottom; ++y)
        PremultiplyRow(pixels + i64(y - rect.top) * rowPixels + (area.left - rect.left),
            &m_pixels[size_t(y) * size_t(m_width) + size_t(area.left)], area.Width());
    redrawn.push_back(area);
}

bool vWindowHeadless::ReadShown(const CIntRect& rect, u32* pixels, i64 rowPixels) const
{
    // A rectangle partly outside is refused whole, with the output left untouched.
    if (!m_created || !pixels || rect.IsEmpty() || (rect & CIntRect(0, 0, m_width, m_height)) != rect)
        return false;
    for (i32 y = rect.top; y < rect.bottom; ++y)
        UnpremultiplyRow(&m_pixels[size_t(y) * size_t(m_width) + size_t(rect.left)],
            pixels + i64(y - rect.top) * rowPixels, rect.Width());
    return true;
}

void vWindowHeadless::CopyWithin(const CIntRect& source, const CIntPoint& to)
{
    CIntRect bounds(0, 0, m_width, m_height);
    CIntPoint shift = to - CIntPoint(source.left, source.top);
    // The last term keeps the destination inside too: in a window 100 wide, moving columns 0–50 to
    // 70 gives a shift of 70 and leaves 0–30, which land on 70–100.
    CIntRect from = source & bounds & (bounds - shift);
    if (from.IsEmpty())
        return;
    auto copyRow = [&](i32 y) {
        std::memmove(&m_pixels[size_t(y + shift.y) * size_t(m_width) + size_t(from.left + shift.x)],
            &m_pixels[size_t(y) * size_t(m_width) + size_t(from.left)], size_t(from.Width()) * 4);
    };
    // Moving down goes from the bottom row up, or a row would be overwritten before it is read.
    // Overlap within one row is left to memmove.
    if (shift.y > 0) {
        for (i32 y = from.bottom - 1; y >= from.top; --y)
            copyRow(y);
    } else {
        for (i32 y = from.top; y < from.bottom; ++y)
            copyRow(y);
    }
    redrawn.push_back(from + shift);
}

void vWindowHeadless::SetContentRect(const CIntRect& rect)
{
    if (!m_created || rect.Width() < 1 || rect.Height() < 1)
        return;
    m_origin = CIntPoint(rect.left, rect.top);
    // A move alone posts no event; the new size is in place before the resize event goes out.
    if (rect.Width() != m_width || rect.Height() != m_height) {
        ResizeContent(rect.Width(), rect.Height());
        Post(MakeResizeEvent(m_width, m_height));
    }
}

void vWindowHeadless::WarpPointer(const CIntPoint& screen)
{
    warps.push_back(screen);
    m_pointer = screen;
    m_pointerKnown = true;
}

bool vWindowHeadless::IsPointerInside() const
{
    // The pointer counts as one pixel, so the right and bottom edges are outside: at origin 10 and
    // width 100, x = 110 is not inside.
    return m_visible && !m_iconified && CIntRect(m_origin.x, m_origin.y, m_origin.x + m_width, m_origin.y + m_height)
        .Intersects(CIntRect(m_pointer.x, m_pointer.y, m_pointer.x + 1, m_pointer.y + 1));
}

void vWindowHeadless::SetScreen(const CIntRect& screen, const CIntRect& workArea)
{
    m_monitors = { { screen, workArea, true } };
}

void vWindowHeadless::SetMonitors(const std::vector<Monitor>& monitors)
{
    // An empty list is ignored, since choosing a monitor needs at least one entry.
    if (!monitors.empty())
        m_monitors = monitors;
}

const vWindowHeadless::Monitor& vWindowHeadless::MonitorOfWindow() const
{
    vScreenMonitors screen;
    for (const Monitor& monitor : m_monitors) {
        // Taken before the push, the size is this monitor's index; the first primary wins.
        if (monitor.primary && screen.primary < 0)
            screen.primary = i32(screen.bounds.size());
        screen.bounds.push_back(monitor.bounds);
    }
    CIntRect shown(m_origin.x - m_frame.left, m_origin.y - m_frame.top, m_origin.x + m_width + m_frame.right,
        m_origin.y + m_height + m_frame.bottom);
    i32 index = screen.ForWindow(m_visible ? &shown : nullptr, m_pointerKnown ? &m_pointer : nullptr);
    // A negative answer falls back to the first monitor.
    return m_monitors[size_t(std::max(index, 0))];
}

void vWindowHeadless::Post(const vInputEvent& event)
{
    vInputRouter::Get().Post(m_sink, event);
}

namespace {

vPointerSample MouseAt(const CIntPoint& origin, f64 x, f64 y)
{
    return MakeMousePointer(x, y, x + origin.x, y + origin.y);
}

}

void vWindowHeadless::InjectButton(i32 hostButton, bool down, f64 x, f64 y, u32 modifiers)
{
    // Floor, not truncation: x = -0.5 becomes -1, left of the content, where a cast alone would
    // give 0. The position is stored before posting, so a handler already sees it.
    m_pointer = CIntPoint(i32(std::floor(x)) + m_origin.x, i32(std::floor(y)) + m_origin.y);
    m_pointerKnown = true;
    Post(MakeButtonEvent(down, hostButton, modifiers, MouseAt(m_origin, x, y)));
}

void vWindowHeadless::InjectMotion(f64 x, f64 y, u32 modifiers)
{
    m_pointer = CIntPoint(i32(std::floor(x)) + m_origin.x, i32(std::floor(y)) + m_origin.y);
    m_pointerKnown = true;
    Post(MakeMotionEvent(modifiers, MouseAt(m_origin, x, y)));
}

void vWindowHeadless::InjectPen(eInputKind kind, f64 x, f64 y, f64 pressure, f64 tiltX, f64 tiltY, bool eraser,
    u32 modifiers)
{
    m_pointer = CIntPoint(i32(std::floor(x)) + m_origin.x, i32(std::floor(y)) + m_origin.y);
    m_pointerKnown = true;
    vPointerSample pen = MakePenPointer(x, y, x + m_origin.x, y + m_origin.y, pressure, tiltX, tiltY, eraser);
    // Any kind other than motion and button down is posted as a release of button 1.
    if (kind == eInputKind::kMotion)
        Post(MakeMotionEvent(modifiers, pen));
    else
        Post(MakeButtonEvent(kind == eInputKind::kButtonDown, 1, modifiers, pen));
}

void vWindowHeadless::InjectWheel(i32 notchesX, i32 notchesY, f64 x, f64 y, u32 modifiers)
{
    // Unlike buttons and motion, the wheel leaves the stored pointer position alone.
    Post(MakeWheelEvent(notchesX, notchesY, modifiers, MouseAt(m_origin, x, y)));
}

void vWindowHeadless::InjectKey(u32 keyval, bool down, u32 modifiers, u32 baseKeyval)
{
    vInputEvent event = MakeKeyEvent(down, keyval, baseKeyval ? baseKeyval : keyval, modifiers);
    // As in the real window: counted as held first, since the command may
    // close this window.
    if (down && m_platform && m_platform->GetMainWindowHost() == this) {
        // A press no menu takes is posted twice, first with key code 0 and then in full; one a
        // menu takes returns without touching the window again.
        vInputEvent held = event;
        held.keyCode = 0;
        Post(held);
        if (m_platform->GetHeadlessMenus().PressKey(keyval, modifiers))
            return;
    }
    Post(event);
}

void vWindowHeadless::InjectProximity(bool eraser)
{
    Post(MakeProximityEvent(eraser));
}

void vWindowHeadless::InjectClose()
{
    // Only the request is posted; the window stays created unless the receiver destroys it.
    Post(MakeSimpleEvent(eInputKind::kClose));
}

void vWindowHeadless::InjectResize(i32 width, i32 height)
{
    if (!m_created || width < 1 || height < 1)
        return;
    ResizeContent(width, height);
    Post(MakeResizeEvent(width, height));
}

void vWindowHeadless::InjectFocusOut()
{
    // Cleared first, so a handler of the event finds the window inactive.
    m_active = false;
    Post(MakeSimpleEvent(eInputKind::kFocusOut));
}

void vWindowHeadless::InjectDrop(const std::string& uriList)
{
    if (m_sink)
        m_sink->OnDropFiles(PathsOfUriList(uriList));
}
