// Drawing text with the toolkit's renderer against references in the same
// run: FreeType rendering each glyph and a plain blit of its bitmap (the
// least any renderer must do), and pango laying out and drawing the same
// paragraph into an A8 cairo surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <pango/pangocairo.h>

#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "support/FakeAppServices.h"

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLine = "The quick brown fox jumps over the lazy dog, 0123456789 times.";
const char* const kParagraph
    = "Velmora paints with oils, inks, pencils and chalk on papers of many grains. Each stroke wets, thins and "
      "drags the paint already on the canvas, so colours mix where brushes meet and dry where they rest again.";
constexpr int kSize = 16;
constexpr int kParagraphWidth = 300;

// The font pool and the started library, for the whole run.
struct TextWorld {
    FakeAppServices app;
    bool ready { false };

    TextWorld()
    {
        ready = InitFontLibrary() == eSuccess
            && vCFont::CreateFromFile(vCString(kFontFile), vCString("Bench"), 1) == eSuccess;
        CTextRenderer::SetGamma(1.3f);
    }
    ~TextWorld()
    {
        app.pools[kFontPool].RemoveAll();
        DoneFontLibrary();
    }
};

TextWorld& World()
{
    static TextWorld world;
    return world;
}

void UseBenchFont(CTextRenderer& renderer)
{
    renderer.fontName = vCString("Bench");
    renderer.pixelSize = kSize;
}

void BM_DrawLine(benchmark::State& state)
{
    if (!World().ready) {
        state.SkipWithError("no font");
        return;
    }
    CTextRenderer renderer;
    UseBenchFont(renderer);
    renderer.subPixel = state.range(0) ? 0 : 1;
    vCString text(kLine);
    CImage8 image(600, 24);
    for (auto _ : state) {
        image.Clear();
        renderer.DrawWrappedText(text, &image);
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetLabel(state.range(0) ? "glyph cache" : "uncached, sub-pixel");
}
BENCHMARK(BM_DrawLine)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// FreeType renders every glyph of the line and its bitmap is laid into the
// image by the larger coverage: no cache, no gamma, no layout rules.
void BM_FreeTypeRenderAndBlit(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontFile, 0, &face) != 0) {
        state.SkipWithError("no font");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, kSize);
    const int W = 600;
    const int H = 24;
    std::vector<unsigned char> image(size_t(W) * H);
    for (auto _ : state) {
        std::fill(image.begin(), image.end(), 0);
        int pen = 0;
        for (const char* c = kLine; *c; ++c) {
            if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_RENDER) != 0)
                continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            int left = pen + face->glyph->bitmap_left;
            int top = 18 - face->glyph->bitmap_top;
            for (int y = 0; y < int(bitmap.rows); ++y) {
                if (top + y < 0 || top + y >= H)
                    continue;
                for (int x = 0; x < int(bitmap.width); ++x) {
                    if (left + x < 0 || left + x >= W)
                        continue;
                    unsigned char& pixel = image[size_t(top + y) * W + size_t(left + x)];
                    pixel = std::max(pixel, bitmap.buffer[y * bitmap.pitch + x]);
                }
            }
            pen += int(face->glyph->advance.x >> 6);
        }
        benchmark::DoNotOptimize(image.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeRenderAndBlit)->Unit(benchmark::kMicrosecond);

void BM_RenderParagraph(benchmark::State& state)
{
    if (!World().ready) {
        state.SkipWithError("no font");
        return;
    }
    CTextRenderer renderer;
    UseBenchFont(renderer);
    renderer.wrap = 1;
    renderer.subPixel = state.range(0) ? 0 : 1;
    vCString text(kParagraph);
    CImage8 image(kParagraphWidth, 10);
    for (auto _ : state) {
        renderer.RenderToImage(text, &image, 1);
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetLabel(state.range(0) ? "glyph cache" : "uncached, sub-pixel");
}
BENCHMARK(BM_RenderParagraph)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// pango lays the same paragraph out at the same width and size and draws it
// into an A8 surface, as a toolkit built on it would.
void BM_PangoParagraph(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kParagraphWidth, 200);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, kSize * PANGO_SCALE);
    for (auto _ : state) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, description);
        pango_layout_set_width(layout, kParagraphWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_text(layout, kParagraph, -1);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    pango_font_description_free(description);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoParagraph)->Unit(benchmark::kMicrosecond);

}
