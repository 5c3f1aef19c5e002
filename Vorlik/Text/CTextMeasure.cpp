// CTextRenderer: advances, kerning, widths, character positions, line
// breaks and heights.
#include <cmath>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Text/CGlyphCache.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Text/vCFont.h"

namespace {

// Walks text with a 26.6 pen, adding pair spacing and glyph advances, and turns the pen into whole
// pixels for widths, character positions and line breaks. Advances come from the glyph cache when
// the settings allow one, and measuring fills in those still missing, so later measuring need not
// load the glyph. Line breaking builds on the character positions, and the wrapped height on line
// breaking, so a change in rounding moves the breaks and the heights with it. Methods that take a
// face expect it to be sized already.
constexpr u16 kTab = 9;
constexpr u16 kLineFeed = 10;
constexpr u16 kVerticalTab = 11;
constexpr u16 kReturn = 13;
constexpr u16 kSpace = 32;

// Glyphs are cached only while a face's bounding box, in pixels, stays under
// this area.
constexpr f32 kCacheableArea = 10000.0f;

// A line breaks after one of these.
constexpr char kBreakCharacters[] = " .,:;()_-+={[}]`~!@#$%^&*|\\<>/?";

// Line breaking measures this many characters at a time.
constexpr i32 kBreakChunk = 64;

bool IsBreakCharacter(u16 c)
{
    if (c >= 128)
        return false;
    for (const char* p = kBreakCharacters; *p; ++p) {
        if (u16(u8(*p)) == c)
            return true;
    }
    return false;
}

bool IsLineEnd(u16 c)
{
    return c == kLineFeed || c == kReturn || c == kVerticalTab;
}

// Vertical tabs end a line but are not trimmed here.
bool IsTrimmed(u16 c)
{
    return c == kTab || c == kSpace || c == kLineFeed || c == kReturn;
}

i32 PixelsFromPen(FT_Pos pen, f32 spacingScale)
{
    // Adding 96 rounds to the nearest pixel and adds one more: a pen of 640, exactly 10 pixels,
    // gives 736 >> 6 = 11, and a pen of 0 gives 1.
    return (RoundFloatToInt(f32(pen) * spacingScale) + 96) >> 6;
}

}

CGlyphCache* CTextRenderer::UsableCache(FT_Face face) const
{
    // A cached glyph is reused at whole-pixel offsets, which would lose the fractions these two
    // modes keep.
    if (subPixel || fractional || !face || !face->size)
        return nullptr;
    f32 perUnit = f32(face->size->metrics.y_ppem) / f32(face->units_per_EM);
    // Both sides of the bounding box are scaled to pixels: a box of one em square at 16 pixels per
    // em covers 256, while at 100 it reaches 10000 and is no longer cached.
    f32 area = f32(face->bbox.xMax - face->bbox.xMin) * perUnit * f32(face->bbox.yMax - face->bbox.yMin) * perUnit;
    return area < kCacheableArea ? CGlyphCache::Make(face) : nullptr;
}

bool CTextRenderer::KerningInUse(FT_Face face) const
{
    // The pairs belong to the current font, so another font's face gets no kerning. This test also
    // guards PairSpacing, which uses the font pointer without checking it.
    return FT_HAS_KERNING(face) && font && font->face == face && font->kerningPairs.count > 0;
}

FT_Pos CTextRenderer::PairSpacing(FT_Face face, bool kerning, u32 leftCode, FT_UInt leftGlyph, u32 rightCode,
    FT_UInt rightGlyph) const
{
    FT_Pos spacing = tracking;
    if (!kerning)
        return spacing;
    i32 own = 0;
    // The font's own pair replaces FreeType's value instead of adding to it: tracking 32 with an
    // own kerning of -64 gives -32.
    if (font->GetKerning(face, leftCode, rightCode, &own) == eSuccess)
        return spacing + own;
    FT_Vector delta { 0, 0 };
    if (FT_Get_Kerning(face, leftGlyph, rightGlyph, subPixel ? FT_KERNING_UNFITTED : FT_KERNING_DEFAULT, &delta) == 0)
        spacing += delta.x;
    return spacing;
}

