#include "Vorlik/Widgets/Shapes/ShapePaint.h"

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CRLE.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

namespace {

// One row of an image from a column on, whether it is plain or coded.
class RowReader {
public:
    explicit RowReader(CImage* image)
        : m_image(image)
        , m_coded(image->IsCompressed() != 0)
    {
    }
    void Start(i32 x, i32 y)
    {
        if (m_coded)
            m_image->rle->SetCursor(u32(x), y);
        else
            m_plain = m_image->PixelRow(y) + x;
    }
    CPixel Next() { return m_coded ? m_image->rle->ReadNext() : *m_plain++; }

private:
    CImage* m_image;
    bool m_coded;
    const CPixel* m_plain { nullptr };
};

}

namespace ShapePaint {

eResult FillRect(CImage* target, const CIntRect& rect, CPixel colour)
{
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    CIntRect onImage = rect + CIntPoint(target->offsetX, target->offsetY);
    if (!onImage.Intersect(CIntRect(0, 0, target->width, target->height)))
        return eSuccess;
    CIntRect local = onImage - CIntPoint(target->offsetX, target->offsetY);
    CImNav nav(target, &local);
    if (!nav.locked)
        return eOutOfMemory;
    if (nav.width <= 0 || nav.height <= 0)
        return eSuccess;
    if (PixelAlpha(colour) == 255) {
        nav.Fill(colour);
        return eSuccess;
    }
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < nav.width; ++x)
            WidgetBlendAlphaHook(row + x, &colour);
    }
    return eSuccess;
}

eResult DrawImage(CImage* image, const CIntRect& clip, CImage* target, u32 opacity, u32 opaqueBlit)
{
    if (opacity == 0 || !image || image->width <= 0 || image->height <= 0)
        return eSuccess;
    if (!image->IsCompressed() && !image->hasPixels)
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
    const u32 k = opacity + 1;
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        reader.Start(area.left, area.top + y);
        for (i32 x = 0; x < nav.width; ++x) {
            CPixel p = reader.Next();
            if (opacity < 255)
                p = ScaleAlpha(p, k);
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

}
