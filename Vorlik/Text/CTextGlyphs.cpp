// CTextRenderer::DrawGlyphs: one run of glyphs into an 8-bit or 32-bit
// image, from the glyph cache or straight from FreeType.
#include <algorithm>
#include <cmath>

#include <freetype/ftglyph.h>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNavBase.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Text/CGlyphCache.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Text/vCFont.h"

namespace {

// Turns the settings into 26.6 geometry first (baseline, justification spread, underline rows),
// then walks the characters once, moving a pen and laying each glyph's coverage on the locked
// pixels. Cached and directly rendered glyphs are reduced to the same coverage view, so clipping
// and plotting exist once. FreeType's y axis points up from the image's bottom row, so glyph rows
// are flipped through H - 1 - y. The pen stays unscaled; one conversion adds the spread, the scale
// and the origin.
constexpr u16 kSpace = 32;

// Division by 64 rounding down, for 26.6 values of either sign.
constexpr i64 FloorPixels(i64 value)
{
    // The shift floors where a division would truncate: -1 >> 6 is -1, while -1 / 64 is 0.
    return value >> 6;
}

// Where glyph coverage goes, and how it is laid on.
struct GlyphTarget {
    u8* pixels { nullptr };
    i32 rowBytes { 0 };
    i32 bytesPerPixel { 0 };
    i32 width { 0 };
    i32 height { 0 };
    CPixel colour { 0 };
    bool blend { false };

    // Coverage a (0..255); `solid` marks a set bit of a 1-bit bitmap drawn
    // straight, which writes the colour itself.
    void Plot(i32 x, i32 y, u32 a, bool solid) const
    {
        // Nothing is clipped here, so callers pass positions inside the image.
        u8* at = pixels + ptrdiff_t(y) * rowBytes + ptrdiff_t(x) * bytesPerPixel;
        if (bytesPerPixel == 1) {
            // The larger value wins, so overlapping glyph edges neither add up nor erase each
            // other.
            if (*at < a)
                *at = u8(a);
            return;
        }
        CPixel* pixel = reinterpret_cast<CPixel*>(at);
        // Scales the colour's alpha, its top byte, by (a + 1) / 256; dropping the low byte first
        // keeps the product within 32 bits. Alpha 128 with a = 127 gives 128 * 128 / 256 = 64.
        u32 alpha = ((colour >> 8) * (a + 1)) >> 24;
        if (!blend) {
            if (solid)
                *pixel = colour;
            else if (PixelAlpha(*pixel) < a)
                *pixel = PixelWithAlpha(colour, alpha);
            return;
        }
        if (solid)
            alpha = PixelAlpha(colour);
        if (alpha == 0)
            return;
        // The mix below divides by 256 and would stop short of an opaque colour: going from 255 to
        // 0 it would leave 1.
        if (alpha == 255) {
            *pixel = PixelWithAlpha(colour, 255);
            return;
        }
        CPixel mixed = *pixel;
        for (u32 channel = 0; channel < 3; ++channel) {
            i32 c = i32(PixelChannel(*pixel, channel));
            i32 toward = i32(PixelChannel(colour, channel));
            // Moves c towards the colour by alpha / 256: c = 0, toward = 255 and alpha = 128 give
            // (256 * 128) >> 8 = 128. The loop ends before channel 3, which keeps the image's
            // value.
            mixed = PixelWithChannel(mixed, channel, u32(c + (((toward - c + 1) * i32(alpha)) >> 8)));
        }
        *pixel = mixed;
    }
};

// A coverage bitmap: 8-bit rows through an optional table, or 1-bit rows.
struct Coverage {
    const u8* rows { nullptr };
    i32 pitch { 0 };
    i32 width { 0 };
    i32 height { 0 };
    bool mono { false };
    const u8* gamma { nullptr };

