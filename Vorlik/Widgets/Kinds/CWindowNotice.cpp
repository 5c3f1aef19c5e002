#include "Vorlik/Widgets/Kinds/CWindowNotice.h"

#include <algorithm>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vKeyCodes.h"
#include "Vorlik/Platform/vPlatform.h"
#include "Vorlik/Platform/vWindowHost.h"
#include "Vorlik/Text/CTextRenderer.h"

namespace {

constexpr i32 kMainPixels = 16;
constexpr i32 kDetailPixels = 14;
constexpr i32 kHintPixels = 12;
constexpr i32 kGap = 10;

// The text image's straight coverage laid over the opaque paper.
u32 Over(u32 paper, u32 ink)
{
    const u32 a = ink >> 24;
    if (a == 0)
        return paper;
    auto mix = [a](u32 under, u32 over) { return (over * a + under * (255 - a) + 127) / 255; };
    const u32 r = mix((paper >> 16) & 0xFF, (ink >> 16) & 0xFF);
    const u32 g = mix((paper >> 8) & 0xFF, (ink >> 8) & 0xFF);
    const u32 b = mix(paper & 0xFF, ink & 0xFF);
    return 0xFF000000 | (r << 16) | (g << 8) | b;
}

u32* Row(const CImage& image, i32 y)
{
    return reinterpret_cast<u32*>(image.PixelRow(y));
}

}

CWindowNotice::CWindowNotice() = default;

CWindowNotice::~CWindowNotice() = default;

bool CWindowNotice::Prepare()
{
    if (m_pane)
        return true;
    auto pane = std::make_unique<CImage>();
    auto text = std::make_unique<CImage>();
    auto under = std::make_unique<CImage>();
    if (pane->SetSize(kWidth, kMaxHeight) != eSuccess || text->SetSize(kWidth - 2 * kMargin, kMaxHeight) != eSuccess
        || under->SetSize(kWidth, kMaxHeight) != eSuccess)
        return false;
    m_pane = std::move(pane);
    m_text = std::move(text);
    m_under = std::move(under);
    // The faces are opened and their glyphs of the common letters made now.
    Compose(vCString("Alert"), m_hint.length ? m_hint : vCString("Prepared"));
    return true;
}

bool CWindowNotice::Show(vWindowHost& window, const char* mainText, const char* informativeText)
{
    if (!m_pane || m_up || !window.IsCreated() || !window.IsVisible())
        return false;
    vCString main;
    vCString detail;
    main.SetFromUtf8(mainText ? mainText : "");
    detail.SetFromUtf8(informativeText ? informativeText : "");
    m_height = Compose(main, detail);
    m_rect = PlaceIn(window, m_height);
    if (m_rect.IsEmpty() || !window.ReadShown(m_rect, Row(*m_under, 0), m_under->width))
        return false;
    window.PresentAt(Row(*m_pane, 0), m_pane->width, m_rect);
    RunUntilDismissed(window);
    if (window.IsCreated() && !m_resized)
        window.PresentAt(Row(*m_under, 0), m_under->width, m_rect);
    PassOnHeld(window);
    return true;
}

// The owner draws the content at its new size only once the pane is gone:
// till then the pane stands in the middle of what the window shows.
void CWindowNotice::ShowPaneAgain()
{
    if (!m_window || !m_window->IsCreated())
        return;
    const CIntRect rect = PlaceIn(*m_window, m_height);
    if (rect.IsEmpty())
        return;
    m_rect = rect;
    m_window->PresentAt(Row(*m_pane, 0), m_pane->width, m_rect);
}

void CWindowNotice::PassOnHeld(vWindowHost& window)
{
    vInputSink* owner = window.IsCreated() ? window.GetSink() : nullptr;
    if (owner && m_resized)
        vInputRouter::Get().Post(owner, m_resize);
    if (owner && m_focusLost)
        vInputRouter::Get().Post(owner, m_focusOut);
    m_resized = false;
    m_focusLost = false;
}

