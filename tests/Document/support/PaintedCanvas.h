#pragma once

#include <random>
#include <utility>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Render/CVL3Renderer.h"
#include "support/document/RecordingBackbone.h"

namespace canvas_fixtures {

// A canvas of the given size with `layers` layers, its renderer set up and
// reached through a recording controller. Layers above the bottom start
// with no paper showing.
struct PaintedCanvas {
    PaintedCanvas(i32 width, i32 height, i32 layers);
    ~PaintedCanvas();

    // Gives layer i a private paper image of random grain and the settings.
    void GivePaper(i32 layer, f32 paperOpacity, f32 grainDepth, f32 grainScale, u32 seed);
    // A round dab of paint; answers the rectangle it touched.
    CIntRect Dab(i32 layer, i32 cx, i32 cy, i32 radius, CPixel colour, u16 thickness, u8 gloss);
    // Paints `count` random dabs over random layers.
    void RandomDabs(i32 count, std::mt19937& random);
    // Marks the rectangle (grown by the one-pixel height margin) as the
    // canvas's dirty spans.
    void MarkDirty(const CIntRect& touched);

    RecordingBackbone backbone;
    CVL3Renderer renderer;
    CCanvas canvas;
};

// The independent linear-light source-over of each (below, above) pair;
// empty when the model cannot run.
std::vector<CPixel> OverOracle(const std::vector<std::pair<CPixel, CPixel>>& pairs);
// Whether two pixels differ by at most `tolerance` in every channel.
bool Near(CPixel a, CPixel b, i32 tolerance);

// A fresh 32-bit image of the canvas size.
CImage* MakeTarget(const CCanvas& canvas);

}
