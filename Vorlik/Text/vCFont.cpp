// vCFont: the face, its sizes and its own kerning pairs.
#include "Vorlik/Text/vCFont.h"

#include <cmath>

#include <freetype/ftsizes.h>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Text/CGlyphCache.h"
#include "Vorlik/Text/vFontLibrary.h"

vCFont::vCFont()
{
    type = kResourceType;
    kerningPairs.SetKeyFunction(CompareKerningPairs, this);
}

vCFont::~vCFont()
{
    Clear();
}

FT_Face vCFont::LiveFace() const
{
    // A stop followed by a new start leaves a library that is not null, so the count is compared
    // too: a face opened under start 1 is refused once start 2 has run.
    return face && GetFontLibrary() && m_generation == GetFontLibraryGeneration() ? face : nullptr;
}

void vCFont::ClearGlyphCache()
{
    CGlyphCache::Drop(LiveFace());
}

// A font that outlives the library (the pool emptied after the stop) lets go
// of a face that is already closed.
void vCFont::Clear()
{
    // The order matters: the cache is dropped while the face is still open, the face is closed
    // next, and only then is fontData emptied, because FreeType reads a memory face straight from
    // that buffer.
    ClearGlyphCache();
    if (FT_Face live = LiveFace())
        FT_Done_Face(live);
    face = nullptr;
    fontData.SetSize(0, false);
    pixelSize = -1;
    pointSize = -1.0f;
    widthScale = 1.0f;
    // The dictionary holds plain pointers and the font owns the pairs, so they are deleted before
    // the entries are removed.
    for (CKerning* pair : kerningPairs)
        delete pair;
    kerningPairs.RemoveAll();
}

namespace {

// A size FreeType is given at all: finite, above 0 and at most the largest
// size, in both directions once the width scale is applied.
bool IsUsableSize(f32 size, f32 scale)
{
    if (!std::isfinite(size) || !std::isfinite(scale) || size <= 0.0f || scale <= 0.0f)
        return false;
    f32 width = size * scale;
    return size <= vCFont::kMaxPixels && width <= vCFont::kMaxPixels && std::isfinite(width);
}

}

eResult vCFont::SetCharSize(f32 points, f32 scale)
{
    if (!LiveFace() || !IsUsableSize(points, scale))
        return eCreateFailed;
    if (points == pointSize && scale == widthScale) {
        pixelSize = -1;
        return eSuccess;
    }
    // A width of 0 would mean "as the height" to FreeType.
    FT_F26Dot6 width = RoundFloatToInt(points * scale * 64.0f);
    FT_F26Dot6 height = RoundFloatToInt(points * 64.0f);
    // 0.005 points make 0.32 units, which round to 0 and are refused.
    if (width < 1 || height < 1)
        return eCreateFailed;
    ClearGlyphCache();
    // A refusal by FreeType costs the cached glyphs but keeps the recorded size, since the fields
    // change only after success.
    if (FT_Set_Char_Size(face, width, height, 72, 72) != 0)
        return eCreateFailed;
    pointSize = points;
    widthScale = scale;
    pixelSize = -1;
    return eSuccess;
}

eResult vCFont::SetPixelSize(i32 pixels, f32 scale)
{
    if (!LiveFace() || !IsUsableSize(f32(pixels), scale))
        return eCreateFailed;
    if (pixels == pixelSize && scale == widthScale) {
        pointSize = -1.0f;
        return eSuccess;
    }
    i32 width = RoundFloatToInt(f32(pixels) * scale);
    if (width < 1)
        return eCreateFailed;
    ClearGlyphCache();
    if (FT_Set_Pixel_Sizes(face, FT_UInt(width), FT_UInt(pixels)) != 0)
        return eCreateFailed;
    pixelSize = pixels;
    widthScale = scale;
    pointSize = -1.0f;
    return eSuccess;
}

// The greater probe gives -1, with right deciding only when left is equal: (65, 86) against (65,
// 84) gives -1. The codes are compared, not subtracted, as an unsigned difference would wrap.
i32 vCFont::CompareKerningPairs(CKerning* probe, CKerning* element, void*)
{
    if (probe->left != element->left)
        return probe->left > element->left ? -1 : 1;
    if (probe->right != element->right)
        return probe->right > element->right ? -1 : 1;
    return 0;
}

eResult vCFont::GetKerning(FT_Face withFace, u32 left, u32 right, i32* out) const
{
    if (kerningPairs.count == 0 || !withFace || !withFace->size)
        return eGenericFailure;
    CKerning probe(left, right, 0);
    i32 index = kerningPairs.GetIndexOfElement(&probe);
    if (index < 0)
        return eGenericFailure;
    // x_scale is a 16.16 factor from font units to 26.6. At a factor of 0.5, a value of -100
    // becomes -50; adding 32 gives -18, and masking the low six bits gives -64, one whole pixel to
    // the left.
    FT_Pos scaled = FT_MulFix(kerningPairs[index]->value, withFace->size->metrics.x_scale);
    if (out)
        *out = i32((scaled + 32) & ~FT_Pos(63));
    return eSuccess;
}

eResult vCFont::GetKerning(u32 left, u32 right, i32* out) const
{
    return GetKerning(LiveFace(), left, right, out);
}

eResult vCFont::AddKerning(u32 left, u32 right, i32 value)
{
    CKerning probe(left, right, value);
    i32 index = kerningPairs.GetIndexOfElement(&probe);
    if (index >= 0) {
        kerningPairs[index]->value = value;
        return eSuccess;
    }
    CKerning* pair = new CKerning(left, right, value);
    if (!pair)
        return eOutOfMemory;
    // The font owns the pair only once the dictionary has taken it.
    eResult result = kerningPairs.AddKey(pair);
    if (result != eSuccess)
        delete pair;
    return result;
}
