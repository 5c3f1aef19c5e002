#pragma once

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Imaging/Filters/CGaussianPyramid.h"

class CImage;

// Draws one source image into a destination transformed: rotated, scaled
// (minified through a Gaussian pyramid) and shifted, either tiled over an
// area with wrap-around or once about a centre point composited over what is
// there. The two static forms draw any image rotated and scaled about a point
// without an object; pane transitions spin and fade their snapshots with
// them. Positions step in 16.16 fixed point; the bilinear weights are the 8
// bits below the integer part.
class CRotaterer : public vCBaseObject {
public:
    CRotaterer() = default;
    virtual ~CRotaterer();
    CRotaterer(const CRotaterer&) = delete;
    CRotaterer& operator=(const CRotaterer&) = delete;

    // Takes image as the source (owned unless pooled), deleting a replaced
    // one under the same rule, and rebuilds the pyramid from it. Setting the
    // current source again keeps it.
    eResult SetSourceImage(CImage* image);

    // Fills area of dst (all of it when null) with the tiled, turned and
    // scaled source; the area's first pixel stands for (originX, originY) of
    // an areaWidth × areaHeight area whose centre shows the source's centre.
    // 25 without a source or when the scale has no pyramid level, 6 for a
    // scale that is not positive, 5 when an image cannot be locked.
    eResult RenderTiled(CImage* dst, u32 useFactor, f32 areaWidth, f32 areaHeight, f32 originX, f32 originY,
        const CIntRect* area);
    eResult Render(CImage* dst, u32 useFactor, const CIntRect* area);
    // Draws the source once, scaled and not turned, centred at (sizeX ×
    // offsetX − shiftX, sizeY × offsetY − shiftY), composited over dst; the
    // rectangle drawn is left in drawnRect.
    eResult DrawScaled(CImage* dst, u32 useFactor, f32 sizeX, f32 sizeY, f32 shiftX, f32 shiftY);

    // Draws src turned by angle (radians) and scaled, its centre at (centreX
    // × dst width, centreY × dst height). touched (may be null) receives the
    // destination rectangle the drawing covers, clipped to dst; its pixels
    // are replaced by the samples (blend 0) or composited under them (blend
    // 1). 6 for a scale that is not positive or arguments that are not
    // finite.
    static eResult DrawRotated(CImage* dst, const CImage* src, f32 angle, f32 scale, f32 centreX, f32 centreY,
        CIntRect* touched, u32 blend);
    static eResult DrawRotatedSmooth(CImage* dst, const CImage* src, f32 angle, f32 scale, f32 centreX, f32 centreY,
        CIntRect* touched);

    // The scale of the object renderers: 7.6 zoom³ + 0.05, times zoomFactor
    // when asked.
    f32 Scale(u32 useFactor) const;

    // Turn of the tiled pattern in whole turns (clockwise on screen).
    f32 rotation { 0.0f };
    // Tiled: shift in units of the source's diagonal. Drawn once: centre as a
    // fraction of the size arguments.
    f32 offsetX { 0.0f };
    f32 offsetY { 0.0f };
    f32 zoom { 0.5f };
    f32 zoomFactor { 1.0f };
    // Colour inversion of the tiled pattern, 0 to 1.
    f32 invert { 0.0f };
    CImage* source { nullptr };
    CIntRect drawnRect;
    CGaussianPyramid pyramid;

private:
    void DropSource();
    // The image to sample at scale s: the source above 0.5, else its level.
    CImage* SampledImage(f32 s) const;
};
