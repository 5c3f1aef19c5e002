/*
 * Carries the toolkit's window on a host window obtained from the platform: it creates the host,
 * places and sizes it, and passes titles and pixels to it. PrepareHost obtains the host object,
 * MakeHost creates its window and connects the input, and the two MakeWindow methods then add the
 * title, a root and the final size. The sizing calls share one path: work out a rectangle, give it
 * to the host, record contentWidth and contentHeight, then call OnResize. Many calls do nothing,
 * and still report success, while there is no host.
 */
#include "Vorlik/Widgets/CMacWindow.h"

#include <algorithm>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vUtf8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vPlatform.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/vCWindowServices.h"

namespace {

void DisableHeartbeatWork()
{
    if (vCAppServices* app = GetAppServices())
        app->Disable();
}

std::string Utf8Of(const vCString& text)
{
    u64 length = 0;
    // A negative length counts as zero; cast directly to u64 it would become a huge one.
    char* bytes = Utf16ToUtf8Alloc(text.chars, u64(text.length > 0 ? text.length : 0), &length);
    if (!bytes)
        return std::string();
    // The converted buffer belongs to this function, so it is copied by its length before it is
    // freed.
    std::string out(bytes, length);
    MemHookFree(bytes);
    return out;
}

}

CMacWindow::CMacWindow() = default;

CMacWindow::~CMacWindow()
{
    // Input is cut off at both the router and the host before anything is torn down, so no event
    // reaches a window that is partly destroyed.
    vInputRouter::Get().ForgetSink(this);
    if (m_host)
        m_host->SetSink(nullptr);
    // The root goes first: the host it presents through stays until then.
    ReleaseRootWidget();
}

vWindowHost* CMacWindow::PrepareHost()
{
    vPlatform* platform = vPlatform::Get();
    if (!m_host && platform)
        m_host = platform->NewWindowHost();
    return m_host.get();
}

// The sink is set only once creation has succeeded, so the input handlers are not connected to a
// host that failed.
bool CMacWindow::MakeHost(i32 width, i32 height, bool resizable)
{
    if (!PrepareHost() || !m_host->Create(width, height, resizable)) {
        ReportError(eCreateFailed, "CMacWindow MakeWindow failed.");
        return false;
    }
    m_host->SetSink(this);
    return true;
}

// A root that is already set is kept; a backdrop is made only when there is none.
bool CMacWindow::EnsureRoot()
{
    if (root)
        return true;
    auto* backdrop = new CBackdrop;
    if (!backdrop)
        return false;
    SetRootWidget(backdrop, 0);
    return true;
}

vPlacementScreen CMacWindow::GetScreen() const
{
    if (m_host)
        return PlacementScreenOf(*m_host);
    // Without a host there is no screen to ask, so placement works from a fixed one.
    vPlacementScreen screen;
    screen.bounds = CIntRect(0, 0, 1280, 1024);
    return screen;
}

u32 CMacWindow::MakeWindowWithHandler(u32 flags, const CFloatPoint& size, const CFloatPoint& position,
    const vCString& title, u32)
{
    DisableHeartbeatWork();
    // A copy, because fitting takes the size by reference and may change it, while the caller's is
    // const.
    CFloatPoint wanted = size;
    PrepareHost();
    // This first fit only supplies a size to create the host with; SetWindowRect fits again once
    // the additions and the frame are known.
    vPlacement place = FitToScreen(flags, wanted, position);
    vPlacementScreen screen = GetScreen();
    i32 w = std::min(place.rect.Width(), screen.bounds.Width());
    i32 h = std::min(place.rect.Height(), screen.bounds.Height());
    SetSystemUIMode(place.fullScreen, 1);
    // The size is held between 1 and the screen's: on a 1280-wide screen, a width of 2000 becomes
    // 1280 and a width of 0 becomes 1.
    if (!MakeHost(std::max(w, 1), std::max(h, 1), (flags & kPlaceResizable) != 0))
        return 0;
    // The root's name names the window.
    SetTitle(title);
    if (!EnsureRoot()) {
        m_host->Destroy();
        return 0;
    }
    // The whole window must show on the screen it opens on: what the
    // application adds to it (the main window's menu bar) and the frame
    // the manager will put round it are in place before it is placed.
    if (vCWindowServices* services = GetWindowServices())
        services->OnHostMade(*this);
    m_host->AskFrameExtents();
    SetWindowRect(flags, wanted, position, 0);
    return 1;
}

