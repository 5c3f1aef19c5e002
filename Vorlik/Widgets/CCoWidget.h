#pragma once

#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Widgets/CWidget.h"

// Reads one effect chunk ('shad', 'glow', 'ctot', 'brde', 'grdf', 'txtr')
// whose tag has just been read, and attaches the effect to the widget in
// the slot and layer the chunk names; without a widget the caller owns the
// effect, without a stream it keeps its defaults. Null, after an alert,
// when the tag is not an effect or the payload is bad. Defined with the
// effects, in Effects/WidgetEffectReader.cpp.
CWidgetEffectBase* ReadWidgetEffect(u32 tag, CWidget* widget, vCStream* block);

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
