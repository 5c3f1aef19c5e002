#include "Vorlik/Widgets/Shapes/CRoRectWidget.h"

#include <cmath>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

namespace {

eResult ParseRoRectChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CRoRectWidget*>(widget)->ParseChunk(tag, block, holder);
}

struct CornerChunk {
    u32 tag;
    u32 flag;
    const char* failText;
};

const CornerChunk kCornerChunks[] = {
    { MakeOSType('r', 'c', 'b', 'l'), eRoRectBottomLeft, "RoRectWidget rcbl." },
    { MakeOSType('r', 'c', 'b', 'r'), eRoRectBottomRight, "RoRectWidget rcbr." },
    { MakeOSType('r', 'c', 't', 'l'), eRoRectTopLeft, "RoRectWidget rctl." },
    { MakeOSType('r', 'c', 't', 'r'), eRoRectTopRight, "RoRectWidget rctr." },
};

// One row of the image from column `from`, whether it is plain or coded.
class RowReader {
public:
    explicit RowReader(CImage* image)
        : m_image(image)
    {
    }
    void Start(i32 x, i32 y)
    {
        if (m_image->IsCompressed())
            m_image->rle->SetCursor(u32(x), y);
        else
            m_plain = m_image->PixelRow(y) + x;
    }
    CPixel Next() { return m_image->IsCompressed() ? m_image->rle->ReadNext() : *m_plain++; }

private:
    CImage* m_image;
    const CPixel* m_plain { nullptr };
};

}

CRoRectWidget::CRoRectWidget()
{
    type = kRoRectWidgetType;
}

CRoRectWidget::~CRoRectWidget()
{
    delete image;
}

eResult CRoRectWidget::SetImage(CImage*, u32, u32)
{
    return eSuccess;
}

eResult CRoRectWidget::UpdateImage()
{
    if (!image)
        return eSuccess;
    CRoundedRectShape shape;
    shape.fill = colour;
    shape.border = borderColour;
    shape.radius = radius;
    shape.borderWidth = borderWidth;
    shape.topBarHeight = topBarHeight;
    shape.corners = cornerFlags;
    return DrawRoundedRect(image, shape);
}

eResult CRoRectWidget::OnSizeChanged()
{
    const i32 w = GetWidth();
    const i32 h = GetHeight();
    if (w < 1 || h < 1)
        return eSuccess;
    if (!image) {
        image = new CImage;
        if (!image)
            return eOutOfMemory;
    }
    // A coded image must be plain again before it is drawn into.
    if (image->IsCompressed() || image->width != w || image->height != h) {
        image->Free();
        eResult result = image->Create(w, h);
        if (result != eSuccess)
            return result;
    }
    if (!image->hasPixels)
        return eOutOfMemory;
    return UpdateImage();
}

