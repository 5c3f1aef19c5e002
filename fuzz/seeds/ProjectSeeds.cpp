// project seed maker <folder>: saves small paintings with the document
// controller and the tool library's tools, as seeds for fuzz_ProjectReader.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Layers/CLayer.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

void Paint(CLayer* layer, u32 seed)
{
    CPaintCellNav nav(layer->GetCellMap());
    // Each cell's value depends only on its position and the seed, so a rerun paints the same
    // layer. The unsigned products wrap, which is well defined.
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            u32 h = (u32(x) * 73856093u) ^ (u32(y) * 19349663u) ^ (seed * 83492791u);
            h ^= h >> 13;
            CPaintCell c { 0xFF000000u | (h & 0xFFFFFF), u16(h % 600), u16(h >> 9), u8(h >> 3), u8(h >> 11) };
            // One cell in five, along diagonals, is passed as null. With seed 1, the cell at x 4,
            // y 0 gives 5 % 5 = 0.
            nav.SetCell((x + y + i32(seed)) % 5 ? &c : nullptr);
        }
    }
}

bool Save(CDVXBackbone& backbone, const std::string& path)
{
    CProjectInfo info;
    info.name = vCString("Seed");
    info.path.SetFullPath(vCString(path.c_str()));
    // The message carries the address of the local info as an integer, so info has to live until
    // the call returns. An answer of 0 counts as saved.
    return backbone.HandleMessage(0xFF000003, nullptr, i64(intptr_t(&info)), 1) == 0;
}

}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    char cache[] = "/tmp/velmora-seeds-XXXXXX";
    if (!mkdtemp(cache))
        return 1;
    // Set before the platform and the controller exist, so that a cache path taken from this
    // variable falls inside the temporary folder.
    setenv("XDG_CACHE_HOME", cache, 1);
    vPlatformHeadless platform;
    vPlatform::Install(&platform);
    RegisterTools();
    bool saved = true;
    {
        // The view is declared before the controller whose canvas it is attached to, so it is
        // destroyed after it.
        CWidget view;
        CDVXBackbone backbone;
        vCCmdTarget::SetAppTarget(&backbone);
        backbone.Init();
        CProjectInfo info(64, 48, vCString("Seed"), vCString(), nullptr);
        backbone.HandleMessage(0xFF000002, nullptr, i64(intptr_t(&info)), 1);
        backbone.canvas->AttachView(&view);
        CCanvas* canvas = backbone.canvas;
        Paint(canvas->GetLayer(0), 1);
        saved = Save(backbone, folder + "/one-layer.vlm") && saved;
        canvas->InsertLayer(1);
        Paint(canvas->GetLayer(1), 2);
        canvas->GetLayer(1)->SetBlendMode(4);
        canvas->GetLayer(1)->SetGrainDepth(-0.25f);
        backbone.swatches.Add(CPixel(0xFF6060FF));
        backbone.swatches.Add(CPixel(0x00FFFFFF));
        backbone.HandleMessage(0xFF000036, nullptr, 4903, 1);
        CImage* tracing = new CImage(16, 12);
        // One index runs over all 192 pixels from row 0, which relies on the rows lying end to
        // end. The largest value, 191 * 977 = 186607, stays below the alpha byte.
        for (i32 i = 0; i < 16 * 12; ++i)
            tracing->PixelRow(0)[i] = CPixel(0xFF000000u | u32(i * 977));
        canvas->SetTracingImage(tracing);
        canvas->tracingVisible = 1;
        saved = Save(backbone, folder + "/two-layers-tracing.vlm") && saved;
        vCCmdTarget::SetAppTarget(nullptr);
    }
    vPlatform::Install(nullptr);
    // rmdir removes only empty folders, so the inner one has to go first.
    rmdir((std::string(cache) + "/velmora").c_str());
    rmdir(cache);
    return saved ? 0 : 1;
}
