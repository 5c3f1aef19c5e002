#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace canvas_fixtures {

// An image's pixels, row after row, for comparing whole renders.
inline std::vector<CPixel> Pixels(const CImage& image)
{
    std::vector<CPixel> out;
    for (i32 y = 0; y < image.height; ++y)
        out.insert(out.end(), image.PixelRow(y), image.PixelRow(y) + image.width);
    return out;
}

// Renderer tests that pick a compositing path put the standard one back
// afterwards, so the next test renders the usual way.
class PixelHooksTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        PixelCompositeHook = BlendPixelOverOpaqueGammaTo;
        PixelBlendHook = BlendPixelOverOpaqueGammaTo;
    }
};

}
