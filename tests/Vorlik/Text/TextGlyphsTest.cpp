/*
 * Draws and measures text with the renderer and compares the result with references made outside
 * it: Pillow for coverage and advances, NumPy for the gamma tables, and a separate FreeType face
 * for kerning. The tests set the renderer's public fields, then draw into 8-bit or 32-bit images.
 * Glyph caching runs through most of this: a face's cache fills during drawing and keeps the gamma
 * it was filled with, so the tests control when it is cleared or bypassed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Text/CGlyphCache.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/ResourceFiles.h"
#include "support/TextFixture.h"
#include "support/WholeFiles.h"
#include "support/TextOracle.h"
#include "support/Oracles.h"

// Glyph coverage against Pillow's rendering of the same font file at the
// same pixel size (support/text_reference.py): every pixel of the image, so
// the glyphs' shapes, their gamma, their offsets against the pen and the
// baseline, and the advances between them are all compared at once.

using resource_files::BuiltResourcesFolder;
using resource_files::OpenFile;

namespace {

struct Sample {
    const char* font;
    int size;
    const char* text;
};

const Sample kSamples[] = {
    { "DejaVu", 12, "Hamburgefonstiv 0123" },
    { "DejaVu", 16, "({[Wy/gj]}) @#&%" },
    { "DejaVu", 24, "Quick fox" },
    { "Liberation", 12, "Hamburgefonstiv 0123" },
    { "Liberation", 16, "({[Wy/gj]}) @#&%" },
    { "Liberation", 24, "Quick fox" },
};

class TextGlyphs : public TextFixture {
protected:
    // The renderer's light flag is not set from `table`, so a caller must make the two agree
    // first. An empty difference text means that the images match.
    void ExpectLikePillow(const Sample& sample, const char* table, int width, int height, int x, int y)
    {
        m_renderer.fontName = vCString(sample.font);
        m_renderer.pixelSize = sample.size;
        std::vector<u8> expected
            = text_oracle::Render(FontFile(sample.font), sample.size, width, height, x, y, table, false, sample.text);
        ASSERT_FALSE(expected.empty()) << "Python 3 with Pillow and NumPy is needed";
        std::vector<u8> ours = Draw(width, height, float(x), float(y), sample.text);
        EXPECT_EQ(DescribeDifference(ours, expected, width), "")
            << sample.font << " " << sample.size << " \"" << sample.text << "\" " << table << " at " << x << ", " << y;
    }
};

}

TEST_F(TextGlyphs, GammaTablesMatchNumPy)
{
    // The reference is one list of 512 values: entries 0 to 255 are the dark table and 256 to 511
    // the light one.
    std::vector<int> expected = text_oracle::GammaTables(1.3);
    ASSERT_EQ(expected.size(), 512u) << "Python 3 with NumPy is needed";
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(CTextRenderer::DarkGamma()[i], expected[size_t(i)]) << "dark " << i;
        EXPECT_EQ(CTextRenderer::LightGamma()[i], expected[size_t(256 + i)]) << "light " << i;
    }
}

TEST_F(TextGlyphs, CachedGlyphsMatchPillow)
{
    for (const Sample& sample : kSamples) {
        for (const char* table : { "dark", "light" }) {
            m_renderer.light = std::string(table) == "light";
            // Twice: the first drawing fills the cache, the second copies
            // from it.
            ExpectLikePillow(sample, table, 260, 48, 3, 5);
            ExpectLikePillow(sample, table, 260, 48, 3, 5);
            // The cache keeps the table of its first drawing until the size
            // changes.
            vCFont* font = m_renderer.font;
            ASSERT_NE(font, nullptr);
            EXPECT_NE(CGlyphCache::Of(font->face), nullptr);
            // Without this, the light pass would be served glyphs already stored with the dark
            // gamma.
            font->ClearGlyphCache();
        }
    }
}

TEST_F(TextGlyphs, UncachedGlyphsLandWhereCachedOnesDo)
{
    // Sub-pixel positioning keeps glyphs out of the cache; at whole-pixel
    // positions they must come out the same.
    m_renderer.subPixel = 1;
    for (const Sample& sample : kSamples) {
        ExpectLikePillow(sample, "dark", 260, 48, 3, 5);
        EXPECT_EQ(CGlyphCache::Of(m_renderer.font->face), nullptr);
    }
    m_renderer.subPixel = 0;
    // Characters from code 688 on are never cached.
    ExpectLikePillow({ "DejaVu", 16, "Жизнь ΩΣλ aЖb" }, "dark", 200, 40, 2, 4);
    // The second drawing mixes both paths in one string: a and b can come from the cache while the
    // Cyrillic letter between them is rendered afresh.
    ExpectLikePillow({ "DejaVu", 16, "Жизнь ΩΣλ aЖb" }, "dark", 200, 40, 2, 4);
}

TEST_F(TextGlyphs, GlyphsAreClippedAtEveryEdge)
{
    const Sample sample { "DejaVu", 24, "Wgjy|Q" };
    // On a 60 by 30 image these cut the text at the left, right, top and bottom, then at two
    // corners. The last two begin past the right edge and below the bottom, where the image should
    // stay as empty as Pillow's.
    struct Place {
        int x;
        int y;
    } places[] = { { -9, 0 }, { 30, 0 }, { 5, -12 }, { 5, 14 }, { -7, -10 }, { 47, 13 }, { 60, 0 }, { 0, 40 } };
    for (const Place& place : places) {
        ExpectLikePillow(sample, "dark", 60, 30, place.x, place.y);
        // And again from the cache.
        ExpectLikePillow(sample, "dark", 60, 30, place.x, place.y);
    }
}

// Pillow's basic layout misplaces the face's kerning, so the pairs are
// asked of a face of FreeType's own, opened apart from the program's.
TEST_F(TextGlyphs, TheFacesKerningAppliesOnceTheFontHasPairsOfItsOwn)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face reference = nullptr;
    ASSERT_EQ(FT_New_Face(library, FontFile("Liberation").c_str(), 0, &reference), 0);
    // A width of 0 tells FreeType to use the height for both, giving 24 by 24 pixels.
    ASSERT_EQ(FT_Set_Pixel_Sizes(reference, 0, 24), 0);
    m_renderer.fontName = vCString("Liberation");
    m_renderer.pixelSize = 24;
    FT_Face face = Face();
    int kernedPairs = 0;
    for (const char* pair : { "AV", "To", "Ty", "WA", "LT", "Yo", "P." }) {
        std::vector<double> advances = text_oracle::Advances(FontFile("Liberation"), 24, pair);
        ASSERT_EQ(advances.size(), 2u);
        FT_Vector delta { 0, 0 };
        ASSERT_EQ(FT_Get_Kerning(reference, FT_Get_Char_Index(reference, FT_ULong(pair[0])),
                      FT_Get_Char_Index(reference, FT_ULong(pair[1])), FT_KERNING_DEFAULT, &delta),
            0);
        kernedPairs += delta.x != 0;
        vCString text = Text(pair);
        // Clearing drops the pair added in the previous round, so the first measurement is again
        // made without kerning. It also gives up the old face, which is why `face` must be fetched
        // anew after the file is reopened.
        m_renderer.font->Clear();
        ASSERT_EQ(m_renderer.font->OpenFileFace(FontFile("Liberation").c_str(), 0), eSuccess);
        face = Face();
        // For a positive width, adding 1.5 and cutting the fraction rounds to the nearest pixel
        // and adds one: 30.2 becomes 31.
        EXPECT_EQ(m_renderer.MeasureTextWidth(face, text.chars, 0), int(advances[0] + advances[1] + 1.5)) << pair;
        // A pair of the font's own, for characters the text does not use.
        ASSERT_EQ(m_renderer.font->AddKerning(1, 2, 0), eSuccess);
        // FreeType gives the kerning in 64ths of a pixel, hence the division.
        EXPECT_EQ(m_renderer.MeasureTextWidth(face, text.chars, 0),
            int(advances[0] + advances[1] + double(delta.x) / 64.0 + 1.5))
            << pair;
    }
    // If no pair were kerned, both measurements would be equal and the loop would prove nothing.
    EXPECT_GT(kernedPairs, 0) << "the samples should have kerned pairs";
    FT_Done_Face(reference);
    FT_Done_FreeType(library);
}

TEST_F(TextGlyphs, OwnPairsReplaceTheFacesKerning)
{
    std::vector<double> advances = text_oracle::Advances(FontFile("DejaVu"), 16, "AV");
    ASSERT_EQ(advances.size(), 2u);
    FT_Face face = Face();
    ASSERT_EQ(m_renderer.font->AddKerning('A', 'V', 300), eSuccess);
    // 300 units at 16 pixels on 2048 units: 150/64 of a pixel, 2 pixels.
    vCString text = Text("AV");
    EXPECT_EQ(m_renderer.MeasureTextWidth(face, text.chars, 0), int(advances[0] + advances[1] + 2 + 1.5));
    // Tracking is in 64ths of a pixel, so this adds 3 pixels. Two characters have one gap between
    // them, which makes 2 + 3 = 5 in total.
    m_renderer.tracking = 64 * 3;
    EXPECT_EQ(m_renderer.MeasureTextWidth(face, text.chars, 0), int(advances[0] + advances[1] + 5 + 1.5));
}

TEST_F(TextGlyphs, ColourGoesIntoThirtyTwoBitImages)
{
    const std::string text = "Wave";
    std::vector<u8> coverage = text_oracle::Render(FontFile("DejaVu"), 16, 60, 24, 1, 2, "dark", false, text);
    ASSERT_FALSE(coverage.empty());
    vCString units = Text(text);
    for (CPixel colour : { CPixel(0xFF3366CC), CPixel(0x80204060) }) {
        m_renderer.colour = colour;
        CImage image(60, 24);
        image.Clear();
        ASSERT_EQ(m_renderer.DrawGlyphs(Face(), units.chars, &image, 1, 2, 0, 0, 0), eSuccess);
        for (size_t i = 0; i < coverage.size(); ++i) {
            CPixel pixel = image.PixelRow(i32(i / 60))[i % 60];
            u32 a = coverage[i];
            // Alpha carries the coverage scaled by the colour's alpha.
            u32 alpha = u32(std::floor(double(colour >> 8) * double(a + 1) / 16777216.0));
            // The colour channels are stored unscaled, with coverage in the alpha alone. A pixel
            // without coverage stays 0 and does not take the colour.
            CPixel expected = a ? ((colour & 0xFFFFFF) | (alpha << 24)) : 0;
            ASSERT_EQ(pixel, expected) << "pixel " << i << " coverage " << a;
        }
    }
    // Blended over an opaque image: full coverage takes the colour, nothing
    // changes the image's alpha, and no channel leaves the range between
    // the background and the colour.
    m_renderer.colour = 0xFF2060A0;
    // Each background channel is higher than the matching text channel (F0 over 20, E0 over 60, D0
    // over A0), so the range checks below can use the background as the upper bound and the colour
    // as the lower.
    CImage image(60, 24);
    for (i32 y = 0; y < 24; ++y) {
        for (i32 x = 0; x < 60; ++x)
            image.PixelRow(y)[x] = 0xFFF0E0D0;
    }
    vCString drawn = Text(text);
    ASSERT_EQ(m_renderer.DrawGlyphs(Face(), drawn.chars, &image, 1, 2, 0, 1, 0), eSuccess);
    for (size_t i = 0; i < coverage.size(); ++i) {
        CPixel pixel = image.PixelRow(i32(i / 60))[i % 60];
        ASSERT_EQ(PixelAlpha(pixel), 255u);
        if (coverage[i] == 255) {
            ASSERT_EQ(pixel, 0xFF2060A0u);
        } else if (coverage[i] == 0) {
            ASSERT_EQ(pixel, 0xFFF0E0D0u);
        }
        for (u32 channel = 0; channel < 3; ++channel) {
            u32 value = PixelChannel(pixel, channel);
            ASSERT_LE(value, PixelChannel(0xFFF0E0D0, channel));
            ASSERT_GE(value, PixelChannel(0xFF2060A0, channel));
        }
    }
}

TEST_F(TextGlyphs, AnImageWithoutPixelsIsRefused)
{
    // A default-made image has no pixel memory, and both drawing entry points must report that
    // before writing.
    CImage8 empty;
    vCString text = Text("a");
    EXPECT_EQ(m_renderer.DrawGlyphs(Face(), text.chars, &empty, 0, 0, 0, 0, 0), eOutOfMemory);
    EXPECT_EQ(m_renderer.RenderToImage(text, &empty, 0), eOutOfMemory);
}

TEST_F(TextGlyphs, StyledMembersComeFromTheirOwnRecords)
{
    std::string built = BuiltResourcesFolder().string() + "/system.vrf";
    SKIP_IF_MISSING((!PathExists(built)) ? std::string("the application's resources are not built") : std::string());
    vCFile file;
    ASSERT_EQ(OpenFile(file, built), eSuccess);
    m_app.secondResourceFile = &file;
    struct Case {
        u32 bold;
        u32 italic;
        const char* file;
    } cases[] = {
        { 0, 0, "LiberationSans-Regular.ttf" },
        { 1, 0, "LiberationSans-Bold.ttf" },
        { 0, 1, "LiberationSans-Italic.ttf" },
        { 1, 1, "LiberationSans-BoldItalic.ttf" },
    };
    m_renderer.fontName = vCString("Helvetica");
    // The reference is drawn from the real bold and italic files, so thickening or slanting the
    // regular face would not match.
    for (const Case& c : cases) {
        m_renderer.bold = c.bold;
        m_renderer.italic = c.italic;
        std::vector<u8> expected = text_oracle::Render(std::string("/usr/share/fonts/truetype/liberation2/") + c.file, 16,
            160, 30, 2, 3, "dark", false, "Styled Wave");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(DescribeDifference(Draw(160, 30, 2, 3, "Styled Wave"), expected, 160), "") << c.file;
    }
    // The services belong to the fixture and outlive the local file, so the pointer is dropped
    // before the file goes.
    m_app.secondResourceFile = nullptr;
}