    u32 At(i32 x, i32 y) const
    {
        const u8* row = rows + ptrdiff_t(y) * pitch;
        // The leftmost pixel is the highest bit of its byte: x = 10 tests byte 1 against 0x80 >> 2
        // = 0x20.
        if (mono)
            return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        return gamma ? gamma[row[x]] : row[x];
    }
};

// Columns left of the image are cut, a glyph starting at or past its right
// edge draws nothing, rows above are skipped and the first row below ends
// the glyph.
void DrawCoverage(const GlyphTarget& target, const Coverage& coverage, i64 left, i64 top, bool straight)
{
    if (left >= target.width)
        return;
    // With left = -3 and a width of 10, columns 3 to 9 are drawn, starting at image column 0.
    i32 firstColumn = i32(std::max<i64>(0, -left));
    i32 lastColumn = i32(std::min<i64>(coverage.width, target.width - left));
    for (i32 row = 0; row < coverage.height; ++row) {
        i64 y = top + row;
        if (y < 0)
            continue;
        if (y >= target.height)
            return;
        for (i32 column = firstColumn; column < lastColumn; ++column) {
            u32 a = coverage.At(column, row);
            if (a)
                target.Plot(i32(left + column), i32(y), a, straight && coverage.mono);
        }
    }
}

Coverage BitmapCoverage(const FT_Bitmap& bitmap, const u8* gamma)
{
    Coverage coverage;
    coverage.rows = bitmap.buffer;
    coverage.pitch = bitmap.pitch;
    coverage.width = i32(bitmap.width);
    coverage.height = i32(bitmap.rows);
    coverage.mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    coverage.gamma = gamma;
    // Other pixel modes become empty coverage: the glyph still advances the pen but draws nothing.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        coverage.width = coverage.height = 0;
    return coverage;
}

// The loaded glyph of the slot rendered with its origin at (x, y), 26.6.
FT_BitmapGlyph RenderSlot(FT_Face face, FT_Pos x, FT_Pos y)
{
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0)
        return nullptr;
    FT_Vector origin { x, y };
    // On success FreeType destroys the source glyph and puts the bitmap glyph in its place, which
    // the caller must release; on failure the source is still held here and is released below.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) != 0) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    return reinterpret_cast<FT_BitmapGlyph>(glyph);
}

// Renders a character into its cache entry: the coverage through the gamma
// table of this drawing, its offsets against the pen and the advance.
bool FillEntry(FT_Face face, FT_UInt glyph, FT_Pos x, FT_Pos y, const u8* gamma, CGlyphCacheEntry& entry)
{
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0)
        return false;
    FT_Pos advance = face->glyph->advance.x;
    FT_BitmapGlyph rendered = RenderSlot(face, x, y);
    if (!rendered)
        return false;
    Coverage coverage = BitmapCoverage(rendered->bitmap, gamma);
    CImage8* image = new CImage8;
    // At least 1 by 1, so that a glyph without pixels, such as a space, still gets a coverage and
    // does not count as unrendered at each drawing.
    bool made = image && image->Create(std::max(coverage.width, 1), std::max(coverage.height, 1)) == eSuccess
        && image->pixels;
    if (made) {
        image->Clear();
        for (i32 row = 0; row < coverage.height; ++row) {
            for (i32 column = 0; column < coverage.width; ++column)
                image->pixels[ptrdiff_t(row) * image->width + column] = u8(coverage.At(column, row));
        }
        // The entry changes once the new image is complete, so a failure leaves it as it was.
        delete entry.coverage;
        entry.coverage = image;
        entry.top = rendered->top - i32(FloorPixels(y + 31));
        // Takes the rounded pen column out so the entry can be placed anywhere. Rendered at x =
        // 100, which rounds to (100 + 31) >> 6 = 2, a left of 3 is stored as 1; a later drawing at
        // X = 640 starts at column 10 + 1. The fraction of the first position stays in the
        // coverage.
        entry.left = rendered->left - i32(FloorPixels(x + 31));
        entry.advance = i32(advance);
    } else {
        delete image;
    }
    FT_Done_Glyph(reinterpret_cast<FT_Glyph>(rendered));
    return made;
}

