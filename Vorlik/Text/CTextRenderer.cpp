// CTextRenderer: settings, finding the face, the string forms of the
// measuring operations and the coverage gamma tables.
#include "Vorlik/Text/CTextRenderer.h"

#include <cmath>

#include "Vorlik/Text/CGlyphCache.h"
#include "Vorlik/Text/vCFont.h"

namespace {

// Holds the two coverage tables shared by the whole process and prepares the face that measuring
// and drawing work on. The tables start as the identity, so drawing works before a gamma is set.
// GetFace is the common entry: it looks up the pooled font, sizes it and derives the line height,
// and the string forms of the measuring calls run it each time before passing the face on. Those
// forms turn a null string into an empty one.
struct GammaTables {
    u8 dark[256];
    u8 light[256];

    GammaTables()
    {
        for (i32 i = 0; i < 256; ++i) {
            dark[i] = u8(i);
            light[i] = u8(i);
        }
    }
};

GammaTables gGamma;

u8 GammaEntry(i32 coverage, f64 exponent)
{
    // Keeps 0 at 0 and 255 at 255, so empty and solid pixels do not change; coverage 128 with
    // exponent 2 gives about 64.25, stored as 64.
    f64 value = 255.0 * std::pow(f64(coverage) / 255.0, exponent);
    return u8(std::floor(value + 0.5));
}

const u16 kNoText[1] = { 0 };

const u16* Units(const vCString& text)
{
    return text.chars ? text.chars : kNoText;
}

}

void CTextRenderer::SetGamma(f32 gamma)
{
    // The light table divides by gamma, so zero, negative and non-finite values leave the tables
    // unchanged.
    if (!std::isfinite(gamma) || gamma <= 0.0f)
        return;
    // Rewrites the tables alone: glyphs already in a cache keep the coverage of the earlier gamma
    // until that cache is dropped.
    for (i32 i = 0; i < 256; ++i) {
        gGamma.dark[i] = GammaEntry(i, gamma);
        gGamma.light[i] = GammaEntry(i, 1.0 / f64(gamma));
    }
}

const u8* CTextRenderer::DarkGamma()
{
    return gGamma.dark;
}

const u8* CTextRenderer::LightGamma()
{
    return gGamma.light;
}

CTextRenderer::CTextRenderer()
    : fontName("Helvetica")
{
}

CTextRenderer& CTextRenderer::operator=(const CTextRenderer& other)
{
    if (&other == this)
        return *this;
    fontName = other.fontName;
    font = other.font;
    pixelSize = other.pixelSize;
    pointSize = other.pointSize;
    colour = other.colour;
    justification = other.justification;
    bold = other.bold;
    italic = other.italic;
    underline = other.underline;
    wrap = other.wrap;
    widthScale = other.widthScale;
    spacingScale = other.spacingScale;
    xOffset = other.xOffset;
    yOffset = other.yOffset;
    return *this;
}

bool CTextRenderer::LineSpacingUsable() const
{
    return std::isfinite(lineSpacing) && lineSpacing > 0.0f;
}

eResult CTextRenderer::GetFace(FT_Face* out)
{
    // Cleared first, so the caller holds a null face after any failure.
    if (out)
        *out = nullptr;
    vCString styled(fontName);
    if (bold)
        styled += vCString(" Bold");
    if (italic)
        styled += vCString(" Italic");
    eResult result = vCFont::GetFont(&font, styled);
    // A family without the styled member falls back to its plain font; with no style set, the same
    // lookup is not repeated.
    if (result != eSuccess && (bold || italic))
        result = vCFont::GetFont(&font, fontName);
    if (result != eSuccess)
        return result;
    // Sized on every call, because the pooled font may have been given another size since.
    result = pixelSize != 0 ? font->SetPixelSize(pixelSize, widthScale) : font->SetCharSize(pointSize, widthScale);
    if (result != eSuccess)
        return result;
    FT_Face face = font->face;
    f32 perUnit = f32(face->size->metrics.y_ppem) / f32(face->units_per_EM);
    f32 boxHeight = perUnit * f32(face->bbox.yMax - face->bbox.yMin);
    f32 metricsHeight = f32(face->size->metrics.height) / 64.0f;
    // The taller of the two is used: a box of 18.4 pixels and a metrics height of 18 give 18.4,
    // cut to 18 unless fractional.
    lineHeight = boxHeight > metricsHeight ? boxHeight : metricsHeight;
    if (!fractional)
        lineHeight = std::trunc(lineHeight);
    // Without an active charmap FreeType finds no glyph for any character, so the first one is
    // selected.
    if (!face->charmap && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    if (out)
        *out = face;
    return eSuccess;
}

i32 CTextRenderer::GetTextWidth(const vCString& text)
{
    FT_Face face = nullptr;
    return GetFace(&face) == eSuccess ? MeasureTextWidth(face, Units(text), 0) : 0;
}

i32 CTextRenderer::GetTextHeight(const vCString& text, i32 width)
{
    FT_Face face = nullptr;
    return GetFace(&face) == eSuccess ? MeasureTextHeight(face, Units(text), width) : 0;
}

eResult CTextRenderer::GetTextBounds(const vCString& text, i32* positions, u32 flag)
{
    FT_Face face = nullptr;
    eResult result = GetFace(&face);
    return result == eSuccess ? MeasureTextBounds(face, Units(text), positions, flag) : result;
}
