// Draws the start-up splash picture: a 600 × 400 card with rounded, soft
// edges (transparent outside), a dusk gradient and three translucent paint
// strokes across it. Written as an 8-bit RGBA PNG without a background
// chunk. Only integer arithmetic is used and the compressor is fixed, so
// the file has the same bytes on every machine with the same zlib.
//
//   splash_picture <out.png>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/RgbaPng.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr int kRadius = 32;
// Coverage is sampled on a 4 × 4 grid inside each pixel.
constexpr int kSub = 4;

struct Rgba {
    int r, g, b, a;
};

// How many of the 16 samples of pixel (x, y) fall inside the rounded card.
int CardCoverage(int x, int y)
{
    int inside = 0;
    for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
            // Sample positions in units of 1/8 pixel, at the sub-cell centres.
            int px = x * 8 + sx * 2 + 1;
            int py = y * 8 + sy * 2 + 1;
            int cx = px < kRadius * 8 ? kRadius * 8 : px > (kWidth - kRadius) * 8 ? (kWidth - kRadius) * 8 : px;
            int cy = py < kRadius * 8 ? kRadius * 8 : py > (kHeight - kRadius) * 8 ? (kHeight - kRadius) * 8 : py;
            long dx = px - cx;
            long dy = py - cy;
            if (dx * dx + dy * dy <= long(kRadius * 8) * (kRadius * 8))
                ++inside;
        }
    }
    return inside;
}

// A stroke: the band within halfWidth of a parabola-like arc through the
// card, fading toward its edges.
struct Stroke {
    int baseY;      // the arc's height at the left edge
    int rise;       // how far it climbs toward the middle
    int halfWidth;  // half the band's thickness
    Rgba colour;
};

const Stroke kStrokes[] = {
    { 300, 140, 26, { 250, 180, 90, 150 } },
    { 250, 90, 14, { 240, 110, 150, 120 } },
    { 340, 190, 9, { 255, 245, 220, 170 } },
};

int StrokeAlpha(const Stroke& s, int x, int y)
{
    // centre(x) = baseY − rise · 4·x·(W − x) / W², in integers.
    long t = long(x) * (kWidth - x) * 4;
    int centre = s.baseY - int(t * s.rise / (long(kWidth) * kWidth));
    int d = y - centre;
    if (d < 0)
        d = -d;
    if (d >= s.halfWidth)
        return 0;
    // Full strength in the middle half, falling off linearly to the edge.
    int inner = s.halfWidth / 2;
    if (d <= inner)
        return s.colour.a;
    return s.colour.a * (s.halfWidth - d) / (s.halfWidth - inner);
}

Rgba Over(Rgba under, Rgba over, int alpha)
{
    return { (over.r * alpha + under.r * (255 - alpha) + 127) / 255, (over.g * alpha + under.g * (255 - alpha) + 127) / 255,
        (over.b * alpha + under.b * (255 - alpha) + 127) / 255, under.a };
}

std::vector<uint8_t> Draw()
{
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    const Rgba top { 30, 10, 60, 255 };
    const Rgba bottom { 20, 110, 120, 255 };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int t = y * 255 / (kHeight - 1);
            Rgba p { (top.r * (255 - t) + bottom.r * t + 127) / 255, (top.g * (255 - t) + bottom.g * t + 127) / 255,
                (top.b * (255 - t) + bottom.b * t + 127) / 255, 255 };
            for (const Stroke& s : kStrokes) {
                int a = StrokeAlpha(s, x, y);
                if (a > 0)
                    p = Over(p, s.colour, a);
            }
            p.a = CardCoverage(x, y) * 255 / (kSub * kSub);
            uint8_t* out = &pixels[(size_t(y) * kWidth + x) * 4];
            out[0] = uint8_t(p.r);
            out[1] = uint8_t(p.g);
            out[2] = uint8_t(p.b);
            out[3] = uint8_t(p.a);
        }
    }
    return pixels;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: splash_picture <out.png>\n");
        return 2;
    }
    if (!WriteRgbaPng(argv[1], Draw(), kWidth, kHeight)) {
        std::fprintf(stderr, "splash_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
