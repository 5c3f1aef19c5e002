// A key typed into an edit field holding 500 characters, up to the field
// drawn again, against pango laying out and drawing the same 500-character
// line into an A8 cairo surface of the field's size in the same run: the
// least any field must do when its text changes. Each pass types one
// character and deletes it again, so the text keeps its length; the time is
// reported per key.
#include <benchmark/benchmark.h>

#include <string>

#include <pango/pangocairo.h>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "support/FakeAppServices.h"

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kSize = 16;
constexpr int kFieldWidth = 300;
constexpr int kFieldHeight = 24;

std::string LongText()
{
    const std::string words = "brush ink chalk paper grain wet ";
    std::string text;
    while (text.size() < 500)
        text += words;
    return text.substr(0, 500);
}

void BM_TypeIntoLongField(benchmark::State& state)
{
    FakeAppServices app;
    if (InitFontLibrary() != eSuccess
        || vCFont::CreateFromFile(vCString(kFontFile), vCString("Bench"), 1) != eSuccess) {
        state.SkipWithError("the DejaVu font cannot be loaded");
        return;
    }
    CTextRenderer::SetGamma(1.3f);
    {
        CWidget root;
        root.SetVisible(1, 0);
        root.SetSize(kFieldWidth, kFieldHeight, 0);
        CTxEdWidget* field = new CTxEdWidget;
        field->SetVisible(1, 0);
        root.AddChild(field, 0);
        field->SetSize(kFieldWidth, kFieldHeight, 0);
        field->SetFontName(vCString("Bench"), 0, 0);
        field->SetPixelSize(kSize, 0, 0);
        field->SetText(vCString(LongText().c_str()), 1, 0);
        field->RequestFocus(0);
        field->SetCaretPosition(500, 0, 0);
        CImage image(kFieldWidth, kFieldHeight);
        const CIntRect all(0, 0, kFieldWidth, kFieldHeight);
        for (auto _ : state) {
            for (i32 key : { i32('x'), 8 }) {
                vHandled handled = 0;
                root.RouteKeyDown(&handled, key);
                root.RenderTree(all, &image, 255);
            }
            benchmark::DoNotOptimize(image.pixels);
        }
        state.SetItemsProcessed(state.iterations() * 2);
    }
    app.pools[kFontPool].RemoveAll();
    DoneFontLibrary();
}
BENCHMARK(BM_TypeIntoLongField)->Unit(benchmark::kMicrosecond);

void BM_PangoLongLine(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kFieldWidth, kFieldHeight);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, kSize * PANGO_SCALE);
    const std::string text = LongText();
    for (auto _ : state) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, description);
        pango_layout_set_text(layout, text.c_str(), -1);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.SetItemsProcessed(state.iterations());
    pango_font_description_free(description);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoLongLine)->Unit(benchmark::kMicrosecond);

}
