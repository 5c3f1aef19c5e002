/*
 * Checks the renderer's measuring, line breaking, justification and underline against expectations
 * computed from Pillow's advances. Positions turns advances into whole pixels, Width takes the
 * last of them, and Lines composes a reference image that is compared byte by byte with what
 * Rendered returns. The tests set wrap, justification, lineSpacing or underline on the fixture's
 * renderer and leave its font and size alone, because the helpers ask Pillow for DejaVu at 16
 * pixels. Several call Face() before they read the renderer's lineHeight.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "support/TextFixture.h"
#include "support/TextOracle.h"

// Measuring, breaking and placing lines. Widths are Pillow's advances of the
// same font file and size; whole lines are compared with Pillow's rendering
// of each line at the place the layout rules give it.

namespace {

class TextLayout : public TextFixture {
protected:
    // Pillow's pen position after each of the first k characters, as the
    // renderer reports positions: in pixels plus one and a half, truncated.
    std::vector<int> Positions(const std::string& text)
    {
        std::vector<double> advances = text_oracle::Advances(FontFile("DejaVu"), 16, text);
        // Advances come one per character and size() counts bytes, so the texts given here must be
        // ASCII.
        EXPECT_EQ(advances.size(), text.size()) << "Python 3 with Pillow is needed";
        // The list has one entry more than the text and starts at a plain 0. Advances of 9.5 and
        // 10 give 0, 11, 21.
        std::vector<int> positions { 0 };
        double pen = 0;
        for (double advance : advances) {
            // The pen stays fractional and just the stored copy is truncated; adding up truncated
            // values would drift along the line.
            pen += advance;
            positions.push_back(int(pen + 1.5));
        }
        return positions;
    }

    int Width(const std::string& text) { return Positions(text).back(); }

    // The lines, each drawn by Pillow at its x, one line step apart.
    struct Line {
        std::string text;
        int x;
    };
    std::vector<u8> Lines(int width, int height, const std::vector<Line>& lines)
    {
        std::vector<u8> all(size_t(width) * size_t(height), 0);
        // C++ leaves open whether Rendered or Lines runs first as arguments of one call, so
        // lineHeight has to be current before either.
        int step = int(m_renderer.lineHeight);
        for (size_t i = 0; i < lines.size(); ++i) {
            // An empty line draws nothing but still takes its step, since the row comes from the
            // index i.
            if (lines[i].text.empty())
                continue;
            std::vector<u8> one = text_oracle::Render(FontFile("DejaVu"), 16, width, height, lines[i].x,
                int(i) * step, "dark", false, lines[i].text);
            EXPECT_FALSE(one.empty());
            // The larger value wins, so ink of one line reaching into the rows of the next is not
            // erased. An empty result from Pillow leaves the image unchanged after the failure
            // above.
            for (size_t p = 0; p < one.size() && p < all.size(); ++p)
                all[p] = std::max(all[p], one[p]);
        }
        return all;
    }

    std::vector<u8> Rendered(int width, int height, const std::string& text)
    {
        CImage8 image(width, height);
        EXPECT_EQ(m_renderer.RenderToImage(Text(text), &image, 0), eSuccess);
        return Bytes(image);
    }

    // The pixel and a half is added once for the whole text, and the last half rounds. With a line
    // height of 18.6, two lines give 37.2 + 2 = 39.2, so 39.
    i32 Height(int lines) { return i32(std::floor(m_renderer.lineHeight * float(lines) + 1.5f + 0.5f)); }
};

// The rightmost column with ink in rows top..bottom, or -1.
int RightmostInk(const std::vector<u8>& image, int width, int top, int bottom)
{
    // The rows asked for must lie inside the image; blank rows in two images compare equal as -1.
    int rightmost = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < width; ++x) {
            if (image[size_t(y) * size_t(width) + size_t(x)])
                rightmost = std::max(rightmost, x);
        }
    }
    return rightmost;
}

}

TEST_F(TextLayout, WidthsAndPositionsAreSumsOfPillowsAdvances)
{
    FT_Face face = Face();
    for (const char* text : { "Hamburgefonstiv", "Wave of the 0123", "({[|]})", "i", "WWWWWWWWWWWW" }) {
        std::vector<int> expected = Positions(text);
        vCString units = Text(text);
        // A count of 0 measures the whole text.
        EXPECT_EQ(m_renderer.MeasureTextWidth(face, units.chars, 0), expected.back()) << text;
        EXPECT_EQ(m_renderer.GetTextWidth(units), expected.back()) << text;
        // One slot more than the n + 1 positions of n characters, filled with a value no position
        // can have, shows a write past the end.
        std::vector<i32> positions(expected.size() + 1, -7);
        ASSERT_EQ(m_renderer.GetTextBounds(units, positions.data(), 0), eSuccess);
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(positions[k], expected[k]) << text << " position " << k;
        EXPECT_EQ(positions[expected.size()], -7) << "written past the text";
        // At most `count` characters.
        EXPECT_EQ(m_renderer.MeasureTextWidth(face, units.chars, 3), Positions(std::string(text).substr(0, 3)).back());
    }
    // The widest segment between carriage returns, each trimmed of tabs,
    // spaces and line ends.
    vCString segments = Text(" \tHam \rburgefonstiv\n\r i\t");
    // The three segments trim to "Ham", "burgefonstiv" and "i", and the middle one is the widest.
    EXPECT_EQ(m_renderer.MeasureTextWidth(face, segments.chars, 0), Width("burgefonstiv"));
    // When trimming leaves nothing the width is 0, not the 1 that truncating an empty sum plus one
    // and a half would give.
    EXPECT_EQ(m_renderer.MeasureTextWidth(face, Text("  \t \r\n").chars, 0), 0);
}

TEST_F(TextLayout, LinesBreakAfterTheLastBreakCharacterThatFits)
{
    Face();
    std::vector<int> hello = Positions("hello world");
    std::vector<int> letters = Positions("abcdefghijkl");
    // The expected number counts the characters kept on the line, with a space or slash it breaks
    // after but without a line end. A prefix fits when its position is at most width - 3:
    // letters[5] + 2 takes four letters, letters[5] + 3 takes five.
    struct Case {
        const char* text;
        int width;
        int expected;
    } cases[] = {
        // The first word, the space and two more letters fit.
        { "hello world", hello[8] + 3, 6 },
        { "hello world", 400, 11 },
        { "ab\ncd", 400, 2 },
        { "ab\rcd", 400, 2 },
        { "ab\vcd", 400, 2 },
        { "\nab", 400, 0 },
        // Not even the first character fits.
        { "hello world", 2, 0 },
        { "hello world", letters[0] + 2, 0 },
        // No break character: as many characters as fit.
        { "abcdefghijkl", letters[5] + 2, 4 },
        { "abcdefghijkl", letters[5] + 3, 5 },
        { "path/to/file.txt", Width("path/to/fi") + 2, 8 },
        // The apostrophe, quotes and the tab do not break.
        { "don't\tgo", Width("don't\tg") + 2, 6 },
    };
    for (const Case& c : cases) {
        vCString text = Text(c.text);
        EXPECT_EQ(m_renderer.GetLineBreak(text.chars, c.width), c.expected) << c.text << " in " << c.width;
    }
    // Past the first 64 characters, the break is still one that fits.
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += "word ";
    vCString text = Text(words);
    i32 n = m_renderer.GetLineBreak(text.chars, 900);
    // Stops the test here on a short count, because n - 1 is used as an index next.
    ASSERT_GT(n, 64);
    EXPECT_EQ(words[size_t(n - 1)], ' ');
    EXPECT_LT(Width(words.substr(0, size_t(n - 1))), 900);
    // The first n + 4 characters end with the next word, without its space. That they come within
    // 8 pixels of the limit shows the break is not a word too early.
    EXPECT_GE(Width(words.substr(0, size_t(n + 4))), 900 - 8);
}

TEST_F(TextLayout, HeightsCountTheLines)
{
    FT_Face face = Face();
    ASSERT_GT(m_renderer.lineHeight, 0.0f);
    // Until wrap is set below, the line feed adds no line, and the extra is half a pixel instead
    // of one and a half.
    EXPECT_EQ(m_renderer.MeasureTextHeight(face, Text("ab\ncd").chars, 200),
        i32(std::floor(m_renderer.lineHeight + 0.5f + 0.5f)));
    m_renderer.wrap = 1;
    // A trailing line feed opens one more line, and a carriage return and a line feed each end a
    // line, so "ab\r\ncd" has three. The four-word text breaks after each space into four.
    struct Case {
        const char* text;
        int width;
        int lines;
    } cases[] = {
        { "a", 200, 1 },
        { "a\n", 200, 2 },
        { "ab\r\ncd", 200, 3 },
        { "ab\vcd", 200, 2 },
        { "hello world", Width("hello wo") + 3, 2 },
        { "hello world hello world", Width("hello wo") + 3, 4 },
        // After the line feed not even a W fits: the count stops there.
        { "i\nWWW", Width("i") + 6, 2 },
    };
    for (const Case& c : cases) {
        vCString text = Text(c.text);
        EXPECT_EQ(m_renderer.MeasureTextHeight(face, text.chars, c.width), Height(c.lines)) << c.text;
        EXPECT_EQ(m_renderer.GetTextHeight(text, c.width), Height(c.lines)) << c.text;
    }
    m_renderer.lineSpacing = 1.5f;
    // The spacing scales each line but not the added pixel and a half: at a line height of 18.6,
    // two lines give 55.8 + 2 = 57.8, so 57.
    EXPECT_EQ(m_renderer.MeasureTextHeight(face, Text("a\nb").chars, 200),
        i32(std::floor(m_renderer.lineHeight * 1.5f * 2.0f + 1.5f + 0.5f)));
}

TEST_F(TextLayout, UnwrappedTextIsSplitAtLineFeedsAndSizedToFit)
{
    CImage8 image(5, 5);
    // The last argument 1 lets the image take the size of the text. Here the trailing line feed
    // adds no line, unlike in the wrapped count.
    ASSERT_EQ(m_renderer.RenderToImage(Text("word\n"), &image, 1), eSuccess);
    EXPECT_EQ(image.width, Width("word"));
    EXPECT_EQ(image.height, i32(std::floor(m_renderer.lineHeight + 1.5f + 0.5f)));
    ASSERT_EQ(m_renderer.RenderToImage(Text("a\n\nbb"), &image, 1), eSuccess);
    EXPECT_EQ(image.width, Width("bb"));
    // Unwrapped lines each bring their own pixel and a half: at 18.6, three lines give 60.3 + 0.5,
    // so 60, where Height(3) would be 57. The empty middle line counts.
    EXPECT_EQ(image.height, i32(std::floor((m_renderer.lineHeight + 1.5f) * 3.0f + 0.5f)));
    // An empty text clears the image and keeps its size.
    i32 width = image.width;
    ASSERT_EQ(m_renderer.RenderToImage(Text(""), &image, 1), eSuccess);
    EXPECT_EQ(image.width, width);
    std::vector<u8> bytes = Bytes(image);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), i64(bytes.size()));

    const int W = 120;
    const int H = 60;
    // Blanks around each line are trimmed before it is placed, so "Top" starts at 0, and "last"
    // lands two steps down because of the empty line.
    EXPECT_EQ(DescribeDifference(Rendered(W, H, "  Top\t\n\nlast "), Lines(W, H, { { "Top", 0 }, { "", 0 }, { "last", 0 } }), W), "");
    m_renderer.justification = CTextRenderer::kJustifyRight;
    EXPECT_EQ(DescribeDifference(Rendered(W, H, "Top\nlast"),
                  Lines(W, H, { { "Top", W - Width("Top") }, { "last", W - Width("last") } }), W),
        "");
    m_renderer.justification = CTextRenderer::kJustifyCentre;
    // Half of the free width is truncated: a text 31 wide in 120 starts at 44.
    EXPECT_EQ(DescribeDifference(Rendered(W, H, "Top"), Lines(W, H, { { "Top", int((W - Width("Top")) * 0.5f) } }), W), "");
}

TEST_F(TextLayout, WrappedTextBreaksAtLineEndsAndBreakCharacters)
{
    m_renderer.wrap = 1;
    Face();
    // Wide enough for "hello wo" and no more, which sends the break back to the space.
    const int W = Width("hello wo") + 3;
    const int H = 90;
    EXPECT_EQ(DescribeDifference(Rendered(W, H, "hello world\vab\ncd"),
                  Lines(W, H, { { "hello ", 0 }, { "world", 0 }, { "ab", 0 }, { "cd", 0 } }), W),
        "");
    m_renderer.justification = CTextRenderer::kJustifyRight;
    // The space that ends a wrapped line does not count for alignment: "hello" itself touches the
    // right edge.
    EXPECT_EQ(DescribeDifference(Rendered(W, H, "hello world"),
                  Lines(W, H, { { "hello ", W - Width("hello") }, { "world", W - Width("world") } }), W),
        "");
    // A line that cannot take a single character ends the drawing.
    CImage8 narrow(4, 400);
    // Returning at all is part of the check, as a break of 0 characters makes no progress through
    // the text.
    EXPECT_EQ(m_renderer.RenderToImage(Text("WWW\nWWW"), &narrow, 0), eSuccess);
}

TEST_F(TextLayout, FullJustificationSpreadsAllButAParagraphsLastLine)
{
    m_renderer.wrap = 1;
    Face();
    const int W = 110;
    const int H = 120;
    const std::vector<std::string> paragraphs { "aa bb cc dd ee ff gg hh ii jj", "kk ll mm nn oo pp" };
    // Greedy filling at spaces by Pillow's widths: (line, last of its
    // paragraph).
    std::vector<std::pair<std::string, bool>> lines;
    for (const std::string& paragraph : paragraphs) {
        std::string line;
        size_t start = 0;
        while (start < paragraph.size()) {
            size_t end = paragraph.find(' ', start);
            std::string word = paragraph.substr(start, end == std::string::npos ? std::string::npos : end - start);
            std::string wider = line.empty() ? word : line + " " + word;
            // A word is measured with the space after it, because the break falls behind that
            // space. At W = 110 a position of 107 still fits and 108 does not. The first word of a
            // line is taken whatever its width.
            if (!line.empty() && Width(wider + " ") >= W - 2) {
                lines.push_back({ line, false });
                line = word;
            } else {
                line = wider;
            }
            start = end == std::string::npos ? paragraph.size() : end + 1;
        }
        lines.push_back({ line, true });
    }
    // Two paragraphs give two last lines, so a third line guarantees at least one that must be
    // spread.
    ASSERT_GE(lines.size(), 3u);
    std::string text = paragraphs[0] + "\n" + paragraphs[1];
    // Drawn before the justification changes, as the reference for last lines, which must end
    // where they do when left-aligned.
    std::vector<u8> left = Rendered(W, H, text);
    m_renderer.justification = CTextRenderer::kJustifyFull;
    std::vector<u8> full = Rendered(W, H, text);
    int step = int(m_renderer.lineHeight);
    // Leaves out lines whose rows would run past the image, which RightmostInk does not check.
    for (size_t i = 0; i < lines.size() && int(i + 1) * step <= H; ++i) {
        int top = int(i) * step;
        int fullEdge = RightmostInk(full, W, top, top + step);
        if (lines[i].second) {
            EXPECT_EQ(fullEdge, RightmostInk(left, W, top, top + step)) << lines[i].first;
        } else {
            // The last letter's own side bearing may keep ink off the final column, hence the few
            // pixels of tolerance.
            EXPECT_GE(fullEdge, W - 4) << lines[i].first;
            EXPECT_LT(fullEdge, W) << lines[i].first;
        }
    }
}

TEST_F(TextLayout, DrawingAtAPointBlendsOneLine)
{
    const int W = 100;
    const int H = 30;
    CImage8 image(W, H);
    // The text is blended onto what the image holds, so the comparison needs zeros to start from.
    image.Clear();
    m_renderer.justification = CTextRenderer::kJustifyCentre;
    ASSERT_EQ(m_renderer.DrawTextAt(Text("Point"), &image, CFloatPoint(50, 2), 0), eSuccess);
    // The point's x is the middle of the line: a width of 39 starts at 50 - 19 = 31. Its y is the
    // top, as for Pillow.
    std::vector<u8> expected
        = text_oracle::Render(FontFile("DejaVu"), 16, W, H, 50 - Width("Point") / 2, 2, "dark", false, "Point");
    EXPECT_EQ(DescribeDifference(Bytes(image), expected, W), "");
    // Wrapped renderers draw nothing here.
    m_renderer.wrap = 1;
    CImage8 untouched(W, H);
    untouched.Clear();
    EXPECT_EQ(m_renderer.DrawTextAt(Text("Point"), &untouched, CFloatPoint(50, 2), 0), eSuccess);
    std::vector<u8> bytes = Bytes(untouched);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), i64(bytes.size()));
}

TEST_F(TextLayout, TheUnderlineRunsUnderEveryDrawnCharacter)
{
    const int W = 120;
    const int H = 30;
    m_renderer.underline = 1;
    m_renderer.justification = CTextRenderer::kJustifyRight;
    CImage8 image(W, H);
    ASSERT_EQ(m_renderer.RenderToImage(Text("a b"), &image, 0), eSuccess);
    std::vector<u8> bytes = Bytes(image);
    std::vector<int> positions = Positions("a b");
    int start = W - positions.back();
    int end = start + positions.back() - 2; // the pen's end, without the rounding's pixel and a half
    int solidRows = 0;
    for (int y = 0; y < H; ++y) {
        bool solid = true;
        // The space between the letters has no ink of its own, so a row at 255 throughout can only
        // be the underline.
        for (int x = start; x < end; ++x)
            solid = solid && bytes[size_t(y) * W + size_t(x)] == 255;
        if (solid) {
            ++solidRows;
            // The column just before the text must stay blank, so the line does not start early.
            EXPECT_EQ(bytes[size_t(y) * W + size_t(start - 1)], 0) << "row " << y;
        }
    }
    EXPECT_GE(solidRows, 1);
}

TEST_F(TextLayout, UnusableLineSpacingIsRefused)
{
    CImage8 image(50, 50);
    // NaN compares false with every number, so a check like spacing <= 0 alone would not refuse
    // it.
    for (f32 spacing : { 0.0f, -1.0f, std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity() }) {
        m_renderer.lineSpacing = spacing;
        for (u32 wrap : { 0u, 1u }) {
            m_renderer.wrap = wrap;
            EXPECT_EQ(m_renderer.RenderToImage(Text("a\nb"), &image, 1), eBadParameter);
            EXPECT_EQ(m_renderer.DrawWrappedText(Text("a\nb"), &image), eBadParameter);
            // The height has no error code to return and reports 0 instead.
            EXPECT_EQ(m_renderer.GetTextHeight(Text("a\nb"), 50), 0);
        }
    }
}

TEST_F(TextLayout, WithoutTheLibraryNothingIsMeasuredOrDrawn)
{
    // TearDown repeats these two calls afterwards, so both must bear running on an emptied pool
    // and a closed library.
    m_app.pools[kFontPool].RemoveAll();
    DoneFontLibrary();
    CImage8 image(20, 20);
    EXPECT_EQ(m_renderer.GetTextWidth(Text("a")), 0);
    EXPECT_EQ(m_renderer.GetTextHeight(Text("a"), 20), 0);
    EXPECT_EQ(m_renderer.RenderToImage(Text("a"), &image, 0), eCreateFailed);
    EXPECT_EQ(m_renderer.DrawWrappedText(Text("a"), &image), eCreateFailed);
}
