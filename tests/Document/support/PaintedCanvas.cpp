/*
 * Builds a layered canvas wired to a recording controller and a renderer, puts paper and paint on
 * it, and supplies the means to check rendered pixels. Dab writes straight into a layer's cell map
 * and leaves the dirty spans to MarkDirty, which takes the rectangle Dab returns. OverOracle gets
 * expected blends from a Python script, and Near compares pixels within a tolerance.
 */
#include "support/PaintedCanvas.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/CellFixtures.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Imaging/Images/CImage8.h"

namespace canvas_fixtures {

PaintedCanvas::PaintedCanvas(i32 width, i32 height, i32 layers)
{
    canvas.SetBackbone(&backbone);
    backbone.renderer = &renderer;
    renderer.SetupLights();
    canvas.Init();
    canvas.SetSize(width, height);
    for (i32 i = 0; i < layers; ++i) {
        canvas.InsertLayer(i);
        if (i > 0)
            canvas.GetLayer(i)->paperOpacity = 0.0f;
    }
}

// Members go in reverse order of declaration, so the canvas is destroyed while the renderer and
// backbone it was given still exist.
PaintedCanvas::~PaintedCanvas() = default;

void PaintedCanvas::GivePaper(i32 layer, f32 paperOpacity, f32 grainDepth, f32 grainScale, u32 seed)
{
    CLayer* l = canvas.GetLayer(layer);
    CImage8* paper = new CImage8(37, 23);
    std::mt19937 random(seed);
    // The row stride is known once the image is locked (before, it is 0 and
    // every row would land on the first).
    void* base = nullptr;
    if (paper->Lock(&base) == eSuccess) {
        for (i32 y = 0; y < paper->height; ++y)
            for (i32 x = 0; x < paper->width; ++x)
                static_cast<u8*>(base)[i64(y) * paper->rowBytes + x] = u8(random() % 200 + 30);
        paper->Unlock();
    }
    l->SetPaperImage(paper);
    l->paperOpacity = paperOpacity;
    l->grainDepth = grainDepth;
    l->grainScale = grainScale;
}

CIntRect PaintedCanvas::Dab(i32 layer, i32 cx, i32 cy, i32 radius, CPixel colour, u16 thickness, u8 gloss)
{
    CPaintCellMap* map = canvas.GetLayer(layer)->GetCellMap();
    // Right and bottom are exclusive: cx 5 with radius 2 gives left 3 and right 8, which is
    // columns 3 to 7.
    CIntRect touched(std::max(cx - radius, 0), std::max(cy - radius, 0), std::min(cx + radius + 1, canvas.width),
        std::min(cy + radius + 1, canvas.height));
    CPaintCellNav nav(map);
    for (i32 y = touched.top; y < touched.bottom; ++y) {
        nav.MoveTo(touched.left, y);
        for (i32 x = touched.left; x < touched.right; ++x) {
            i32 d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 > radius * radius) {
                // Steps over a cell outside the circle, so the navigator stays level with x.
                nav.NextCell(true);
                continue;
            }
            // Thinner and fainter towards the rim.
            i32 fall = 256 - d2 * 200 / std::max(radius * radius, 1);
            // The factor runs from 256 at the centre to 56 at the rim, so an alpha of 200 stays
            // 200 in the middle and becomes 43 at the edge.
            CPaintCell c { PixelWithAlpha(colour, (PixelAlpha(colour) * u32(fall)) >> 8),
                u16((u32(thickness) * u32(fall)) >> 8), 40000, gloss, u8(fall >> 2) };
            nav.SetCell(&c);
        }
    }
    return touched;
}

// Draws from the caller's generator, so successive calls continue one sequence. The touched
// rectangles are dropped, not marked dirty.
void PaintedCanvas::RandomDabs(i32 count, std::mt19937& random)
{
    for (i32 i = 0; i < count; ++i) {
        i32 layer = i32(random() % u32(canvas.LayerCount()));
        CPixel colour = MakePixel(random() % 256, random() % 256, random() % 256, random() % 256);
        Dab(layer, i32(random() % u32(canvas.width)), i32(random() % u32(canvas.height)), i32(random() % 12 + 1),
            colour, u16(random() % 3000), u8(random() % 256));
    }
}

void PaintedCanvas::MarkDirty(const CIntRect& touched)
{
    // The spans are inclusive but the rectangle's bottom and right are not, so only top and left
    // need the subtraction: rows 3 to 7 arrive as 3 and 8 and mark 2 to 8.
    i32 top = std::max(touched.top - 1, 0), bottom = std::min(touched.bottom, canvas.height - 1);
    i32 left = std::max(touched.left - 1, 0), right = std::min(touched.right, canvas.width - 1);
    canvas.dirtyRowMin = std::min(canvas.dirtyRowMin, top);
    canvas.dirtyRowMax = std::max(canvas.dirtyRowMax, bottom);
    canvas.ExtendDirtyColumns(left, right);
    for (i32 y = top; y <= bottom; ++y)
        canvas.ExtendRowSpan(y, left, right);
}

std::vector<CPixel> OverOracle(const std::vector<std::pair<CPixel, CPixel>>& pairs)
{
    TempFolder folder;
    std::string in = folder.Path("pairs.txt"), out = folder.Path("over.txt");
    std::string text;
    for (const auto& [below, above] : pairs)
        text += std::to_string(below) + " " + std::to_string(above) + "\n";
    WriteFileText(in, text);
    int status = -1;
    RunPythonScript(cell_fixtures::SupportScript("over_oracle.py"), { in, out }, &status);
    std::vector<CPixel> result;
    if (status != 0)
        return result;
    std::istringstream answers(ReadFileText(out));
    for (u64 v = 0; answers >> v;)
        result.push_back(CPixel(v));
    return result;
}

bool Near(CPixel a, CPixel b, i32 tolerance)
{
    // Signed differences keep 3 minus 5 at -2 instead of wrapping; a difference equal to the
    // tolerance passes.
    for (u32 c = 0; c < 4; ++c)
        if (std::abs(i32(PixelChannel(a, c)) - i32(PixelChannel(b, c))) > tolerance)
            return false;
    return true;
}

// The caller owns the image and must delete it.
CImage* MakeTarget(const CCanvas& canvas)
{
    return new CImage(canvas.width, canvas.height);
}

}
