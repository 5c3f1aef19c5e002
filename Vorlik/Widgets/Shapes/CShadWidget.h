#pragma once

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Widgets/CCoWidget.h"

// Which sides of the casting object a soft shadow lies on. Top and bottom
// shape the rows' fall-off, left and right the columns'.
enum eShadowSide : u32 {
    eShadowTop = 1,
    eShadowBottom = 2,
    eShadowLeft = 4,
    eShadowRight = 8,
};

// A soft drop shadow: a rectangle of the colour's red, green and blue whose
// alpha is the opacity times one weight per column and one per row. The
// weights are Gaussian fall-offs away from the object, rebuilt lazily after
// any change of sides, radius or size. The colour's own alpha is not used.
class CShadWidget : public CCoWidget {
public:
    u32 sides { eShadowBottom };
    CMemBlockT<f32> horizontal;
    CMemBlockT<f32> vertical;
    u32 dirty { 1 };
    // The Gaussian's sigma in pixels; below 0 the fall-off spans the widget.
    f32 radius { -1.0f };

    CShadWidget();
    ~CShadWidget() override;

    eWidgetType GetWidgetType() const override { return kShadWidgetType; }
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    eResult OnSizeChanged() override;
    eResult ReadData(vCStream* stream) override;
    eResult ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder);

    virtual u32 GetSides() const { return sides; }
    virtual eResult SetSides(u32 value, u32 redraw);
    virtual eResult AddSides(u32 value, u32 redraw);
    virtual eResult RemoveSides(u32 value, u32 redraw);
    virtual f32 GetRadius() const { return radius; }
    virtual eResult SetRadius(f32 value, u32 redraw);
    // Both profiles for the current size; a size below 1 either way leaves
    // them dirty and answers 0; memory running out answers 5.
    virtual eResult BuildProfiles();

    static CShadWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CShadWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
};

// One fall-off profile of count entries: far is the flag of the side that
// puts the soft edge at the high end (right or bottom), near the one that
// puts it at the low end. Exposed for the tests and the benchmark.
void BuildShadowProfile(f32* out, i32 count, bool nearSide, bool farSide, f32 radius);
