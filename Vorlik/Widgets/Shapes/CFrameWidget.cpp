/*
 * Paints a widget from two sets of rectangles, the marked frame in one colour and the remaining
 * fill in the widget's own. Adding, removing and clearing frame rectangles moves area between the
 * two regions, and a size change rebuilds the fill from the new bounds. Render then scales both
 * colours by the incoming opacity and paints each region cut to the clip. Loading handles the
 * frame colour here and leaves other tags to the base class.
 */
#include "Vorlik/Widgets/Shapes/CFrameWidget.h"

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Widgets/Shapes/ShapePaint.h"

namespace {

// The cast has no runtime check; it holds because this callback is local to the file and only
// CFrameWidget::ReadData hands it out.
eResult ParseFrameChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CFrameWidget*>(widget)->ParseChunk(tag, block, holder);
}

}

CFrameWidget::CFrameWidget()
{
    type = kFrameWidgetType;
}

CFrameWidget::~CFrameWidget() = default;

eResult CFrameWidget::SetFrameColour(const CPixel& value, u32 redraw)
{
    frameColour = value;
    Invalidate(redraw);
    return eSuccess;
}

eResult CFrameWidget::AddFrameRect(const CIntRect& rect, u32 redraw)
{
    // The area leaves one region before it enters the other, so no pixel ends up in both;
    // RemoveFrameRect does the same in reverse.
    eResult result = fillRegion.SubtractRect(rect);
    if (result == eSuccess)
        result = frameRegion.AddRect(rect);
    if (result != eSuccess)
        return result;
    return RedrawRect(rect, redraw);
}

eResult CFrameWidget::RemoveFrameRect(const CIntRect& rect, u32 redraw)
{
    eResult result = frameRegion.SubtractRect(rect);
    if (result == eSuccess)
        result = fillRegion.AddRect(rect);
    if (result != eSuccess)
        return result;
    return RedrawRect(rect, redraw);
}

eResult CFrameWidget::ClearFrameRects(u32 redraw)
{
    fillRegion.Clear();
    eResult result = fillRegion.AddRect(CIntRect(0, 0, GetWidth(), GetHeight()));
    if (result != eSuccess)
        return result;
    // The frame is emptied only once the fill has been rebuilt, so a failed AddRect returns with
    // the frame rectangles still in place.
    frameRegion.Clear();
    return Invalidate(redraw);
}

eResult CFrameWidget::OnSizeChanged()
{
    fillRegion.Clear();
    eResult result = fillRegion.AddRect(CIntRect(0, 0, GetWidth(), GetHeight()));
    if (result != eSuccess)
        return result;
    if (clearOnResize) {
        frameRegion.Clear();
        return eSuccess;
    }
    // Frame rectangles that survive the resize are cut out of the new fill: in a 100 by 40 widget,
    // a kept strip over rows 0 to 9 leaves rows 10 to 39.
    return fillRegion.SubtractRegion(frameRegion);
}

eResult CFrameWidget::PaintRegion(const CRegion& region, const CIntRect& clip, CImage* target, CPixel colour)
{
    for (i32 i = 0; i < region.rects.count; ++i) {
        // A copy, since Intersect narrows the rectangle in place and the region must keep its full
        // size for later paints.
        CIntRect piece = region.rects[i];
        if (!piece.Intersect(clip))
            continue;
        eResult result = ShapePaint::FillRect(target, piece, colour);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CFrameWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (incoming == 0)
        return eSuccess;
    CPixel fill = ShapePaint::ScaleAlpha(colour, incoming + 1);
    CPixel frame = ShapePaint::ScaleAlpha(frameColour, incoming + 1);
    // This comes after the scaling and overrides it: any incoming opacity but 0 then paints with
    // alpha 255.
    if (opaqueBlit) {
        fill = PixelWithAlpha(fill, 255);
        frame = PixelWithAlpha(frame, 255);
    }
    eResult result = PaintRegion(fillRegion, clip, target, fill);
    if (result != eSuccess)
        return result;
    return PaintRegion(frameRegion, clip, target, frame);
}

eResult CFrameWidget::ReadData(vCStream* stream)
{
    CWidgetDataHolder holder;
    return ReadBlock(stream, ParseFrameChunk, &holder);
}

eResult CFrameWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder)
{
    if (tag != MakeOSType('f', 'r', 'c', 'l'))
        return CCoWidget::ParseChunk(tag, block, holder);
    u32 value = 0;
    eResult result = block->ReadULong(value);
    frameColour = value;
    if (result != eSuccess)
        ReportError(eResReadError, "FrameWidget frcl.");
    return result;
}

CFrameWidget* CFrameWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CFrameWidget, id, stream, directory);
}

CFrameWidget* CFrameWidget::CreateFromRes(const vCString& recordName, vCStream* stream,
    vCResourceDirectory* directory)
{
    return LoadNewResource(new CFrameWidget, recordName, stream, directory);
}