bool CTextRenderer::Advance(FT_Face face, CGlyphCache* cache, u32 code, FT_UInt glyph, FT_Pos& advance) const
{
    CGlyphCacheEntry* entry = cache && code < u32(CGlyphCache::kEntryCount) ? &cache->entries[i32(code)] : nullptr;
    // An advance of 0 is a valid measurement; a negative one means the glyph must still be loaded.
    if (entry && entry->advance >= 0) {
        advance = entry->advance;
        return true;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0)
        return false;
    advance = face->glyph->advance.x;
    if (entry)
        entry->advance = i32(advance);
    return true;
}

i32 CTextRenderer::MeasureSegment(FT_Face face, const u16* text, i32 length, i32 count) const
{
    CGlyphCache* cache = UsableCache(face);
    bool kerning = KerningInUse(face);
    // A count of 0 or less, or one beyond the segment, measures the whole segment.
    i32 limit = count > 0 && count < length ? count : length;
    FT_Pos pen = 0;
    FT_UInt previous = 0;
    u32 previousCode = 0;
    for (i32 i = 0; i < limit; ++i) {
        u32 code = text[i];
        FT_UInt glyph = FT_Get_Char_Index(face, code);
        if (glyph && previous)
            pen += PairSpacing(face, kerning, previousCode, previous, code, glyph);
        FT_Pos advance = 0;
        // A glyph that fails to load adds no width, but it still takes part in the pair spacing
        // around it.
        if (Advance(face, cache, code, glyph, advance))
            pen += advance;
        previous = glyph;
        previousCode = code;
    }
    return PixelsFromPen(pen, spacingScale);
}

i32 CTextRenderer::MeasureTextWidth(FT_Face face, const u16* text, i32 count)
{
    if (!face || !text || !text[0])
        return 0;
    i32 widest = 0;
    i32 start = 0;
    for (;;) {
        i32 end = start;
        // Carriage returns alone split the text here; a line feed inside a segment is measured
        // like any other character.
        while (text[end] && text[end] != kReturn)
            ++end;
        i32 first = start;
        i32 last = end;
        while (first < last && IsTrimmed(text[first]))
            ++first;
        while (last > first && IsTrimmed(text[last - 1]))
            --last;
        if (last > first) {
            // The count applies after trimming, so leading spaces do not use it up.
            i32 width = MeasureSegment(face, text + first, last - first, count);
            widest = width > widest ? width : widest;
        }
        if (!text[end])
            return widest;
        start = end + 1;
    }
}

i32 CTextRenderer::MeasureLine(FT_Face face, const u16* text, i32 count)
{
    if (count <= 0 || !text)
        return MeasureTextWidth(face, text, 0);
    vCString line;
    // The copy makes the line end where the count ends, so its last space can be trimmed: 3
    // characters of "ab cd" measure as "ab". If the copy fails, the fallback measures that space
    // as well.
    if (line.CopyStringFromBuffer(text, count) != eSuccess)
        return MeasureTextWidth(face, text, count);
    return MeasureTextWidth(face, line.chars, 0);
}