// Takes a size but no position, and the window is always resizable. The host must exist before
// SetTitle, which drops a title it cannot pass on, and the root before SetContentSize, so that
// OnResize has a root to lay out.
u32 CMacWindow::MakeWindow(i32 width, i32 height, const vCString& title, u32)
{
    DisableHeartbeatWork();
    PrepareHost();
    vPlacementScreen screen = GetScreen();
    i32 w = std::min(width, screen.bounds.Width());
    i32 h = std::min(height, screen.bounds.Height());
    if (!MakeHost(std::max(w, 1), std::max(h, 1), true))
        return 0;
    SetTitle(title);
    // A failure leaves this object standing, without its host window, for
    // the caller to dispose.
    if (!EnsureRoot() || SetContentSize(w, h, 1) != eSuccess) {
        m_host->Destroy();
        return 0;
    }
    return 1;
}

// Gathers the window's present state for the shared placement code. Besides returning the
// placement it updates fillsScreen, and it may rewrite the caller's size.
vPlacement CMacWindow::FitToScreen(u32 flags, CFloatPoint& size, const CFloatPoint& position)
{
    vPlacementWindow window;
    window.contentWidth = contentWidth;
    window.contentHeight = contentHeight;
    window.fullScreenMode = fullScreen;
    if (root) {
        window.hasRoot = true;
        // The root's corner is relative to the content, so the content's origin is added: a root
        // at (0, 0) in content at (100, 50) is at (100, 50) on the screen.
        CIntPoint corner(root->rect.left, root->rect.top);
        window.rootOnScreen = corner + GetContentOrigin();
    }
    // The leading :: is needed, since the method of the same name hides the free function here.
    vPlacement place = ::FitToScreen(GetScreen(), window, flags, size, position);
    fillsScreen = place.fillsScreen;
    return place;
}

eResult CMacWindow::SetWindowRect(u32 mode, CFloatPoint& size, const CFloatPoint& position, u32)
{
    vPlacement place = FitToScreen(mode, size, position);
    SetFullScreen(place.fullScreen, 1);
    if (m_host)
        m_host->SetContentRect(place.rect);
    // Recorded and laid out at once, without waiting for the host to report its new size;
    // OnHostResized deals with that report when it comes.
    contentWidth = place.rect.Width();
    contentHeight = place.rect.Height();
    OnResize(contentWidth, contentHeight);
    return eSuccess;
}

// At the screen's full size the application goes to full screen first.
void CMacWindow::ApplyContentSizing(const vContentSizing& sizing)
{
    vCWindowServices* services = GetWindowServices();
    // Without window services the full-screen step is skipped, but the sizing below still happens.
    if (sizing.enterFullScreen && services) {
        services->SetFullScreenFlag(1);
        services->EnterFullScreen();
    }
    if (m_host)
        m_host->SetContentRect(sizing.rect);
    contentWidth = sizing.rect.Width();
    contentHeight = sizing.rect.Height();
    OnResize(contentWidth, contentHeight);
}

eResult CMacWindow::SetContentSize(i32 w, i32 h, u32)
{
    vContentSizing sizing;
    // A refused size returns before anything is applied, so the window keeps its current one.
    if (!SizeContent(GetScreen(), w, h, sizing))
        return eBadParameter;
    ApplyContentSizing(sizing);
    return eSuccess;
}

eResult CMacWindow::SetContentSizeRelative(f32 fw, f32 fh, u32)
{
    vContentSizing sizing;
    if (!SizeContentRelative(GetScreen(), fw, fh, sizing))
        return eBadParameter;
    ApplyContentSizing(sizing);
    return eSuccess;
}

