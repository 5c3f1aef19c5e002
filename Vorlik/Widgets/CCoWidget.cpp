#include "Vorlik/Widgets/CCoWidget.h"

#include <algorithm>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

namespace {

WidgetEffectReader g_effectReader = nullptr;

constexpr u32 Tag(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

struct EffectChunk {
    u32 tag;
    const char* failText;
};

const EffectChunk kEffectChunks[] = {
    { Tag("shad"), "Widget shadow effect failed." },
    { Tag("glow"), "Widget glow effect failed." },
    { Tag("ctot"), "Widget cutout effect failed." },
    { Tag("brde"), "Widget border effect failed." },
    { Tag("grdf"), "Widget gradient effect failed." },
};

eResult ParseColourChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CCoWidget*>(widget)->ParseChunk(tag, block, holder);
}

// The colour with its alpha scaled by the opacity: the top byte of
// (colour >> 8) × (opacity + 1), in 32 bits.
CPixel ColourAtOpacity(CPixel colour, u32 opacity)
{
    u32 alpha = ((colour >> 8) * (opacity + 1)) >> 24;
    return PixelWithAlpha(colour, alpha);
}

}

CWidgetEffectBase* ReadWidgetEffect(u32 tag, CWidget* widget, vCStream* block)
{
    return g_effectReader ? g_effectReader(tag, widget, block) : nullptr;
}

void SetWidgetEffectReader(WidgetEffectReader reader)
{
    g_effectReader = reader;
}

CCoWidget::CCoWidget()
{
    type = kCoWidgetType;
}

CCoWidget::~CCoWidget() = default;

void CCoWidget::SetColour(const CPixel& value, u32 redraw)
{
    if (value != colour) {
        colour = value;
        Invalidate(0);
    }
    if (redraw)
        Blit();
}

eResult CCoWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (incoming == 0)
        return eSuccess;
    CImNav nav(target, &clip);
    if (!nav.locked || nav.width <= 0 || nav.height <= 0)
        return eOutOfMemory;
    CPixel pixel = ColourAtOpacity(colour, incoming);
    if (opaqueBlit)
        pixel = PixelWithAlpha(pixel, 255);
    if (PixelAlpha(pixel) == 255) {
        nav.Fill(pixel);
        return eSuccess;
    }
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < nav.width; ++x)
            WidgetBlendAlphaHook(row + x, &pixel);
    }
    return eSuccess;
}

u32 CCoWidget::HitTest(const CIntPoint&)
{
    return opacity >= opaqueThreshold ? 1 : 0;
}

eResult CCoWidget::RenderMask(CImage8* mask)
{
    if (!mask || !mask->hasPixels || mask->IsCompressed())
        return eSuccess;
    CIntRect area(0, 0, std::min(mask->width, GetWidth()), std::min(mask->height, GetHeight()));
    if (area.IsEmpty())
        return eSuccess;
    // The silhouette goes to the mask's own corner, whatever its drawing
    // offset.
    i32 savedX = mask->offsetX;
    i32 savedY = mask->offsetY;
    mask->offsetX = 0;
    mask->offsetY = 0;
    eResult result = eSuccess;
    {
        CImNav8 nav(mask, &area);
        if (!nav.locked || nav.width <= 0 || nav.height <= 0)
            result = eOutOfMemory;
        else
            nav.Fill(opaqueBlit ? 255 : u8(PixelAlpha(colour)));
    }
    mask->offsetX = savedX;
    mask->offsetY = savedY;
    return result;
}

eResult CCoWidget::ReadData(vCStream* stream)
{
    CWidgetDataHolder holder;
    return ReadBlock(stream, ParseColourChunk, &holder);
}

eResult CCoWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder)
{
    if (tag == Tag("colr")) {
        u32 value = 0;
        eResult result = block->ReadULong(value);
        if (result != eSuccess) {
            ReportError(eResReadError, "CoWidget colr.");
            return result;
        }
        colour = value;
        return eSuccess;
    }
    for (const EffectChunk& chunk : kEffectChunks) {
        if (chunk.tag != tag)
            continue;
        if (!ReadWidgetEffect(tag, this, block)) {
            ReportError(eCreateFailed, chunk.failText);
            return eResReadError;
        }
        return eSuccess;
    }
    return CWidget::ParseChunk(tag, block, holder);
}

CCoWidget* CCoWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CCoWidget, id, stream, directory);
}

CCoWidget* CCoWidget::CreateFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CCoWidget, recordName, stream, directory);
}
