#pragma once

#include "Vorlik/Widgets/Kinds/CImWidget.h"

// An image widget that freezes what lies behind it. Until its snapshot it
// draws nothing; the snapshot renders the tree under its rectangle, keeps
// what was drawn behind it, and from then on the widget shows that picture
// as an Opaque Blit widget, so nothing behind it is drawn again.
class CStaticWidget : public CImWidget {
public:
    u32 frozen { 0 };
    u32 capturing { 0 };

    CStaticWidget();
    ~CStaticWidget() override;

    eWidgetType GetWidgetType() const override { return kStaticWidgetType; }
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;

    // The caller places, sizes and shows the widget inside a tree first. A
    // widget without a parent or root does nothing and answers 0.
    virtual eResult Snapshot();

private:
    eResult PrepareCaptureImage();
    bool IsDrawnLast();
    // The tree under area (root coordinates) drawn into picture, whose
    // top left corner is area's.
    eResult RenderTreeInto(CWidget* root, const CIntRect& area, CImage* picture);
};
