/*
 * Fills images with repeatable pixels and copies them out as vectors for comparison. Each filler
 * starts its own generator from the seed and walks row by row, so changing the visiting order or
 * the number of draws changes the pixels that follow.
 */
#include "support/ImageFixtures.h"

#include <algorithm>

CPixel& At(CImage& image, i32 x, i32 y)
{
    // Treats rows as packed without padding; x and y must lie inside the image.
    return reinterpret_cast<CPixel*>(image.pixels)[i64(y) * image.width + x];
}

u8& At(CImage8& image, i32 x, i32 y)
{
    return image.pixels[i64(y) * image.width + x];
}

void FillNoise(CImage& image, u32 seed)
{
    TestRandom random(seed);
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x)
            At(image, x, y) = random.Next();
}

void FillNoise(CImage8& image, u32 seed)
{
    TestRandom random(seed);
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x)
            At(image, x, y) = u8(random.Next() >> 24);
}

void FillBands(CImage& image, u32 seed)
{
    TestRandom random(seed);
    for (i32 y = 0; y < image.height; ++y) {
        CPixel band = random.Next() | 0xFF000000u;
        for (i32 x = 0; x < image.width; ++x) {
            CPixel p;
            // Splits each row into five zones: at width 10, x 0 and 1 fall in zone 0, x 8 and 9 in
            // zone 4. Only zones 1 and 2 draw per pixel.
            i32 zone = (x * 5) / std::max(image.width, 1);
            if (zone == 0)
                p = band;
            else if (zone == 1)
                p = random.Next() & 0x00FFFFFFu; // transparent, colour varies
            else if (zone == 2)
                p = random.Next();
            else if (zone == 3)
                p = (x / 3) % 2 ? 0x80FF0000u : 0xFF00FF00u;
            else
                p = 0xFF000000u | u32(y * 3);
            At(image, x, y) = p;
        }
    }
}

void FillPhoto(CImage& image, u32 seed)
{
    TestRandom random(seed);
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x) {
            // One draw feeds all four channels from separate bits.
            u32 n = random.Next();
            // The lower bound of 1 avoids dividing by zero in a one-pixel-wide image.
            u32 r = (u32(x) * 255 / std::max(image.width - 1, 1) + (n & 7)) & 0xFF;
            u32 g = (u32(y) * 255 / std::max(image.height - 1, 1) + ((n >> 3) & 7)) & 0xFF;
            u32 b = ((u32(x + y) * 3) ^ (n >> 8)) & 0x3F;
            u32 a = 0xC0 + ((n >> 16) & 0x3F);
            At(image, x, y) = MakePixel(a, r, g, b);
        }
}

std::vector<CPixel> PixelsOf(const CImage& image)
{
    const CPixel* p = reinterpret_cast<const CPixel*>(image.pixels);
    return std::vector<CPixel>(p, p + i64(image.width) * image.height);
}

std::vector<u8> PixelsOf(const CImage8& image)
{
    return std::vector<u8>(image.pixels, image.pixels + i64(image.width) * image.height);
}

bool PillowAvailable()
{
    // -1 means not asked yet; a failed import is remembered too.
    static int known = -1;
    if (known < 0)
        known = PythonSucceeds("import PIL.Image") ? 1 : 0;
    return known == 1;
}
