/*
 * Starts the font library, pools two faces and sets up the renderer before each test, then undoes
 * the pool and the library afterwards. The helpers turn UTF-8 into the renderer's strings, draw
 * glyphs straight into an 8-bit image and flatten that image to bytes. DescribeDifference compares
 * such bytes with a reference and returns text, so a failed expectation prints the pixels around
 * the first mismatch.
 */
#include "support/TextFixture.h"

#include <sstream>

#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "support/PrivateFonts.h"
#include "support/Oracles.h"

void TextFixture::SetUp()
{
    SKIP_IF_MISSING((!HaveTestFonts()) ? std::string("fonts-dejavu-core and fonts-liberation2 are needed") : std::string());
    ASSERT_EQ(InitFontLibrary(), eSuccess);
    // The faces are created after the library starts, and TearDown goes the other way round.
    ASSERT_EQ(vCFont::CreateFromFile(vCString(kDejaVuSans), vCString("DejaVu"), 1), eSuccess);
    ASSERT_EQ(vCFont::CreateFromFile(vCString(kLiberationSans), vCString("Liberation"), 2), eSuccess);
    CTextRenderer::SetGamma(1.3f);
    m_renderer.fontName = vCString("DejaVu");
    m_renderer.pixelSize = 16;
}

void TextFixture::TearDown()
{
    m_app.pools[kFontPool].RemoveAll();
    DoneFontLibrary();
}

std::string TextFixture::FontFile(const std::string& pooledName)
{
    // Any name but "DejaVu" gives the Liberation file.
    return pooledName == "DejaVu" ? kDejaVuSans : kLiberationSans;
}

vCString TextFixture::Text(const std::string& utf8)
{
    vCString text;
    text.SetFromUtf8(utf8.c_str());
    return text;
}

FT_Face TextFixture::Face()
{
    FT_Face face = nullptr;
    EXPECT_EQ(m_renderer.GetFace(&face), eSuccess);
    return face;
}

std::vector<u8> TextFixture::Bytes(const CImage8& image)
{
    std::vector<u8> bytes;
    for (i32 y = 0; y < image.height; ++y) {
        // Rows follow each other without padding, width bytes apart.
        const u8* row = image.pixels + ptrdiff_t(y) * image.width;
        bytes.insert(bytes.end(), row, row + image.width);
    }
    return bytes;
}

std::vector<u8> TextFixture::Draw(int width, int height, float x, float y, const std::string& text)
{
    CImage8 image(width, height);
    image.Clear();
    vCString units = Text(text);
    FT_Face face = Face();
    // Face has already recorded the failure; the empty result then differs in size from any real
    // reference.
    if (!face)
        return {};
    EXPECT_EQ(m_renderer.DrawGlyphs(face, units.chars, &image, x, y, 0, 0, 0), eSuccess);
    return Bytes(image);
}

std::string DescribeDifference(const std::vector<u8>& ours, const std::vector<u8>& expected, int width)
{
    if (ours.size() != expected.size())
        return "sizes differ: " + std::to_string(ours.size()) + " against " + std::to_string(expected.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == expected[i])
            continue;
        int x = int(i % size_t(width));
        int y = int(i / size_t(width));
        std::ostringstream out;
        out << "first difference at (" << x << ", " << y << "): " << int(ours[i]) << " against " << int(expected[i])
            << "\nours / expected, rows " << y - 2 << " to " << y + 2 << ":\n";
        int height = int(ours.size() / size_t(width));
        // The window is clipped to the image, up to five rows by thirteen columns.
        for (int row = std::max(0, y - 2); row <= std::min(height - 1, y + 2); ++row) {
            for (const std::vector<u8>* image : { &ours, &expected }) {
                // One hex digit per pixel shows its upper four bits: 255 prints f, 15 prints 0.
                // std::hex stays set on the stream, so the decimal numbers are written before it.
                for (int column = std::max(0, x - 6); column <= std::min(width - 1, x + 6); ++column)
                    out << std::hex << int((*image)[size_t(row) * size_t(width) + size_t(column)] >> 4);
                out << "   ";
            }
            out << "\n";
        }
        return out.str();
    }
    return "";
}
