#include "Interface/CWidgetPlaceTrace.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Vorlik/Core/vHeartbeatDemand.h"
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

}

void CWidgetPlaceTrace::AnswerAsk(CWidget* root)
{
    const char* path = PlacesPath();
    if (!path || !root)
        return;
    // The ask comes from outside without waking the program: look at every
    // beat.
    vHeartbeatDemand::Keep();
    const std::string ask = std::string(path) + ".ask";
    if (access(ask.c_str(), F_OK) != 0)
        return;
    const std::string part = std::string(path) + ".part";
    FILE* out = fopen(part.c_str(), "w");
    if (!out)
        return;
    WritePlaces(out, root, 0);
    const bool written = fclose(out) == 0;
    if (written)
        rename(part.c_str(), path);
    unlink(ask.c_str());
}
