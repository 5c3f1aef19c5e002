#pragma once

#include <vector>

#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidget.h"

// The root of a widget tree without a window: it collects what its tree
// invalidates in a dirty region and, on Blit, renders each dirty rectangle
// into its offscreen image the way a window's root does (first pass, then
// the opaque search, the pieces beside an opaque widget, or the whole walk),
// applies the queued scroll copies to its window image and then shows the
// dirty rectangles there. It records the focus messages it would send and
// the subtrees it was told to forget.
class TestRootWidget : public CWidget {
public:
    struct ScrollCopy {
        CIntRect rect;
        CIntPoint offset;
    };
    struct FocusMessage {
        vMessageID message;
        CWidget* widget;
    };

    CRegion dirty;
    CImage offscreen;
    CImage window;
    // Cleared by Blit after they are applied; appliedCopies keeps them all.
    std::vector<ScrollCopy> scrollCopies;
    std::vector<ScrollCopy> appliedCopies;
    // Rectangles given to the whole-tree walk and to the opaque search.
    std::vector<CIntRect> treeWalks;
    std::vector<CIntRect> opaqueSearches;
    int blitCount { 0 };
    // While 0, Blit only counts: the dirty region stays for the test to read.
    int renderOnBlit { 1 };
    CPixel background;
    CWidget* focused { nullptr };
    std::vector<FocusMessage> focusMessages;
    std::vector<CWidget*> forgotten;

    // A visible root of that size whose offscreen and window images are
    // filled with background.
    TestRootWidget(i32 width, i32 height, CPixel background = 0xFF000000);
    ~TestRootWidget() override;

    eResult InvalidateRect(const CIntRect& local, u32 redraw) override;
    void Blit() override;
    eResult AddScrollRect(const CIntRect& rootRect, const CIntPoint& offset) override;
    void ForgetSubtree(CWidget* subtree) override;
    void SetFocus(CWidget* child, CWidget* requester, u32 notify) override;
    u32 HitTest(const CIntPoint&) override { return 1; }
    // The background, opaque under everything.
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;

    // Renders and shows the dirty region now; the first failing code.
    eResult RenderDirty();
    eResult RenderRect(const CIntRect& rect);
    // The whole tree drawn afresh into image (of the root's size), by the
    // plain back-to-front walk: what the window must show once every
    // update has been blitted.
    eResult RenderWholeInto(CImage& image);
    // The dirty region's rectangles, in order.
    std::vector<CIntRect> DirtyRects() const;

    CPixel OffscreenPixel(i32 x, i32 y) const { return offscreen.PixelRow(y)[x]; }
    CPixel WindowPixel(i32 x, i32 y) const { return window.PixelRow(y)[x]; }
};
