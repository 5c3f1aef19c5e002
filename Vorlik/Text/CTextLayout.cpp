// CTextRenderer: placing lines in an image (wrapped or split at line feeds),
// and single lines at a point.
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Imaging/Images/CImageBase.h"
#include "Vorlik/Text/CTextRenderer.h"

namespace {

// Places text line by line: each public drawing call gets a sized face, checks the line spacing,
// works out where each line starts and hands it to DrawGlyphs. GetFace must run before anything is
// measured or placed, because it sets the line height behind every vertical step. Wrapped text
// takes its line lengths from GetLineBreak as it goes, while unwrapped text is split and trimmed
// beforehand. Drawing stops at the first error or once the lines have passed the image's bottom.
constexpr u16 kLineFeed = 10;
constexpr u16 kVerticalTab = 11;
constexpr u16 kReturn = 13;

const vCString& Trimmable()
{
    static const vCString set("\t \n\r");
    return set;
}

// The terminator counts as an end too, so a text's final line is treated as the last of its
// paragraph.
bool EndsParagraph(u16 c)
{
    return c == 0 || c == kLineFeed || c == kVerticalTab || c == kReturn;
}

// The lines of an unwrapped text: split at line feeds, each trimmed.
void SplitLines(const vCString& text, vCArray<vCString>& lines)
{
    text.Split(lines, kLineFeed);
    for (vCString& line : lines)
        line.TrimCharacters(Trimmable());
}

}

// A justified line that is not spread is a paragraph's last: it is set
// left, like every line of an unwrapped text.
f32 CTextRenderer::LineX(i32 imageWidth, i32 lineWidth) const
{
    if (justification == kJustifyLeft || justification == kJustifyFull)
        return xOffset;
    if (justification == kJustifyRight)
        return f32(imageWidth - lineWidth) + xOffset;
    return f32(imageWidth - lineWidth) * 0.5f + xOffset;
}

// Lines that are not the last of their paragraph are spread to the image's
// width when justified; the last is set left.
eResult CTextRenderer::DrawLines(FT_Face face, const u16* text, CImageBase* image)
{
    const i32 W = image->width;
    const f32 H = f32(image->height);
    const f32 step = LineStep();
    i32 position = 0;
    f32 y = yOffset;
    for (;;) {
        u16 c = text[position];
        if (c != kReturn && c != kVerticalTab) {
            i32 n = GetLineBreak(text + position, W);
            // Not even one character fits, so the position could never move on; drawing ends here
            // instead of looping.
            if (n == 0 && !EndsParagraph(c))
                return eSuccess;
            // A line wholly above the image is not drawn, but its characters are still passed
            // over.
            if (n > 0 && y + step >= 0.0f) {
                const u16* line = text + position;
                // The character after the line decides: more text means the paragraph goes on and
                // the line is spread, an end means it is set left.
                i32 fullWidth = justification == kJustifyFull && !EndsParagraph(line[n]) ? W : 0;
                f32 x = LineX(W, MeasureLine(face, line, n));
                eResult result = DrawGlyphs(face, line, image, x, y, n, 0, fullWidth);
                if (result != eSuccess)
                    return result;
            }
            position += n;
        }
        if (y + step > H)
            return eSuccess;
        // One end is consumed per pass, so two in a row leave an empty line between them.
        if (text[position] && EndsParagraph(text[position]))
            ++position;
        y += step;
        if (!text[position])
            return eSuccess;
    }
}

eResult CTextRenderer::DrawUnwrappedLines(FT_Face face, const vCString& text, CImageBase* image)
{
    vCArray<vCString> lines;
    SplitLines(text, lines);
    const i32 W = image->width;
    const f32 step = LineStep();
    f32 y = yOffset;
    for (const vCString& line : lines) {
        // An empty line draws nothing but still takes its step below.
        if (line.length > 0 && y + step >= 0.0f) {
            f32 x = LineX(W, MeasureTextWidth(face, line.chars, 0));
            eResult result = DrawGlyphs(face, line.chars, image, x, y, 0, 0, 0);
            if (result != eSuccess)
                return result;
        }
        y += step;
        if (y > f32(image->height))
            break;
    }
    return eSuccess;
}

eResult CTextRenderer::AutoSize(FT_Face face, const vCString& text, CImageBase* image)
{
    // Wrapping depends on the width, so the width is kept and the height alone follows the text.
    if (wrap)
        return image->SetSize(image->width, MeasureTextHeight(face, text.chars, image->width));
    vCArray<vCString> lines;
    SplitLines(text, lines);
    i32 widest = 0;
    for (const vCString& line : lines) {
        i32 width = MeasureTextWidth(face, line.chars, 0);
        widest = width > widest ? width : widest;
    }
    i32 count = lines.count;
    // A line feed at the very end leaves an empty last line, which adds no height: "a" and a line
    // feed split into two lines but count as one.
    if (count > 0 && lines[count - 1].length == 0)
        --count;
    return image->SetSize(widest, RoundFloatToInt((lineHeight + 1.5f) * f32(count)));
}

eResult CTextRenderer::RenderToImage(const vCString& text, CImageBase* image, u32 autoSize)
{
    FT_Face face = nullptr;
    // Comes before the image check, so a missing font is reported even without an image.
    eResult result = GetFace(&face);
    if (result != eSuccess)
        return result;
    if (!image)
        return eSuccess;
    if (!LineSpacingUsable())
        return eBadParameter;
    // An empty text clears the image and keeps its size, even with autoSize.
    if (text.length == 0 || !text.chars) {
        image->Clear();
        return eSuccess;
    }
    if (autoSize)
        result = AutoSize(face, text, image);
    else
        image->Clear();
    if (result != eSuccess)
        return result;
    return wrap ? DrawLines(face, text.chars, image) : DrawUnwrappedLines(face, text, image);
}

eResult CTextRenderer::DrawWrappedText(const vCString& text, CImageBase* image)
{
    if (!image || text.length == 0 || !text.chars)
        return eSuccess;
    FT_Face face = nullptr;
    eResult result = GetFace(&face);
    if (result != eSuccess)
        return result;
    if (!LineSpacingUsable())
        return eBadParameter;
    if (wrap)
        return DrawLines(face, text.chars, image);
    // Without wrap the whole text is a single run: it is not split at line feeds, and the full
    // width of 0 leaves it unspread.
    f32 x = LineX(image->width, MeasureTextWidth(face, text.chars, 0));
    return DrawGlyphs(face, text.chars, image, x, yOffset, 0, 0, 0);
}

eResult CTextRenderer::DrawTextAt(const vCString& text, CImageBase* image, const CFloatPoint& at, i32 width)
{
    if (!image || text.length == 0 || !text.chars || wrap)
        return eSuccess;
    FT_Face face = nullptr;
    eResult result = GetFace(&face);
    if (result != eSuccess)
        return result;
    if (!LineSpacingUsable())
        return eBadParameter;
    f32 x = xOffset + at.x;
    f32 y = yOffset + at.y;
    i32 textWidth = MeasureTextWidth(face, text.chars, 0);
    // The point is the text's right edge for right justification and its left edge for left. Other
    // values centre on it, with the half rounded down: a width of 15 moves x by 7.
    if (justification == kJustifyRight)
        x -= f32(textWidth);
    else if (justification != kJustifyLeft)
        x -= f32(textWidth / 2);
    return DrawGlyphs(face, text.chars, image, x, y, 0, 1, width);
}
