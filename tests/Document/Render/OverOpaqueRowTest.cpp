// The opaque over of a row, every path against the per-pixel gamma blend,
// over every destination byte, colour byte and alpha.
#include <gtest/gtest.h>

#include <vector>

#include "Document/Render/OverOpaqueRow.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"

TEST(OverOpaqueRowTest, EveryPathBlendsAsThePerPixelFormOverTheWholeDomain)
{
    // One row per alpha: each destination byte against each colour byte in
    // the blue channel, the other channels crossed differently, so every
    // channel meets many pairs. 65535 pixels leave a tail after the lanes.
    const i32 count = 65535;
    std::vector<CPixel> under(count), colours(count), expected(count), row(count);
    for (u32 alpha = 0; alpha < 256; ++alpha) {
        for (i32 i = 0; i < count; ++i) {
            u32 dv = u32(i) >> 8, sv = u32(i) & 255;
            under[size_t(i)] = 0xFF000000u | ((sv ^ 0x5A) << 16) | ((255 - dv) << 8) | dv;
            colours[size_t(i)] = (alpha << 24) | (((dv * 7) & 255) << 16) | ((sv ^ dv) << 8) | sv;
            expected[size_t(i)] = gamma_blend::OverOpaqueGamma(under[size_t(i)], colours[size_t(i)], &gGammaTables);
        }
        for (i32 path = kShadePathScalar; path <= BestShadePath(); ++path) {
            row = under;
            OverOpaqueRow(row.data(), colours.data(), count, path);
            ASSERT_EQ(row, expected) << "alpha " << alpha << " path " << path;
        }
    }
    // Rows of every length around the lanes' groups, with mixed clear,
    // partial and full colours in one group.
    for (i32 n = 1; n <= 40; ++n) {
        std::vector<CPixel> d(static_cast<size_t>(n), 0xFF102030), s(static_cast<size_t>(n)), want(static_cast<size_t>(n));
        for (i32 i = 0; i < n; ++i) {
            s[size_t(i)] = (u32(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : 97) << 24) | u32(i * 0x030507);
            want[size_t(i)] = gamma_blend::OverOpaqueGamma(d[size_t(i)], s[size_t(i)], &gGammaTables);
        }
        for (i32 path = kShadePathScalar; path <= BestShadePath(); ++path) {
            std::vector<CPixel> got = d;
            OverOpaqueRow(got.data(), s.data(), n, path);
            ASSERT_EQ(got, want) << "length " << n << " path " << path;
        }
    }
}
