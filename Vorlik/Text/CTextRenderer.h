#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CImageBase;
class CGlyphCache;
class vCFont;

// Lays out and rasterises 16-bit text with a pooled font: measuring,
// breaking lines, justifying, and drawing glyph coverage into 8-bit images
// (as a mask) or 32-bit images (in a colour). It is a settings object: its
// fields are public and set directly before a call.
//
// Positions in 26.6 fixed point are 1/64 pixel. A drawing position (x, y) is
// the top-left corner of the line box; the lowest point of the face's
// bounding box touches the bottom of the box.
class CTextRenderer : public vCBaseObject {
public:
    // Justifications; any other value centres.
    static constexpr i32 kJustifyLeft = 0;
    static constexpr i32 kJustifyRight = 1;
    static constexpr i32 kJustifyCentre = 2;
    static constexpr i32 kJustifyFull = 3;

    vCString fontName;
    // The font of the last GetFace; pooled, not owned.
    vCFont* font { nullptr };
    // Pixels; 0 uses the point size (one point is one pixel).
    i32 pixelSize { 0 };
    f32 pointSize { 16.0f };
    f32 widthScale { 1.0f };
    // Multiplies every pen position.
    f32 spacingScale { 1.0f };
    // Multiplies the line height to give the line step; finite and above 0.
    f32 lineSpacing { 1.0f };
    u32 bold { 0 };
    u32 italic { 0 };
    u32 underline { 0 };
    u32 wrap { 0 };
    // Pen positions kept in 1/64 pixel, unfitted kerning, no glyph cache.
    u32 subPixel { 0 };
    // Baseline, underline and line height kept fractional, no glyph cache.
    u32 fractional { 0 };
    CPixel colour { 0xFF000000 };
    i32 justification { kJustifyLeft };
    // Set by GetFace from the face at its current size.
    f32 lineHeight { 0.0f };
    // Coverage through the light gamma table (heavier strokes, for light
    // text on dark) instead of the dark one.
    u32 light { 0 };
    // 26.6, added between each pair of glyphs.
    i32 tracking { 0 };
    // Added to the drawing position by the three drawing operations.
    f32 xOffset { 0.0f };
    f32 yOffset { 0.0f };

    CTextRenderer();
    virtual ~CTextRenderer() = default;
    CTextRenderer(const CTextRenderer&) = delete;
    // Copies what describes the text (font, sizes, colour, justification,
    // styles, wrap, scales, offsets), not the drawing mode (line spacing,
    // sub-pixel, fractional, light, tracking, line height).
    CTextRenderer& operator=(const CTextRenderer& other);

    // Draws the text into the image from its top: cleared and kept its size,
    // or with autoSize resized to the text first. Justified lines (3) are
    // spread to the image's width, but for each paragraph's last line, which
    // is set left. 6 for a line spacing that is not finite or not above 0.
    virtual eResult RenderToImage(const vCString& text, CImageBase* image, u32 autoSize);
    // The same without clearing or resizing.
    virtual eResult DrawWrappedText(const vCString& text, CImageBase* image);
    // One line blended over the image at `at` (plus the offsets); nothing
    // when wrap is set. `width` is the width a justified line is spread to.
    virtual eResult DrawTextAt(const vCString& text, CImageBase* image, const CFloatPoint& at, i32 width);
    // positions[k] for k = 0..length: the pen's pixel position after k
    // characters (room for length + 1 entries). The flag is not used.
    virtual eResult GetTextBounds(const vCString& text, i32* positions, u32 flag);
    // 0 when no face can be had.
    virtual i32 GetTextWidth(const vCString& text);
    virtual i32 GetTextHeight(const vCString& text, i32 width);
    // The number of characters that begin the text and form its next line
    // within `width`: up to a line break, else after the last break
    // character that fits, else as many characters as fit (0 when not even
    // the first does).
    virtual i32 GetLineBreak(const u16* text, i32 width);
    virtual i32 MeasureTextHeight(FT_Face face, const u16* text, i32 width);
    // The widest of the text's segments between carriage returns, each
    // trimmed of tabs, spaces and line ends, at most `count` characters of
    // each (all when count <= 0).
    virtual i32 MeasureTextWidth(FT_Face face, const u16* text, i32 count);
    virtual eResult MeasureTextBounds(FT_Face face, const u16* text, i32* positions, u32 flag);
    // Draws `count` characters (all when 0) with the line box's top-left
    // corner at (x, y), blended over the image or (blend 0) keeping the
    // larger coverage. A justified text is spread to fullWidth when that is
    // wider than the text. 5 when the image has no pixels.
    virtual eResult DrawGlyphs(FT_Face face, const u16* text, CImageBase* image, f32 x, f32 y, i32 count, u32 blend,
        i32 fullWidth);
    // Finds the pooled font (the styled member of the family first, then
    // the plain one), sizes it and hands out its face; sets the line height.
    virtual eResult GetFace(FT_Face* out);

    // Builds the two process-wide coverage tables: dark[c] = 255 (c/255)^gamma,
    // light[c] = 255 (c/255)^(1/gamma), rounded halves away from zero.
    // Before the first call both are the identity.
    static void SetGamma(f32 gamma);
    static const u8* DarkGamma();
    static const u8* LightGamma();

private:
    bool LineSpacingUsable() const;
    f32 LineStep() const { return lineHeight * lineSpacing; }
    // The face's cache when glyphs of this face and these settings may be
    // cached (made on first use), else null.
    CGlyphCache* UsableCache(FT_Face face) const;
    bool KerningInUse(FT_Face face) const;
    // Tracking plus the pair's kerning, 26.6.
    FT_Pos PairSpacing(FT_Face face, bool kerning, u32 leftCode, FT_UInt leftGlyph, u32 rightCode,
        FT_UInt rightGlyph) const;
    // The advance of a character (of glyph 0 when it has none), 26.6;
    // false when its glyph cannot be loaded.
    bool Advance(FT_Face face, CGlyphCache* cache, u32 code, FT_UInt glyph, FT_Pos& advance) const;
    // The width of the first `count` characters (all when count <= 0) as a
    // text of their own, so a line's trailing space is trimmed.
    i32 MeasureLine(FT_Face face, const u16* text, i32 count);
    i32 MeasureSegment(FT_Face face, const u16* text, i32 length, i32 count) const;
    f32 LineX(i32 imageWidth, i32 lineWidth) const;
    eResult DrawLines(FT_Face face, const u16* text, CImageBase* image);
    eResult DrawUnwrappedLines(FT_Face face, const vCString& text, CImageBase* image);
    eResult AutoSize(FT_Face face, const vCString& text, CImageBase* image);
};
