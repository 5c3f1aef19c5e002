#pragma once

#include "Vorlik/Widgets/Kinds/CImWidget.h"

class CImage16;
class CTransitionWidget;

// An effect draws the widget's image from its snapshots at a progress: 0
// shows the from snapshot whole, 1 the to snapshot.
using TransitionEffectProc = eResult (*)(u32 context, CTransitionWidget* widget, f32 progress);

// Animates the showing or hiding of a widget subtree: it captures up to two
// pictures of rendered subtrees and, each time its progress changes, lets
// its effect draw its own image from them; as an image widget it shows that
// image at its opacity. It lives for one transition. Whoever installs an
// effect writes effect and context directly and sets progress to -1.
class CTransitionWidget : public CImWidget {
public:
    CImage* fromSnapshot { nullptr };
    CImage* toSnapshot { nullptr };
    TransitionEffectProc effect { nullptr };
    // The last area an effect reported, in this widget's pixels.
    CIntRect lastDirty;
    f32 progress { -1.0f };
    u32 effectContext { 0 };
    CIntPoint fromOffset;
    CIntPoint toOffset;
    // The noise map the noise effects keep for the whole transition.
    CImage16* noise { nullptr };
    // The wipe's direction in turns, and its soft edge as a fraction of the
    // larger side.
    f32 wipeAngle { 0.25f };
    f32 wipeEdge { 0.04f };

    CTransitionWidget();
    ~CTransitionWidget() override;

    eWidgetType GetWidgetType() const override { return kTransitionWidgetType; }
    // Without an image yet, nothing: not the coloured widget's fill.
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    // A new size clears the image; nothing is drawn into it until the next
    // progress.
    eResult OnSizeChanged() override;
    // The effects draw the image: a resize leaves it clear.
    eResult UpdateImage() override { return eSuccess; }

    // Captures source's subtree into slot which (0 from, else to), drawn as
    // if visible and with its true transparency; a null source releases the
    // slot. The source gets its parent and visibility back, and the blend
    // hooks theirs, on every path.
    eResult SetSnapshot(CWidget* source, u32 which);
    // Sizes the image to the widget, runs the effect when there is a
    // snapshot and an effect, and blits with redraw. A failure keeps the old
    // progress and draws nothing.
    eResult SetProgress(f32 value, u32 redraw);
    // Redraws rect together with the area the previous report gave.
    void AddDirtyRect(const CIntRect& rect);
    // Renders the part of source's subtree under rect (source's parent's
    // pixels) the way the root renders a dirty rectangle.
    eResult RenderSnapshotRect(const CIntRect& rect, CWidget* source, CImage* target);
};
