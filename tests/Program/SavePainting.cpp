// Saves a new painting through the document controller, as the program's
// save command does, so the install test can ask the desktop's own tools
// what type the written file is.
//
//   save_painting <out path>
#include <cstdint>
#include <cstdio>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CProjectInfo.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

constexpr vMessageID kNewPainting = 0xFF000002;
constexpr vMessageID kSavePainting = 0xFF000003;

i64 Address(void* value) { return i64(intptr_t(value)); }

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_painting <out path>\n");
        return 2;
    }
    vPlatformHeadless platform;
    vPlatform::Install(&platform);
    RegisterTools();
    u32 result = 0;
    {
        CWidget view;
        CDVXBackbone backbone;
        vCCmdTarget::SetAppTarget(&backbone);
        backbone.Init();
        CProjectInfo fresh(320, 240, vCString("Harbour"), vCString(), nullptr);
        // Without a view the painting is made but the answer is 6 (nothing
        // to draw into): the canvas is what tells.
        backbone.HandleMessage(kNewPainting, nullptr, Address(&fresh), 1);
        result = backbone.canvas ? u32(backbone.canvas->AttachView(&view)) : 1u;
        if (result == 0) {
            CProjectInfo target;
            target.name = vCString("Harbour");
            target.path.SetFullPath(vCString(argv[1]));
            result = backbone.HandleMessage(kSavePainting, nullptr, Address(&target), 1);
        }
        vCCmdTarget::SetAppTarget(nullptr);
    }
    vPlatform::Install(nullptr);
    if (result != 0)
        std::fprintf(stderr, "save_painting: the painting was not saved (%u)\n", unsigned(result));
    return result == 0 ? 0 : 1;
}
