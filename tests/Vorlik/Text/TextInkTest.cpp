/*
 * Renders short texts with the renderer and measures the rectangle of nonzero pixels, then has
 * pango-view draw the same text to a PNG and Pillow report the rectangle of its alpha channel.
 * Widths and heights of the two rectangles are compared, not their positions. The second test
 * takes Pillow's advances and rendering as reference for a text with an unmapped character in the
 * middle. The renderer, its pooled fonts and the conversions come from the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TextFixture.h"
#include "support/TextOracle.h"
#include "support/Oracles.h"

// Whole lines against pango (pango-view, kerning off, full hinting): the ink
// of the same text in the same face and pixel size covers a box of the same
// size, within a pixel. And characters without a glyph: measured as the
// face's missing-glyph box, drawn as nothing.

namespace {

// Right and bottom lie one past the last inked pixel, as in Pillow's getbbox, so right - left is
// the width without adding one.
struct InkBox {
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };
};

// Counts a pixel of any nonzero value as ink. Returns false and leaves the box as it was when
// there is none; width must not be zero, as the height is derived from it.
bool InkOf(const std::vector<u8>& pixels, int width, InkBox& box)
{
    bool any = false;
    int height = int(pixels.size()) / width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!pixels[size_t(y) * width + x])
                continue;
            // The first inked pixel seeds the box: ink at (7, 3) gives 7, 3, 8, 4. Growing from
            // the default zeros instead would pin left and top at 0.
            if (!any)
                box = { x, y, x + 1, y + 1 };
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
            any = true;
        }
    }
    return any;
}

// The text goes into Pango markup unescaped, so it must hold no & or <. A blank picture makes
// getbbox return None, print(*b) then raises, and the result is false.
bool PangoInk(const std::string& family, int size, const std::string& text, InkBox& box)
{
    TempFolder folder;
    std::string png = folder.Path("line.png");
    int status = -1;
    RunCommand("pango-view -q --backend=cairo --pixels --margin=0 --hinting=full --hint-metrics=on --antialias=gray "
               "--background=transparent --markup --font="
            + Quote(family + " " + std::to_string(size) + "px") + " -o " + Quote(png) + " --text "
            + Quote("<span font_features='kern 0'>" + text + "</span>") + " 2>/dev/null",
        &status);
    if (status != 0)
        return false;
    std::string out = RunPythonCode("import sys\nfrom PIL import Image\n"
                                    "b = Image.open(sys.argv[1]).getchannel('A').getbbox()\n"
                                    "print(*b)\n",
        { png }, &status);
    std::istringstream in(out);
    return status == 0 && bool(in >> box.left >> box.top >> box.right >> box.bottom);
}

using TextInk = TextFixture;

}

TEST_F(TextInk, InkBoxesMatchPangos)
{
    SKIP_IF_MISSING((!HaveTool("pango-view")) ? std::string("pango-view (pango1.0-tools) is not installed") : std::string());
    struct Case {
        // The name in the fixture's pool; family is the name pango looks up for the same typeface.
        const char* font;
        const char* family;
        int size;
        const char* text;
    } cases[] = {
        { "DejaVu", "DejaVu Sans", 12, "Hamburgefonstiv" },
        { "DejaVu", "DejaVu Sans", 16, "Wave of the fox" },
        { "DejaVu", "DejaVu Sans", 24, "(Quick)" },
        { "Liberation", "Liberation Sans", 12, "Hamburgefonstiv" },
        { "Liberation", "Liberation Sans", 16, "Wave of the fox" },
        { "Liberation", "Liberation Sans", 24, "(Quick)" },
    };
    for (const Case& c : cases) {
        InkBox pango;
        ASSERT_TRUE(PangoInk(c.family, c.size, c.text, pango)) << c.family << " is not installed for pango";
        m_renderer.fontName = vCString(c.font);
        m_renderer.pixelSize = c.size;
        CImage8 image(400, 60);
        ASSERT_EQ(m_renderer.RenderToImage(Text(c.text), &image, 0), eSuccess);
        InkBox ours;
        ASSERT_TRUE(InkOf(Bytes(image), 400, ours)) << c.text;
        EXPECT_NEAR(ours.right - ours.left, pango.right - pango.left, 1) << c.family << " " << c.size << " " << c.text;
        EXPECT_NEAR(ours.bottom - ours.top, pango.bottom - pango.top, 1) << c.family << " " << c.size << " " << c.text;
    }
}

TEST_F(TextInk, ACharacterWithoutAGlyphIsMeasuredButNotDrawn)
{
    // U+FFFF is no character: no face maps it.
    std::vector<double> missing = text_oracle::Advances(FontFile("DejaVu"), 16, "\xEF\xBF\xBF");
    std::vector<double> letters = text_oracle::Advances(FontFile("DejaVu"), 16, "ab");
    ASSERT_EQ(missing.size(), 1u);
    ASSERT_EQ(letters.size(), 2u);
    ASSERT_GT(missing[0], 0.0);
    // The literal is split before the b because b is a hex digit and would otherwise be taken into
    // the \xBF escape.
    EXPECT_EQ(m_renderer.GetTextWidth(Text("a\xEF\xBF\xBF" "b")), int(letters[0] + missing[0] + letters[1] + 1.5));
    // The reference is plain "ab": the missing character leaves no gap in the drawing, although
    // its advance counts in the measured width.
    std::vector<u8> expected = text_oracle::Render(FontFile("DejaVu"), 16, 80, 24, 2, 1, "dark", false, "ab");
    EXPECT_EQ(DescribeDifference(Draw(80, 24, 2, 1, "a\xEF\xBF\xBF" "b"), expected, 80), "");
}