// The window's input comes here while the pane is up: the painting under
// it must not take the key or click that dismisses it. The loop pumps, so
// the router queues that input for this sink, and the loop takes it.
void CWindowNotice::RunUntilDismissed(vWindowHost& window)
{
    vPlatform* platform = vPlatform::Get();
    vInputRouter& router = vInputRouter::Get();
    vInputSink* owner = window.GetSink();
    window.SetSink(this);
    m_window = &window;
    m_up = true;
    m_dismissed = false;
    m_pressed = false;
    m_resized = false;
    m_focusLost = false;
    {
        vPlatform::ModalRun run;
        while (platform && !m_dismissed && window.IsCreated()) {
            platform->RunEventLoopWaiting();
            vInputEvent event;
            while (!m_dismissed && router.TakeQueuedFor(this, event))
                OnInput(event);
        }
    }
    router.ForgetSink(this);
    m_up = false;
    m_window = nullptr;
    if (window.IsCreated())
        window.SetSink(owner);
}

i32 CWindowNotice::Compose(const vCString& mainText, const vCString& informativeText)
{
    for (i32 y = 0; y < m_pane->height; ++y)
        std::fill_n(Row(*m_pane, y), m_pane->width, kPaper);
    i32 top = kMargin;
    top = DrawText(mainText, top, kMainPixels, true);
    if (informativeText.length)
        top = DrawText(informativeText, top + kGap, kDetailPixels, false);
    if (m_hint.length)
        top = DrawText(m_hint, top + kGap, kHintPixels, false);
    const i32 height = std::min(kMaxHeight, top + kMargin);
    DrawFrame(height);
    return height;
}

// Sets the text wrapped to the pane's inner width at `top`, as far as the
// pane reaches; answers the top of what follows it.
i32 CWindowNotice::DrawText(const vCString& text, i32 top, i32 pixelSize, bool bold)
{
    const i32 room = kMaxHeight - kMargin - top;
    if (room <= 0 || !text.length)
        return top;
    CTextRenderer renderer;
    renderer.fontName = m_font;
    renderer.pixelSize = pixelSize;
    renderer.pointSize = 0.0f;
    renderer.bold = bold ? 1 : 0;
    renderer.wrap = 1;
    renderer.colour = CPixel(kInk);
    const i32 height = std::min(room, renderer.GetTextHeight(text, m_text->width));
    if (height <= 0 || renderer.RenderToImage(text, m_text.get(), 0) != eSuccess)
        return top;
    for (i32 y = 0; y < height; ++y) {
        const u32* ink = Row(*m_text, y);
        u32* paper = Row(*m_pane, top + y) + kMargin;
        for (i32 x = 0; x < m_text->width; ++x)
            paper[x] = Over(paper[x], ink[x]);
    }
    return top + height;
}

void CWindowNotice::DrawFrame(i32 height)
{
    constexpr i32 kThickness = 2;
    for (i32 y = 0; y < height; ++y) {
        u32* row = Row(*m_pane, y);
        const bool edge = y < kThickness || y >= height - kThickness;
        for (i32 x = 0; x < kWidth; ++x) {
            if (edge || x < kThickness || x >= kWidth - kThickness)
                row[x] = kFrame;
        }
    }
}

// In the middle of the content, cut to it where the window is smaller.
CIntRect CWindowNotice::PlaceIn(const vWindowHost& window, i32 height) const
{
    const i32 w = std::min(kWidth, window.GetContentWidth());
    const i32 h = std::min(height, window.GetContentHeight());
    if (w <= 0 || h <= 0)
        return {};
    const i32 left = (window.GetContentWidth() - w) / 2;
    const i32 top = (window.GetContentHeight() - h) / 2;
    return CIntRect(left, top, left + w, top + h);
}

// A click counts where it ends, so the release does not reach the
// painting either; closing the window only dismisses the pane, the session
// staying as it was.
void CWindowNotice::OnInput(const vInputEvent& event)
{
    switch (event.kind) {
    case eInputKind::kKeyDown:
        if (event.keyCode == vKey::kReturn || event.keyCode == vKey::kEscape)
            m_dismissed = true;
        break;
    case eInputKind::kButtonDown:
        m_pressed = true;
        break;
    case eInputKind::kButtonUp:
        m_dismissed = m_pressed;
        break;
    case eInputKind::kClose:
        m_dismissed = true;
        break;
    case eInputKind::kResize:
        m_resized = true;
        m_resize = event;
        ShowPaneAgain();
        break;
    case eInputKind::kFocusOut:
        m_focusLost = true;
        m_focusOut = event;
        break;
    default:
        break;
    }
}
