#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "support/ImageFixtures.h"
#include "support/Oracles.h"

// Box reductions checked against Pillow's `reduce` and its box `resize`,
// each band on its own so that Pillow does not premultiply alpha. Pillow
// rounds where the box floors, so channels may differ by one.

namespace {

const char* kScript = R"PY(
import sys
from PIL import Image
src, w, h, kind, op, fx, fy, out = sys.argv[1:]
w, h, fx, fy = int(w), int(h), int(fx), int(fy)
data = open(src, 'rb').read()
if kind == 'L':
    bands = [Image.frombytes('L', (w, h), data)]
else:
    bands = list(Image.frombytes('RGBA', (w, h), data, 'raw', 'BGRA').split())
def scale(band):
    if op == 'reduce':
        return band.reduce((fx, fy))
    return band.resize((w // fx, h // fy), Image.BOX)
bands = [scale(b) for b in bands]
if kind == 'L':
    result = bands[0].tobytes()
else:
    result = Image.merge('RGBA', bands).tobytes('raw', 'BGRA')
open(out, 'wb').write(result)
)PY";

struct Reduction {
    i32 fx, fy;
};

// Pillow's `op` of an image by r, as BGRA or grey bytes; false when the
// script failed.
bool PillowReference(const u8* pixels, i32 w, i32 h, bool grey, const char* op, Reduction r, std::vector<u8>* out)
{
    TempFolder folder;
    if (!WriteFileBytes(folder.Path("in.raw"), pixels, size_t(w) * h * (grey ? 1 : 4)))
        return false;
    if (!PythonSucceeds(kScript,
            { folder.Path("in.raw"), std::to_string(w), std::to_string(h), grey ? "L" : "BGRA", op,
                std::to_string(r.fx), std::to_string(r.fy), folder.Path("out.raw") }))
        return false;
    return ReadFileBytes(folder.Path("out.raw"), out);
}

// Checks the toolkit's reduction `got` of `source` (w × h, grey or BGRA)
// against Pillow's `op` by r.
void ExpectLikePillow(const u8* source, i32 w, i32 h, bool grey, const char* op, Reduction r, const u8* got)
{
    SCOPED_TRACE(std::string(op) + " " + std::to_string(r.fx) + "x" + std::to_string(r.fy));
    std::vector<u8> reference;
    ASSERT_TRUE(PillowReference(source, w, h, grey, op, r, &reference));
    const size_t bytes = size_t(w / r.fx) * size_t(h / r.fy) * (grey ? 1 : 4);
    ASSERT_EQ(reference.size(), bytes);
    int worst = 0;
    for (size_t i = 0; i < bytes; ++i)
        worst = std::max(worst, std::abs(int(got[i]) - int(reference[i])));
    EXPECT_LE(worst, 1);
}

const Reduction kReductions[] = { { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 3, 2 }, { 2, 5 }, { 6, 4 } };

}

TEST(PillowOracle, BoxReductionOf32BitImages)
{
    SKIP_IF_MISSING(MissingPython({ "PIL.Image" }));
    const i32 w = 240, h = 180;
    CImage src(w, h);
    FillPhoto(src, 1234);
    CImNav srcNav(&src);
    for (const Reduction& r : kReductions) {
        CImage dst(w / r.fx, h / r.fy);
        CImNav dstNav(&dst);
        ASSERT_EQ(ResampleNavBox(&dstNav, &srcNav), eSuccess);
        for (const char* op : { "reduce", "resize" })
            ExpectLikePillow(src.pixels, w, h, false, op, r, dst.pixels);
    }
}

TEST(PillowOracle, BoxReductionOf8BitImages)
{
    SKIP_IF_MISSING(MissingPython({ "PIL.Image" }));
    const i32 w = 240, h = 180;
    CImage8 src(w, h);
    FillNoise(src, 99);
    CImNav8 srcNav(&src);
    for (const Reduction& r : kReductions) {
        CImage8 dst(w / r.fx, h / r.fy);
        CImNav8 dstNav(&dst);
        ASSERT_EQ(ResampleNavBox(&dstNav, &srcNav), eSuccess);
        ExpectLikePillow(src.pixels, w, h, true, "reduce", r, dst.pixels);
    }
}

TEST(PillowOracle, CompressedSourcesReduceLikePillow)
{
    SKIP_IF_MISSING(MissingPython({ "PIL.Image" }));
    const i32 w = 300, h = 120;
    CImage src(w, h);
    FillBands(src, 5);
    // Transparent runs decode to one colour; the reference must see that.
    ASSERT_EQ(src.Compress(), eSuccess);
    ASSERT_EQ(src.IsCompressed(), 1u);
    CImage plain(w, h);
    ASSERT_EQ(ScaleImageNearest(&plain, &src), eSuccess);
    for (const Reduction& r : { Reduction { 3, 3 }, Reduction { 4, 2 } }) {
        CImage dst(w / r.fx, h / r.fy);
        ASSERT_EQ(ScaleImage(&dst, &src, 1), eSuccess); // hands over to the run-length box
        ExpectLikePillow(plain.pixels, w, h, false, "reduce", r, dst.pixels);
    }
}
