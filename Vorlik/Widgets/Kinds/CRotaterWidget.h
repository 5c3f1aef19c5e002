#pragma once

#include "Vorlik/Imaging/Filters/CGaussianPyramid.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

// An image widget that shows a source image turned by an angle (radians,
// clockwise on the screen) and scaled by a zoom on top of the fit of the
// source's width to the widget's. The picture is resampled bilinearly into
// the widget's image, from the source or, at half size or less, from a level
// of the source's Gaussian pyramid, and only when needsRedraw is set.
// Owners write angle and zoom, then set needsRedraw and invalidate.
class CRotaterWidget : public CImWidget {
public:
    CImage* source { nullptr };
    u32 needsRedraw { 1 };
    f32 angle { 0.0f };
    f32 zoom { 1.0f };
    CGaussianPyramid pyramid;

    CRotaterWidget();
    ~CRotaterWidget() override;

    eWidgetType GetWidgetType() const override { return kRotaterWidgetType; }
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    eResult UpdateImage() override;

    // Takes the image (deleting the old source unless pooled); a run-length
    // image is decompressed and the pyramid rebuilt. A null image answers 6.
    virtual eResult SetSourceImage(CImage* newSource, u32 redraw);
    // Rebuilds the pyramid from the current source and asks for a redraw.
    virtual eResult RefreshSource(u32 redraw);
    virtual eResult RenderRotated();
};