Coverage EntryCoverage(const CGlyphCacheEntry& entry)
{
    Coverage coverage;
    coverage.rows = entry.coverage->pixels;
    coverage.pitch = entry.coverage->width;
    coverage.width = entry.coverage->width;
    coverage.height = entry.coverage->height;
    return coverage;
}

// Counts the spaces between the first and last other characters, the ones that share the
// justification gap; " a b c " gives 2 and a text of spaces gives 0.
i32 InteriorSpaces(const u16* text, i32 count)
{
    i32 first = 0;
    i32 last = 0;
    while (text[last] && (count <= 0 || last < count))
        ++last;
    while (first < last && text[first] == kSpace)
        ++first;
    while (last > first && text[last - 1] == kSpace)
        --last;
    return i32(std::count(text + first, text + last, kSpace));
}

// The underline's rows and the coverage of its edge rows.
struct UnderlineRows {
    i64 first { 0 };
    i64 end { 0 };
    u32 firstCoverage { 255 };
    u32 lastCoverage { 255 };
};

}

// Needs a face prepared by GetFace, because the line height set there decides the baseline. A
// glyph that fails to load or render is skipped and the run still succeeds.
eResult CTextRenderer::DrawGlyphs(FT_Face face, const u16* text, CImageBase* image, f32 x, f32 y, i32 count,
    u32 blend, i32 fullWidth)
{
    if (!face || !face->size || !image)
        return eBadParameter;
    const i32 W = image->width;
    const i32 H = image->height;
    const FT_Size_Metrics& metrics = face->size->metrics;
    f32 perUnit = f32(metrics.y_ppem) / f32(face->units_per_EM);
    // Height of the baseline above the bottom row. With H = 100, y = 10, a step of 20 and a box
    // reaching 4 pixels below the baseline it is 99 - 10 - 20 + 4 = 73, which is row 26 from the
    // top.
    FT_Pos baseline = RoundFloatToInt((f32(H - 1) - y - LineStep() + f32(-face->bbox.yMin) * perUnit) * 64.0f);
    if (!fractional)
        baseline = (baseline + 32) & ~FT_Pos(63);
    if (!text || !text[0])
        return eSuccess;

    CGlyphCache* cache = UsableCache(face);
    bool kerning = KerningInUse(face);
    f32 extraPerSpace = 0.0f;
    if (justification == kJustifyFull && fullWidth > 0) {
        i32 spaces = InteriorSpaces(text, count);
        i32 gap = fullWidth - MeasureLine(face, text, count);
        // A gap of 30 pixels over 4 spaces adds 7.5 pixels to each.
        if (spaces > 0 && gap > 0)
            extraPerSpace = f32(gap) / f32(spaces);
    }

    UnderlineRows rule;
    if (underline) {
        FT_Pos top = baseline + FT_MulFix(face->underline_position, metrics.y_scale);
        if (!fractional)
            top = (top + 32) & ~FT_Pos(63);
        // Flips the upward position into a distance down from the top row.
        FT_Pos T = RoundFloatToInt(f32(H - 1) * 64.0f - f32(top));
        FT_Pos K = FT_MulFix(face->underline_thickness, metrics.y_scale);
        // A thin rule would round away, so it is held at one pixel: K = 20 rounds to 0 and is
        // raised to 64. A thickness of 0 stays 0 and gives no rows.
        if (!fractional && K != 0)
            K = std::max<FT_Pos>((K + 32) & ~FT_Pos(63), 64);
        rule.first = FloorPixels(T);
        rule.end = fractional ? FloorPixels(T + K + 63) : FloorPixels(T + K);
        if (fractional) {
            // The further the rule starts into its first row, the fainter that row: T & 63 = 16
            // gives 255 - 64 = 191.
            rule.firstCoverage = 255 - 4 * u32(T & 63);
            // A thickness of whole pixels has no partial last row.
            if (K & 63)
                rule.lastCoverage = ((255 + 1) * 4 * u32(K & 63)) / 256;
        }
    }

    CImNavBase navigator(image);
    if (!navigator.locked || navigator.width <= 0 || navigator.height <= 0)
        return eOutOfMemory;
    if (navigator.bytesPerPixel != 1 && navigator.bytesPerPixel != 4)
        return eBadParameter;
    GlyphTarget target { navigator.pixels, navigator.rowBytes, navigator.bytesPerPixel, navigator.width,
        navigator.height, colour, blend != 0 };
    const u8* gamma = light ? LightGamma() : DarkGamma();

    // A pen of 640 with extra 2, scale 1 and x = 5 gives 640 + 128 + 320 = 1088, which is 17
    // pixels.
    auto drawingX = [&](FT_Pos pen, f32 extra) {
        return FT_Pos(RoundFloatToInt((f32(pen) + 64.0f * extra) * spacingScale + 64.0f * x));
    };
    // Draws the underline below one glyph's stretch of the pen. The range excludes its end, so
    // pieces that meet at a column do not blend it twice.
    auto drawRule = [&](FT_Pos from, FT_Pos to) {
        i64 start = std::max<i64>(0, FloorPixels(from));
        i64 stop = std::min<i64>(FloorPixels(to), W - 1);
        for (i64 row = rule.first; row < rule.end; ++row) {
            if (row < 0 || row >= target.height)
                continue;
            u32 a = row == rule.first ? rule.firstCoverage : (row == rule.end - 1 ? rule.lastCoverage : 255);
            for (i64 column = start; column < stop && column < target.width; ++column)
                target.Plot(i32(column), i32(row), a, false);
        }
    };

    FT_Pos pen = 0;
    f32 extra = 0.0f;
    FT_UInt previous = 0;
    u32 previousCode = 0;
    for (i32 i = 0; text[i] && (count <= 0 || i < count); ++i) {
        u32 code = text[i];
        FT_UInt glyph = FT_Get_Char_Index(face, code);
        if (glyph && previous)
            pen += PairSpacing(face, kerning, previousCode, previous, code, glyph);
        if (justification == kJustifyFull && code == kSpace)
            extra += extraPerSpace;
        // Recorded even when the glyph is 0, so a character without a glyph also keeps tracking
        // and kerning from the next one.
        previous = glyph;
        previousCode = code;
        if (glyph == 0)
            continue;
        FT_Pos X = drawingX(pen, extra);
        FT_Pos Y = baseline;
        CGlyphCacheEntry* cached = cache && code < u32(CGlyphCache::kEntryCount) ? &cache->entries[i32(code)] : nullptr;
        // Coverage made with the other gamma table is left in place and this glyph is drawn
        // directly, so alternating light and dark text does not keep rerendering the entry.
        if (cached && cached->coverage && cached->light != light)
            cached = nullptr;
        if (cached) {
            CGlyphCacheEntry& entry = *cached;
            // Measuring may have stored an advance already, so the missing coverage is what shows
            // that rendering is due.
            if (!entry.coverage) {
                if (!FillEntry(face, glyph, X, Y, gamma, entry))
                    continue;
                entry.light = light;
            }
            pen += entry.advance;
            if (code != kSpace)
                DrawCoverage(target, EntryCoverage(entry), FloorPixels(X + 31) + entry.left,
                    i64(H) - 1 - FloorPixels(Y) - entry.top, false);
        } else {
            if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0)
                continue;
            pen += face->glyph->advance.x;
            // The same rounding as for cached glyphs: X = 100 becomes 128, column 2. With subPixel
            // the fraction reaches the rendering instead.
            if (!subPixel)
                X = (X + 31) & ~FT_Pos(63);
            if (code != kSpace) {
                if (FT_BitmapGlyph rendered = RenderSlot(face, X, Y)) {
                    DrawCoverage(target, BitmapCoverage(rendered->bitmap, gamma), rendered->left,
                        i64(H) - 1 - rendered->top, true);
                    FT_Done_Glyph(reinterpret_cast<FT_Glyph>(rendered));
                }
            }
        }
        if (underline)
            drawRule(X, drawingX(pen, extra));
    }
    return eSuccess;
}
