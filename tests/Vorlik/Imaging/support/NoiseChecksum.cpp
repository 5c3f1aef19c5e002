#include "support/NoiseChecksum.h"

#include "Vorlik/Imaging/Images/CImNav16.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Noise/CNoise.h"

namespace {

struct Fnv {
    u32 h = 2166136261u;
    void Add16(u32 v)
    {
        h = (h ^ (v & 0xFF)) * 16777619u;
        h = (h ^ ((v >> 8) & 0xFF)) * 16777619u;
    }
};

}

u32 NoiseKindChecksum(i32 type)
{
    CNoiseRandom saved = NoiseSeed;
    NoiseSeed.z = 0x5EED;
    NoiseSeed.w = 0;
    NoiseKindFunc f = GetNoiseKind(type);
    Fnv fnv;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i)
            fnv.Add16(f(-160.0f + 5.0f * f32(i) + 0.37f, -150.0f + 5.0f * f32(j) + 0.61f));
    NoiseSeed = saved;
    return fnv.h;
}

u32 HashImage16(const CImage16& image)
{
    Fnv fnv;
    for (int y = 0; y < image.height; ++y) {
        const u16* row = reinterpret_cast<const u16*>(image.pixels + ptrdiff_t(y) * image.rowBytes);
        for (int x = 0; x < image.width; ++x)
            fnv.Add16(row[x]);
    }
    return fnv.h;
}

void RenderBlendSample(CImage16& image, i32 mode)
{
    CNoise base;
    base.SetType(13);
    base.seed[0] = 7;
    {
        CImNav16 nav(&image);
        base.Render(&nav, 1.0f, f32(image.width), f32(image.height), 0.0f, 0.0f, 1);
    }
    CNoise layer;
    layer.SetType(4);
    layer.seed[0] = 11;
    layer.SetScaleX(0.05f);
    layer.SetScaleY(0.08f);
    layer.angle = 0.125f;
    layer.blendAmount = 0.75f;
    // Mode 11 draws its mask kind from the lattice seed: start it fixed.
    NoiseSeed = CNoiseRandom();
    layer.SetBlend(mode);
    CImNav16 nav(&image);
    layer.Render(&nav, 1.0f, f32(image.width), f32(image.height), 0.0f, 0.0f, 0);
}

u32 NoiseBlendChecksum(i32 mode)
{
    CImage16 image(64, 64);
    RenderBlendSample(image, mode);
    return HashImage16(image);
}

const u32 kNoiseKindChecksums[kNoiseKindCount] = {
    0x68E42DC5, // Checkers
    0xC7D43755, // Egg Carton
    0x836E5598, // Simple Noise
    0x020B5964, // Cloud Noise
    0xAF2FE0E9, // Turbulence
    0x2D2430CA, // Marble Noise
    0x4BB55435, // Swirls
    0xA3A5AB09, // Bunched
    0xADC6F709, // Bubbles
    0x72A5D00B, // Sparse Bubbles
    0x11033EDE, // Dimples
    0x357FBA85, // Circles
    0x302DC224, // Perlin Noise
    0x34F6BFDE, // Perlin Clouds
    0x384144E3, // Perlin Turbulence
    0x0F8A81D4, // Perlin Marble Stripe
    0x249067BA, // Perlin Perlin
    0x310E89B8, // Spirals
    0xE342B64D, // Log Spirals
    0xD1DAFCDF, // Caustics
    0x2E7D3946, // Sine Caustics
    0xBDA5EB3C, // Zebresque
    0x80EFE058, // Voronoi
    0xCDD1E066, // Voronoi Plates
    0xBCC31DC5, // Fissures
    0x82C8D7B0, // Crackles
    0x2649D924, // Weave
    0x7AC573DF, // Circular Wave
    0x01C50445, // Sine Wave
    0x297D5CEA, // Bricks
    0x0BC20DB6, // Facets
    0xFB4B9DA8, // Smooth Facets
    0x3177940E, // Soft Object
    0xD9C9DF45, // Caramel Bomb
    0x9A8F2DEB, // Tendril Bomb
    0xF8DF6F4D, // Corpuscles
    0x060CB39E, // Rain Bomb
    0x0EB7FA6C, // Balls
};

const u32 kNoiseBlendChecksums[14] = {
    0x3C03E3A4, // Replace
    0x024295D1, // Normal
    0x0E231927, // Add
    0x7B5AF71E, // Subtract
    0xF9392ACB, // Multiply
    0x761CC476, // Difference
    0xD69CB2E7, // Inverse difference
    0x0DA06025, // Average
    0x41B949AA, // Lighten
    0xFE79351B, // Darken
    0x1D835C40, // Overlay
    0x67C99D9E, // Refract
    0x8566A918, // Mask
    0xDE28E70A, // Warp
};