eResult CRoRectWidget::Rebuild(u32 rebuild, u32 redraw)
{
    if (rebuild) {
        delete image;
        image = nullptr;
        eResult result = OnSizeChanged();
        if (result != eSuccess)
            return result;
        result = UpdateAllEffects();
        if (result != eSuccess)
            return result;
    }
    if (IsVisible())
        Invalidate(0);
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CRoRectWidget::SetRadius(f32 value, u32 rebuild, u32 redraw)
{
    radius = value;
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::SetBorderWidth(f32 value, u32 rebuild, u32 redraw)
{
    borderWidth = value;
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::SetTopBarHeight(f32 value, u32 rebuild, u32 redraw)
{
    topBarHeight = value;
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::SetBorderColour(const CPixel& value, u32 rebuild, u32 redraw)
{
    borderColour = value;
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::SetCornerFlags(u32 value, u32 rebuild, u32 redraw)
{
    cornerFlags = value;
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::AddCornerFlags(u32 mask, u32 rebuild, u32 redraw)
{
    return SetCornerFlags(cornerFlags | mask, rebuild, redraw);
}

eResult CRoRectWidget::RemoveCornerFlags(u32 mask, u32 rebuild, u32 redraw)
{
    return SetCornerFlags(cornerFlags & ~mask, rebuild, redraw);
}

eResult CRoRectWidget::SetFillColour(const CPixel& value, u32 rebuild, u32 redraw)
{
    SetColour(value, 0);
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (incoming == 0 || !image || !image->width || !image->height)
        return eSuccess;
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    CIntRect area = clip;
    if (!area.Intersect(CIntRect(0, 0, image->width, image->height)))
        return eSuccess;
    CIntRect onImage = area + CIntPoint(target->offsetX, target->offsetY);
    if (!onImage.Intersect(CIntRect(0, 0, target->width, target->height)))
        return eSuccess;
    area = onImage - CIntPoint(target->offsetX, target->offsetY);
    CImNav nav(target, &area);
    if (!nav.locked)
        return eOutOfMemory;
    RowReader reader(image);
    const u32 k = incoming + 1;
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        reader.Start(area.left, area.top + y);
        for (i32 x = 0; x < nav.width; ++x) {
            CPixel p = reader.Next();
            if (incoming < 255)
                p = PixelWithAlpha(p, ((p >> 8) * k) >> 24);
            if (opaqueBlit)
                p = PixelWithAlpha(p, 255);
            if (PixelAlpha(p) == 255)
                row[x] = p;
            else if (PixelAlpha(p) != 0)
                WidgetBlendAlphaHook(row + x, &p);
        }
    }
    return eSuccess;
}

eResult CRoRectWidget::ReadData(vCStream* stream)
{
    CWidgetDataHolder holder;
    return ReadBlock(stream, ParseRoRectChunk, &holder);
}

eResult CRoRectWidget::ReadFloatChunk(vCStream* block, const char* failText, f32& value)
{
    eResult result = block->ReadFloat(value);
    // Infinity or NaN would reach the drawing's integer conversions.
    if (result == eSuccess && !std::isfinite(value))
        result = eResReadError;
    if (result != eSuccess)
        ReportError(eResReadError, failText);
    return result;
}

eResult CRoRectWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder)
{
    f32 value = 0.0f;
    eResult result = eSuccess;
    switch (tag) {
    case MakeOSType('r', 'b', 'c', 'l'): {
        u32 word = 0;
        result = block->ReadULong(word);
        if (result != eSuccess) {
            ReportError(eResReadError, "RoRectWidget rbcl.");
            return result;
        }
        return SetBorderColour(word, 0, 0);
    }
    case MakeOSType('r', 'b', 'w', 'd'):
        result = ReadFloatChunk(block, "RoRectWidget rbwd.", value);
        return result != eSuccess ? result : SetBorderWidth(value, 0, 0);
    case MakeOSType('r', 'r', 'a', 'd'):
        result = ReadFloatChunk(block, "RoRectWidget rrad.", value);
        return result != eSuccess ? result : SetRadius(value, 0, 0);
    case MakeOSType('r', 't', 'b', 'h'):
        result = ReadFloatChunk(block, "RoRectWidget rtbh.", value);
        return result != eSuccess ? result : SetTopBarHeight(value, 0, 0);
    default:
        break;
    }
    for (const CornerChunk& chunk : kCornerChunks) {
        if (chunk.tag != tag)
            continue;
        u32 word = 0;
        result = block->ReadULong(word);
        if (result != eSuccess) {
            ReportError(eResReadError, chunk.failText);
            return result;
        }
        return word == 1 ? AddCornerFlags(chunk.flag, 0, 0) : RemoveCornerFlags(chunk.flag, 0, 0);
    }
    return CCoWidget::ParseChunk(tag, block, holder);
}

CRoRectWidget* CRoRectWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CRoRectWidget, id, stream, directory);
}

CRoRectWidget* CRoRectWidget::CreateFromRes(const vCString& recordName, vCStream* stream,
    vCResourceDirectory* directory)
{
    return LoadNewResource(new CRoRectWidget, recordName, stream, directory);
}
