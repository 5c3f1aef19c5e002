#pragma once

#include "Document/Render/CVL3Renderer.h"

// The rows and columns of one render, and the work rows of the band that
// works through it.
struct CVL3Renderer::CRenderPass {
    CCanvas* canvas;
    CPixel* target;
    i32 targetRowPixels;
    CWorkRows* rows;
    i32* heights;
    i32* grain;
    i32* gloss;
    i32 width;
    i32 height;
    i32 heightX0;
    i32 heightX1;
    i32 top;
    bool allLayers;
    bool checker;
    bool whole;
    bool query;
    // The rows the render colours, the columns around every span, and the
    // checkerboard's centre.
    i32 firstRow;
    i32 lastRow;
    i32 colMin;
    i32 colMax;
    i32 halfWidth;
    i32 halfHeight;
};