// The root is drawn after the host is shown, and not at all when hiding.
eResult CMacWindow::SetVisible(u32 visible)
{
    if (!m_host || !m_host->IsCreated())
        return eSuccess;
    m_host->SetVisible(visible != 0);
    if (visible && root)
        root->Blit();
    return eSuccess;
}

// The host window goes at once, but the object may outlive this call: while a handler is running,
// deletion is put off so that the handler does not return into freed memory. Otherwise it deletes
// itself, so it must have been made with new, and the caller must not use it afterwards.
void CMacWindow::Dispose()
{
    if (vCAppServices* app = GetAppServices())
        app->UseSystemCursor();
    if (m_host)
        m_host->Destroy();
    if (IsBusy()) {
        // Its own input or heartbeat is still inside it and its tree.
        DisposeLater();
        return;
    }
    delete this;
}

// The host holds the only copy of the title. One given before the host is created is not kept,
// which is why both makers call this after MakeHost.
eResult CMacWindow::SetTitle(const vCString& title)
{
    if (!m_host || !m_host->IsCreated())
        return eSuccess;
    return m_host->SetTitle(Utf8Of(title)) ? eSuccess : eResult(1);
}

vCString CMacWindow::GetTitle()
{
    vCString title;
    if (m_host && m_host->IsCreated())
        title.SetFromUtf8(m_host->GetTitle().c_str());
    return title;
}

// Moves the content area, not the frame, and keeps the recorded size, so no layout is needed.
eResult CMacWindow::MoveTo(i32 x, i32 y, u32)
{
    if (m_host)
        m_host->SetContentRect(CIntRect(x, y, x + contentWidth, y + contentHeight));
    return eSuccess;
}

eResult CMacWindow::MoveToRelative(f32 fx, f32 fy, u32 redraw)
{
    CIntRect screen = GetScreen().bounds;
    // The fractions are of the screen's size: (0.25, 0.5) on a 1280 × 1024 screen gives (320,
    // 512).
    return MoveTo(RoundFloatToInt(f32(screen.Width()) * fx), RoundFloatToInt(f32(screen.Height()) * fy), redraw);
}

CIntPoint CMacWindow::GetPosition() { return GetContentOrigin(); }

CIntRect CMacWindow::GetBounds()
{
    CIntPoint at = GetContentOrigin();
    return CIntRect(at.x, at.y, at.x + contentWidth, at.y + contentHeight);
}

void CMacWindow::Centre(u32 redraw)
{
    CIntRect screen = GetScreen().bounds;
    // On a 1280 × 1024 screen at (0, 0), content of 640 × 480 goes to (640 - 320, 512 - 240) =
    // (320, 272).
    MoveTo(screen.left + screen.Width() / 2 - contentWidth / 2, screen.top + screen.Height() / 2 - contentHeight / 2,
        redraw);
}

eResult CMacWindow::SetRect(i32 x, i32 y, i32 w, i32 h, u32 redraw)
{
    // The size goes first, because MoveTo builds its rectangle from the recorded width and height
    // and would otherwise put the old size back.
    SetContentSize(w, h, 1);
    MoveTo(x, y, redraw);
    return eNotImplemented;
}

void CMacWindow::SetSystemUIMode(u32 flag, u32)
{
    if (m_host && m_host->IsCreated())
        m_host->SetFullScreen(flag != 0);
}

u32 CMacWindow::IsMouseInside() { return m_host && m_host->IsPointerInside() ? 1 : 0; }

void CMacWindow::ShowRect(const CImage& image, const CIntRect& rect)
{
    // The host takes the stride in 32-bit pixels, not bytes: rows of 2560 bytes are 640 pixels
    // apart.
    if (m_host && image.pixels)
        m_host->Present(reinterpret_cast<const u32*>(image.pixels), image.rowBytes / 4, image.width, image.height, rect);
}

void CMacWindow::CopyWithin(const CIntRect& source, const CIntPoint& to)
{
    if (m_host)
        m_host->CopyWithin(source, to);
}

// GetPosition, GetBounds and FitToScreen build on this; before the host is created they get a
// default point.
CIntPoint CMacWindow::GetContentOrigin() const
{
    return m_host && m_host->IsCreated() ? m_host->GetContentOrigin() : CIntPoint();
}
