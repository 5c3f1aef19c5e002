#pragma once

#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Widgets/CCoWidget.h"

// A coloured widget split in two areas: rectangles its owner marks, painted
// in the frame colour, and the rest of its rectangle in its own colour. The
// two regions never overlap. Frame rectangles come only from code; the
// widget data sets the colours and effects.
class CFrameWidget : public CCoWidget {
public:
    CPixel frameColour { 0xFF000000 };
    CRegion frameRegion;
    // Empty until the first size change.
    CRegion fillRegion;
    // Non-zero: a size change drops every frame rectangle.
    u32 clearOnResize { 1 };

    CFrameWidget();
    ~CFrameWidget() override;

    eWidgetType GetWidgetType() const override { return kFrameWidgetType; }
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    eResult OnSizeChanged() override;
    eResult ReadData(vCStream* stream) override;
    eResult ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder);

    virtual eResult SetFrameColour(const CPixel& value, u32 redraw);
    virtual CPixel GetFrameColour() const { return frameColour; }
    virtual void SetClearOnResize(u32 flag) { clearOnResize = flag; }
    // A region that runs out of memory answers 5 at once.
    virtual eResult AddFrameRect(const CIntRect& rect, u32 redraw);
    virtual eResult RemoveFrameRect(const CIntRect& rect, u32 redraw);
    virtual eResult ClearFrameRects(u32 redraw);

    static CFrameWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CFrameWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

private:
    eResult PaintRegion(const CRegion& region, const CIntRect& clip, CImage* target, CPixel colour);
};
