// Draws the application icon at one size: a rounded tile in the splash's
// dusk colours with two tapering paint strokes across it, transparent
// outside the tile. The drawing is made in a 4096-unit square and sampled
// 4 × 4 times in each pixel, so every size shows the same picture with
// smooth edges. Only integer arithmetic is used and the compressor is
// fixed, so the file has the same bytes on every machine with the same zlib.
//
//   app_icon <side in pixels> <out.png>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/RgbaPng.h"

namespace {

constexpr long kUnits = 4096;
constexpr int kSub = 4;
// The tile leaves a margin for the desktop's shadows and highlights.
constexpr long kInset = 160;
constexpr long kCorner = 720;

struct Rgb {
    long r, g, b;
};

bool InsideTile(long u, long v)
{
    long lo = kInset + kCorner;
    long hi = kUnits - kInset - kCorner;
    if (u < kInset || v < kInset || u >= kUnits - kInset || v >= kUnits - kInset)
        return false;
    long cu = u < lo ? lo : u > hi ? hi : u;
    long cv = v < lo ? lo : v > hi ? hi : v;
    long du = u - cu;
    long dv = v - cv;
    return du * du + dv * dv <= kCorner * kCorner;
}

// A stroke: a band about an arc, thickest in its middle and tapering to
// nothing at both ends, as a loaded brush leaves it.
struct Stroke {
    long start, end;  // where it begins and ends across the tile
    long baseV;       // the arc's height at the tile's edges
    long rise;        // how far it climbs toward the middle
    long halfWidth;   // half its thickness at the middle
    Rgb colour;
    long alpha;       // of 255
};

const Stroke kStrokes[] = {
    { 560, 3560, 3100, 1900, 420, { 250, 180, 90 }, 235 },
    { 900, 3300, 3500, 1500, 170, { 240, 110, 150 }, 200 },
};

// The stroke's strength (0..255) at (u, v).
long StrokeAlpha(const Stroke& s, long u, long v)
{
    if (u <= s.start || u >= s.end)
        return 0;
    long centre = s.baseV - s.rise * 4 * u * (kUnits - u) / (kUnits * kUnits);
    long length = s.end - s.start;
    long t = u - s.start;
    long halfWidth = s.halfWidth * 4 * t * (length - t) / (length * length);
    long d = std::labs(v - centre);
    return d < halfWidth ? s.alpha : 0;
}

Rgb Over(Rgb under, Rgb over, long alpha)
{
    return { (over.r * alpha + under.r * (255 - alpha)) / 255, (over.g * alpha + under.g * (255 - alpha)) / 255,
        (over.b * alpha + under.b * (255 - alpha)) / 255 };
}

Rgb Sample(long u, long v)
{
    const Rgb top { 30, 10, 60 };
    const Rgb bottom { 20, 110, 120 };
    long t = v * 255 / (kUnits - 1);
    Rgb colour { (top.r * (255 - t) + bottom.r * t) / 255, (top.g * (255 - t) + bottom.g * t) / 255,
        (top.b * (255 - t) + bottom.b * t) / 255 };
    for (const Stroke& s : kStrokes) {
        if (long a = StrokeAlpha(s, u, v))
            colour = Over(colour, s.colour, a);
    }
    return colour;
}

std::vector<uint8_t> Draw(int side)
{
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
    long samplesPerSide = long(side) * kSub;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            long inside = 0;
            Rgb sum { 0, 0, 0 };
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    // The sub-cell's centre in drawing units.
                    long u = (2 * (long(x) * kSub + sx) + 1) * kUnits / (2 * samplesPerSide);
                    long v = (2 * (long(y) * kSub + sy) + 1) * kUnits / (2 * samplesPerSide);
                    if (!InsideTile(u, v))
                        continue;
                    Rgb c = Sample(u, v);
                    sum = { sum.r + c.r, sum.g + c.g, sum.b + c.b };
                    ++inside;
                }
            }
            uint8_t* out = &pixels[(size_t(y) * size_t(side) + size_t(x)) * 4];
            if (inside > 0) {
                out[0] = uint8_t((sum.r + inside / 2) / inside);
                out[1] = uint8_t((sum.g + inside / 2) / inside);
                out[2] = uint8_t((sum.b + inside / 2) / inside);
            }
            out[3] = uint8_t(inside * 255 / (kSub * kSub));
        }
    }
    return pixels;
}

}

int main(int argc, char** argv)
{
    int side = argc == 3 ? std::atoi(argv[1]) : 0;
    if (side < 16 || side > 1024) {
        std::fprintf(stderr, "usage: app_icon <side 16..1024> <out.png>\n");
        return 2;
    }
    if (!WriteRgbaPng(argv[2], Draw(side), side, side)) {
        std::fprintf(stderr, "app_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
