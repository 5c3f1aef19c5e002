// Opens arbitrary bytes as a project file with the document controller and
// the tool library's tools. An open either keeps the painting it had (header,
// version or document record refused) or replaces it with one whose size is
// what the controller records, within the area cap; a failure after the
// replacement leaves a new untitled painting without a file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "AppStandIns.h"
#include "Document/Canvas/CCanvas.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Layers/CLayer.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

// Small enough that a damaged size cannot take the fuzzer's memory.
constexpr i64 kAreaCap = 400 * 300;

void Check(bool condition)
{
    if (!condition)
        abort();
}

struct Painting {
    Painting()
    {
        char made[] = "/tmp/velmora-project-fuzz-XXXXXX";
        if (mkdtemp(made)) {
            folder = made;
            setenv("XDG_CACHE_HOME", made, 1);
        }
        vPlatform::Install(&platform);
        SetSystemHost(&host);
        RegisterTools();
        CCanvas::SetMaxCanvasArea(kAreaCap);
        vCCmdTarget::SetAppTarget(&backbone);
        backbone.Init();
        CProjectInfo info(60, 50, vCString("Start"), vCString(), nullptr);
        backbone.HandleMessage(0xFF000002, nullptr, i64(intptr_t(&info)), 1);
        // With a view, every later new painting is answered in full.
        backbone.canvas->AttachView(&view);
        path = folder + "/input.vlm";
        record.name = vCString("Start");
        record.path.SetFullPath(vCString(path.c_str()));
    }
    vPlatformHeadless platform;
    fuzzing::SilentHost host;
    CDVXBackbone backbone;
    CWidget view;
    std::string folder;
    std::string path;
    CProjectInfo record;
};

bool WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Painting painting;
    if (size > (1 << 22) || !WriteInput(painting.path, data, size))
        return 0;
    CDVXBackbone& backbone = painting.backbone;
    const i32 width = backbone.PaintingWidth();
    const i32 layers = backbone.canvas->LayerCount();
    backbone.projectInfo.path.SetFullPath(vCString(painting.path.c_str()));
    backbone.projectInfo.modified = 0;
    u32 answer = backbone.HandleMessage(0xFF000004, nullptr, i64(intptr_t(&painting.record)), 1);
    CCanvas* canvas = backbone.canvas;
    Check(canvas->width == backbone.PaintingWidth() && canvas->height == backbone.PaintingHeight());
    Check(i64(canvas->width) * canvas->height <= kAreaCap || (canvas->width == width && canvas->LayerCount() == layers));
    for (i32 i = 0; i < canvas->LayerCount(); ++i)
        Check(canvas->GetLayer(i)->GetWidth() == canvas->width && canvas->GetLayer(i)->GetHeight() == canvas->height);
    Check(backbone.swatches.count <= CDVXBackbone::kMaxSwatches);
    // A failure after the painting was given up leaves a clean new one in
    // its place, or, when even that could not be made, a modified painting
    // without a file: what was read never stands for the file.
    if (answer != 0 && backbone.projectInfo.path.GetFullPath().IsEmpty())
        Check(backbone.OpenLeftStandIn() ? backbone.IsModified() == 0 : backbone.IsModified() == 1);
    if (answer == 0)
        Check(backbone.IsModified() == 0);
    return 0;
}