// A character whose glyph cannot be loaded keeps the position before it, so
// every entry the caller reads is written.
eResult CTextRenderer::MeasureTextBounds(FT_Face face, const u16* text, i32* positions, u32)
{
    if (!face || !text || !text[0] || !positions)
        return eSuccess;
    CGlyphCache* cache = UsableCache(face);
    bool kerning = KerningInUse(face);
    positions[0] = 0;
    FT_Pos pen = 0;
    FT_UInt previous = 0;
    u32 previousCode = 0;
    for (i32 k = 0; text[k]; ++k) {
        u32 code = text[k];
        FT_UInt glyph = FT_Get_Char_Index(face, code);
        if (glyph && previous)
            pen += PairSpacing(face, kerning, previousCode, previous, code, glyph);
        FT_Pos advance = 0;
        if (Advance(face, cache, code, glyph, advance))
            pen += advance;
        // The pen is rounded after each character, so later positions build on the rounded value:
        // 100 becomes 131 & ~63 = 128, and the stored position is (128 + 96) >> 6 = 3.
        if (!subPixel)
            pen = (pen + 31) & ~FT_Pos(63);
        positions[k + 1] = PixelsFromPen(pen, spacingScale);
        previous = glyph;
        previousCode = code;
    }
    return eSuccess;
}

i32 CTextRenderer::GetLineBreak(const u16* text, i32 width)
{
    // Shared by every renderer: 64 characters and the origin.
    static i32 positions[kBreakChunk + 1];
    if (!text)
        return 0;
    // A line's measured width must stay below this, so a width of 100 accepts up to 97.
    const i32 limit = width - 2;
    i32 accepted = 0;
    i32 best = -1;
    for (i32 offset = 0;; offset += kBreakChunk) {
        const u16* chunk = text + offset;
        u16 cut[kBreakChunk + 1];
        i32 n = 0;
        i32 lastBreak = -1;
        bool stopped = false;
        while (n < kBreakChunk) {
            u16 c = chunk[n];
            if (c == 0 || IsLineEnd(c)) {
                stopped = true;
                break;
            }
            // The break lies after the character, which therefore stays on the line it ends.
            if (IsBreakCharacter(c))
                lastBreak = n + 1;
            cut[n++] = c;
        }
        cut[n] = 0;
        // Measuring an empty segment writes no positions, so the origin must be set here for the
        // case n = 0.
        positions[0] = 0;
        vCString segment(cut);
        if (GetTextBounds(segment, positions, 0) != eSuccess)
            return 0;
        i32 end = positions[n];
        // The line end itself is not counted; the caller steps over it.
        if (stopped && accepted + end < limit)
            return offset + n;
        if (accepted + end >= limit) {
            // Finds the last break that fits. For "ab cd" with positions 0, 10, 20, 26, 36, 46 and
            // a limit of 40, the space sets best to 3 and k stops at 4, so 3 is returned. Without
            // a break in this chunk, one remembered from an earlier chunk is used, and failing
            // that the line is cut at k.
            i32 k = 0;
            for (; k < n && accepted + positions[k + 1] < limit; ++k) {
                if (IsBreakCharacter(chunk[k]))
                    best = offset + k + 1;
            }
            return best >= 0 ? best : offset + k;
        }
        // The whole chunk fits, so its last break is remembered in case the next chunk has none
        // before the limit.
        if (lastBreak >= 0)
            best = offset + lastBreak;
        accepted += end;
    }
}

// Carriage returns, line feeds and vertical tabs each end a line; a line
// that cannot take even its first character ends the count.
i32 CTextRenderer::MeasureTextHeight(FT_Face face, const u16* text, i32 width)
{
    if (!face || !LineSpacingUsable())
        return 0;
    if (!wrap || !text || !text[0])
        return RoundFloatToInt(lineHeight + 0.5f);
    i32 lines = 1;
    i32 position = 0;
    while (text[position]) {
        if (IsLineEnd(text[position])) {
            ++lines;
            ++position;
            continue;
        }
        i32 n = GetLineBreak(text + position, width);
        // The last line is already counted, since the count starts at 1 and grows as each line is
        // left.
        if (n == 0 || !text[position + n])
            break;
        position += n;
        ++lines;
        // The end that closed this line is skipped without counting again; a further one adds an
        // empty line, as in DrawLines.
        if (IsLineEnd(text[position]))
            ++position;
    }
    return RoundFloatToInt(lineHeight * lineSpacing * f32(lines) + 1.5f);
}
