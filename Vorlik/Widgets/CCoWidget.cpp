/*
 * Paints a widget's rectangle in one colour, writes its silhouette into an 8-bit mask, and reads
 * its colour and effects from tagged chunks. Render scales the colour's alpha by the opacity it is
 * given, then takes the first route that fits: a plain fill for an opaque result, the
 * constant-source blend while the standard hook is installed, or the hook pixel by pixel. Loading
 * runs from ReadData through ParseColourChunk to ParseChunk, which leaves tags it does not know to
 * CWidget.
 */
#include "Vorlik/Widgets/CCoWidget.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

namespace {

// The array of five is four characters and the terminator, so a literal of any other length does
// not compile.
constexpr u32 Tag(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

struct EffectChunk {
    u32 tag;
    const char* failText;
};

// ParseChunk searches this table. A tag left out of it, such as 'txtr', goes on to
// CWidget::ParseChunk.
const EffectChunk kEffectChunks[] = {
    { Tag("shad"), "Widget shadow effect failed." },
    { Tag("glow"), "Widget glow effect failed." },
    { Tag("ctot"), "Widget cutout effect failed." },
    { Tag("brde"), "Widget border effect failed." },
    { Tag("grdf"), "Widget gradient effect failed." },
};

// The callback ReadData gives to ReadBlock. The cast is unchecked, so it may be passed only for a
// widget that is a CCoWidget.
eResult ParseColourChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CCoWidget*>(widget)->ParseChunk(tag, block, holder);
}

// The colour with its alpha scaled by the opacity: the top byte of
// (colour >> 8) × (opacity + 1), in 32 bits.
CPixel ColourAtOpacity(CPixel colour, u32 opacity)
{
    // Opacity must be at most 255, or the product leaves 32 bits. At 255 the factor is 256 and
    // alpha is unchanged; at 127, alpha 255 gives 0xFFFFFF × 128 = 0x7FFFFF80, whose top byte is
    // 127.
    u32 alpha = ((colour >> 8) * (opacity + 1)) >> 24;
    return PixelWithAlpha(colour, alpha);
}

// The installed blend (BlendPixelOverOpaque) of one constant source over a
// whole area, with the channels in 16-bit lanes: each colour channel c
// becomes (c × (256 - n) + (s + 1) × n) >> 8, which stays below 65536 for
// n ≤ 255, and alpha is multiplied by 256 with nothing added, so it keeps
// its value. The test proves it equal to the blend called per pixel.
u32 BlendOneConstant(u32 d, const u16 weight[4], const u16 add[4])
{
    u32 out = 0;
    for (int c = 0; c < 4; ++c) {
        // With n = 128, a channel of 100 under a source of 200 gives (100 × 128 + 201 × 128) >> 8
        // = 150.
        u32 channel = (d >> (8 * c)) & 0xFF;
        out |= (((channel * weight[c] + add[c]) >> 8) & 0xFF) << (8 * c);
    }
    return out;
}

void BlendConstantOverOpaque(const CImNav& nav, CPixel source)
{
    u32 n = PixelAlpha(source);
    if (n == 0)
        return;
    const u16 keep = u16(256 - n);
    // The lanes run blue, green, red, alpha from the lowest byte up, the order in which unpacking
    // a pixel yields them.
    const u16 weight[4] = { keep, keep, keep, 256 };
    const u16 add[4] = { u16((PixelBlue(source) + 1) * n), u16((PixelGreen(source) + 1) * n),
        u16((PixelRed(source) + 1) * n), 0 };
#ifdef __SSE2__
    // The casts to i16 only suit the intrinsic's signature: the low 16 bits of a product or sum
    // are the same for signed and unsigned lanes.
    const __m128i weights = _mm_setr_epi16(i16(weight[0]), i16(weight[1]), i16(weight[2]), i16(weight[3]),
        i16(weight[0]), i16(weight[1]), i16(weight[2]), i16(weight[3]));
    const __m128i adds = _mm_setr_epi16(i16(add[0]), i16(add[1]), i16(add[2]), 0, i16(add[0]), i16(add[1]),
        i16(add[2]), 0);
    const __m128i zero = _mm_setzero_si128();
#endif
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        i32 x = 0;
#ifdef __SSE2__
        for (; x + 4 <= nav.width; x += 4) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), weights), adds);
            __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), weights), adds);
            // The logical shift leaves each lane within 0 to 255, so the saturating pack never
            // clamps.
            __m128i packed = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), packed);
        }
#endif
        // Finishes the pixels that do not fill a vector: in a row of 10, those at 8 and 9. Without
        // SSE2 it does the whole row.
        for (; x < nav.width; ++x)
            row[x] = BlendOneConstant(row[x], weight, add);
    }
}

}

CCoWidget::CCoWidget()
{
    type = kCoWidgetType;
}

CCoWidget::~CCoWidget() = default;

// An unchanged colour does not invalidate, but a redraw that is asked for still blits.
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
    // Tested before the target, so a fully transparent draw succeeds even without an image.
    if (incoming == 0)
        return eSuccess;
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    // A clip that misses the image draws nothing; only a target that cannot
    // be locked is a failure.
    CIntRect onImage = clip + CIntPoint(target->offsetX, target->offsetY);
    // The shifted rectangle serves only this test; the navigator is given the clip as it came.
    if (!onImage.Intersect(CIntRect(0, 0, target->width, target->height)))
        return eSuccess;
    CImNav nav(target, &clip);
    if (!nav.locked || nav.width <= 0 || nav.height <= 0)
        return eOutOfMemory;
    CPixel pixel = ColourAtOpacity(colour, incoming);
    // Comes after the scaling, so an opaque blit ignores every opacity but zero, which has already
    // returned.
    if (opaqueBlit)
        pixel = PixelWithAlpha(pixel, 255);
    if (PixelAlpha(pixel) == 255) {
        nav.Fill(pixel);
        return eSuccess;
    }
    // The shortcut matches this one blend only. Any other installed hook must be called for each
    // pixel below.
    if (WidgetBlendAlphaHook == BlendPixelOverOpaque) {
        BlendConstantOverOpaque(nav, pixel);
        return eSuccess;
    }
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < nav.width; ++x)
            WidgetBlendAlphaHook(row + x, &pixel);
    }
    return eSuccess;
}

// The point is not looked at: the whole widget is hit or missed by its opacity alone.
u32 CCoWidget::HitTest(const CIntPoint&)
{
    return opacity >= opaqueThreshold ? 1 : 0;
}

// Writes the colour's own alpha, not scaled by the widget's opacity, or 255 for an opaque blit. A
// missing, empty or compressed mask is left alone and counts as success.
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
        // The inner block ends the navigator's life before the offsets are put back, and both
        // outcomes pass through the restore.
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
        // Read into a local first, so a failed read leaves the colour as it was.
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
        // The reader attaches the effect to this widget itself, so the pointer is only tested for
        // null.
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
