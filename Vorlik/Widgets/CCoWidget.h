#pragma once

#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Widgets/CWidget.h"

// Reads one effect chunk of a widget block and attaches the effect it
// describes; null when the payload is bad or the tag is not an effect. The
// effect kinds register their reader here as they arrive; until then every
// effect tag fails.
using WidgetEffectReader = CWidgetEffectBase* (*)(u32 tag, CWidget* widget, vCStream* block);
CWidgetEffectBase* ReadWidgetEffect(u32 tag, CWidget* widget, vCStream* block);
void SetWidgetEffectReader(WidgetEffectReader reader);

// The widget that covers its rectangle with one colour, drawn at its
// opacity; the base of the image, mask, text and shape widgets, for which the
// colour is their tint.
class CCoWidget : public CWidget {
public:
    CPixel colour { 0xFFFFFFFF };

    CCoWidget();
    ~CCoWidget() override;

    eWidgetType GetWidgetType() const override { return kCoWidgetType; }
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    u32 HitTest(const CIntPoint& point) override;
    eResult RenderMask(CImage8* mask) override;
    eResult ReadData(vCStream* stream) override;
    eResult ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder);

    virtual void SetColour(const CPixel& value, u32 redraw);
    virtual CPixel GetColour() const { return colour; }

    static CCoWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CCoWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
};
