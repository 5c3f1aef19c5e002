#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Interface/Panes/Base/BlurredWindow.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

// The ground of the full-window panes: the window reduced to half its width
// and a third of its height, blurred at radius 40 and stretched back.
// Against Pillow doing the same with its own box reduction, Gaussian blur
// and bilinear stretch.

namespace {

// A window with hard edges in every direction: coloured blocks, a bright
// diagonal band and thin lines.
void PaintWindow(CImage& window)
{
    CImNav nav(&window);
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        for (i32 x = 0; x < nav.width; ++x) {
            u32 r = ((x / 97) % 2) ? 230 : 30;
            u32 g = ((y / 71) % 2) ? 200 : 40;
            u32 b = (x + y) % 300 < 60 ? 250 : 90;
            if (x % 50 == 0 || y % 37 == 0)
                r = g = b = 255;
            row[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
}

}

TEST(BlurredWindow, MatchesPillowsReduceBlurAndStretch)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const struct {
        i32 w, h;
    } sizes[] = { { 1024, 768 }, { 801, 599 } };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.w);
        CImage window(size.w, size.h);
        PaintWindow(window);
        CImage ground(size.w, size.h);
        ASSERT_EQ(DrawBlurredWindow(&ground, &window), eSuccess);
        TempFolder folder;
        const size_t bytes = size_t(size.w) * size_t(size.h) * 4;
        WriteFileBytes(folder.Path("window.raw"), window.pixels, bytes);
        WriteFileBytes(folder.Path("ours.raw"), ground.pixels, bytes);
        // Two blur radii from the edges, in the full picture's pixels.
        std::istringstream answer(RunPythonScript(VELMORA_SOURCE_DIR "/tests/Interface/Panes/Base/blurred_window.py",
            { folder.Path("window.raw"), folder.Path("ours.raw"), std::to_string(size.w), std::to_string(size.h),
                "160", "240" }));
        double mean = -1;
        int largest = -1, clear = -1;
        ASSERT_TRUE(answer >> mean >> largest >> clear);
        EXPECT_LT(mean, 2.0);
        EXPECT_LE(largest, 8);
        EXPECT_EQ(clear, 0) << "an opaque ground";
    }
}

TEST(BlurredWindow, RefusesWhatItCannotSoften)
{
    CImage window(64, 48);
    CImage tiny(1, 2);
    EXPECT_EQ(DrawBlurredWindow(&tiny, &window), eBadParameter);
    CImage ground(64, 48);
    EXPECT_EQ(DrawBlurredWindow(nullptr, &window), eBadParameter);
    EXPECT_EQ(DrawBlurredWindow(&ground, nullptr), eBadParameter);
    CImage empty;
    EXPECT_EQ(DrawBlurredWindow(&ground, &empty), eBadParameter);
    // The smallest ground: a single reduced pixel, stretched.
    CImage smallest(2, 3);
    CImNav(&window).Fill(0xFF102030u);
    ASSERT_EQ(DrawBlurredWindow(&smallest, &window), eSuccess);
    EXPECT_EQ(smallest.PixelRow(2)[1], 0xFF102030u);
}
