#include "Interface/CWidgetPlaceTrace.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

const char* PlacesPath()
{
    const char* path = getenv("VELMORA_WIDGET_PLACES");
    return path && *path ? path : nullptr;
}

void WritePlaces(FILE* out, CWidget* widget, i32 depth)
{
    if (!widget->IsVisible())
        return;
    CIntRect r(0, 0, widget->GetWidth(), widget->GetHeight());
    widget->LocalToRoot(r);
    fprintf(out, "%d %u %d %d %d %d\n", depth, unsigned(widget->resourceID), r.left, r.top, r.right, r.bottom);
    for (i32 i = 0; i < widget->GetChildCount(); ++i)
        WritePlaces(out, widget->GetChild(i), depth + 1);
}

void WritePicture(FILE* out, const CImage& image)
{
    fprintf(out, "P6\n%d %d\n255\n", image.width, image.height);
    std::vector<u8> row(size_t(image.width) * 3);
    for (i32 y = 0; y < image.height; ++y) {
        const CPixel* pixels = image.PixelRow(y);
        for (i32 x = 0; x < image.width; ++x) {
            row[size_t(x) * 3] = u8(PixelRed(pixels[x]));
            row[size_t(x) * 3 + 1] = u8(PixelGreen(pixels[x]));
            row[size_t(x) * 3 + 2] = u8(PixelBlue(pixels[x]));
        }
        fwrite(row.data(), 1, row.size(), out);
    }
}

// Writes `name` when "<name>.ask" is there, then takes the ask away.
template <class Write>
void Answer(const std::string& name, Write write)
{
    const std::string ask = name + ".ask";
    if (access(ask.c_str(), F_OK) != 0)
        return;
    const std::string part = name + ".part";
    if (FILE* out = fopen(part.c_str(), "wb")) {
        write(out);
        if (fclose(out) == 0)
            rename(part.c_str(), name.c_str());
    }
    unlink(ask.c_str());
}

}

void CWidgetPlaceTrace::AnswerAsk(CBackdrop* root)
{
    const char* path = PlacesPath();
    if (!path || !root)
        return;
    // The ask comes from outside without waking the program: look at every
    // beat.
    vHeartbeatDemand::Keep();
    Answer(path, [root](FILE* out) { WritePlaces(out, root, 0); });
    Answer(std::string(path) + ".ppm", [root](FILE* out) { WritePicture(out, root->offscreen); });
}
