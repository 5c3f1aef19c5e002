// Writes the built-in paper grains as grey PNGs without alpha, kSide
// pixels square. Every layer of a saved painting carries its paper's
// picture, so the side is what each layer record costs: at 640 a grain is
// some 0.3 MB of PNG. At the default grain scale a paper pixel covers a
// cell, and a 1600-cell painting shows two and a half copies across: too
// few to line up into a pattern, and nothing in a copy to find again in the
// next. Built from functions periodic over the picture, a grain tiles
// without a seam. Nothing in a grain is broader than its paper's tooth (no
// clouds, no plateaus): such a patch would stand out, and mark the repeat.
// The canvas's threads lie at uneven spacings, so its weave has no period
// of its own either.
//
//   paper_grain fine|rough|weave <out.png>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

namespace {

// A multiple of 128, the broadest lattice below.
constexpr int kSide = 640;
constexpr double kPi = 3.141592653589793;
// Patches some 60 pixels across and broader are taken out (KeepTooth).
constexpr int kCloudRadius = 15;
// Each grain's spread of values (its standard deviation) before its
// limits, in parts of the range.
constexpr double kFineSpread = 0.13;
constexpr double kRoughSpread = 0.19;
constexpr double kWeaveSpread = 0.12;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// A value in [0, 1] for a lattice point, the lattice repeating every
// `period` points.
double Lattice(int x, int y, int period, uint32_t seed)
{
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return double(Hash(uint32_t(x), uint32_t(y), seed) & 0xFFFF) / 65535.0;
}

double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Value noise on a lattice `cell` pixels apart, in [0, 1]; cell divides
// kSide, so the noise wraps at the picture's edges.
double ValueNoise(double px, double py, int cell, uint32_t seed)
{
    const int period = kSide / cell;
    double fx = px / cell, fy = py / cell;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    double tx = Smooth(fx - x0), ty = Smooth(fy - y0);
    double a = Lattice(x0, y0, period, seed), b = Lattice(x0 + 1, y0, period, seed);
    double c = Lattice(x0, y0 + 1, period, seed), d = Lattice(x0 + 1, y0 + 1, period, seed);
    double top = a + (b - a) * tx;
    double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

struct Octave {
    int cell;
    double weight;
};

// Octaves of value noise about 0, each with its share of the weight.
double Tooth(double x, double y, const std::vector<Octave>& octaves, uint32_t seed)
{
    double sum = 0, total = 0;
    for (size_t i = 0; i < octaves.size(); ++i) {
        sum += (ValueNoise(x, y, octaves[i].cell, seed + uint32_t(i)) - 0.5) * octaves[i].weight;
        total += octaves[i].weight;
    }
    return sum / total;
}

// A soft limit instead of clipping: strong tooth keeps its shape near the
// ends instead of flattening into plateaus.
double Soft(double v) { return 0.5 + 0.5 * std::tanh(2.0 * (v - 0.5)) / std::tanh(1.0); }

double Fine(int x, int y)
{
    // Close-grained: tooth two to four pixels across, with a little of
    // eight.
    return Tooth(x, y, { { 2, 0.4 }, { 4, 0.42 }, { 8, 0.18 } }, 11);
}

double Rough(int x, int y)
{
    // Coarse tooth sixteen pixels across with finer tooth on it; it gets
    // the larger spread, under a soft limit.
    return Tooth(x, y, { { 16, 1.0 }, { 8, 0.6 }, { 4, 0.35 }, { 2, 0.2 } }, 41);
}

// The canvas: a plain weave of threads of uneven spacing and thickness, as
// woven linen has them; each thread swells and thins along its length and
// wanders a little from its line. Where it lies on top it shows the
// strands it is spun of, so the crossings read as small blocks of strands
// turned one way and the other, not as bare bumps. Its thread positions are
// fixed once for the picture (warp across x, weft down y).
class Weave {
public:
    Weave()
        : warp(Threads(5)), weft(Threads(9))
    {
    }
    double At(int x, int y) const
    {
        Crossing across = Find(warp, x + Wander(y, x, 13));
        Crossing down = Find(weft, y + Wander(x, y, 17));
        // Plain weave: a warp thread passes over every other weft thread.
        bool warpOver = ((across.index + down.index) & 1) == 0;
        double warpHeight = Profile(across.t) * Swell(across.index, y, 23);
        double weftHeight = Profile(down.t) * Swell(down.index, x, 29);
        // The thread on top rises towards the middle of the crossing, the
        // one below shows only at its sides.
        double h = warpOver ? warpHeight * (0.8 + 0.2 * std::sin(kPi * down.t)) * Fibres(across.t)
                            : weftHeight * (0.8 + 0.2 * std::sin(kPi * across.t)) * Fibres(down.t);
        double fibre = Tooth(x, y, { { 2, 1.0 } }, 7);
        return 0.18 + 0.7 * h + 0.25 * fibre;
    }

private:
    struct Crossing {
        int index;
        double t;
    };
    // Thread edges along one axis: spacings of 5 to 11 pixels, scaled to
    // fill the picture exactly, an even count so the weave wraps.
    static std::vector<double> Threads(uint32_t seed)
    {
        std::vector<double> spacing;
        double total = 0;
        for (uint32_t i = 0; total < kSide || spacing.size() % 2 != 0; ++i) {
            double s = 5.0 + 6.0 * double(Hash(i, 0, seed) & 0xFFFF) / 65535.0;
            spacing.push_back(s);
            total += s;
        }
        std::vector<double> edges { 0.0 };
        for (double s : spacing)
            edges.push_back(edges.back() + s * kSide / total);
        return edges;
    }
    static Crossing Find(const std::vector<double>& edges, double at)
    {
        at = std::fmod(at + kSide, double(kSide));
        size_t i = size_t(std::upper_bound(edges.begin(), edges.end(), at) - edges.begin()) - 1;
        i = std::min(i, edges.size() - 2);
        return { int(i), (at - edges[i]) / (edges[i + 1] - edges[i]) };
    }
    // A thread is spun of three strands, each a ridge along it.
    static double Fibres(double t)
    {
        double s = std::sin(kPi * 3.0 * std::clamp(t, 0.0, 1.0));
        return 0.6 + 0.4 * s * s;
    }
    // A thread's cross-section: round on top.
    static double Profile(double t) { return std::pow(std::sin(kPi * std::clamp(t, 0.0, 1.0)), 0.6); }
    // How far a thread strays from its line, along it: a few pixels over a
    // long stretch, a pixel over a short one.
    static double Wander(int along, int across, uint32_t seed)
    {
        return (ValueNoise(along, across, 128, seed) - 0.5) * 5.0
            + (ValueNoise(along, across, 32, seed + 1) - 0.5) * 1.2;
    }
    // Thicker and thinner stretches along a thread (slubs): half to one and
    // a half times its height, changing every few crossings.
    static double Swell(int thread, int along, uint32_t seed) { return 0.5 + ValueNoise(along, thread * 8, 16, seed); }

    std::vector<double> warp;
    std::vector<double> weft;
};

using Field = std::vector<double>;

// One pass of a box blur of the given radius along the rows or the columns,
// wrapping round the picture's edges.
Field BoxPass(const Field& in, int radius, bool rows)
{
    Field out(in.size());
    const double width = 2.0 * radius + 1.0;
    for (int line = 0; line < kSide; ++line) {
        auto at = [&](int i) -> double {
            i = ((i % kSide) + kSide) % kSide;
            return rows ? in[size_t(line) * kSide + size_t(i)] : in[size_t(i) * kSide + size_t(line)];
        };
        double sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        for (int i = 0; i < kSide; ++i) {
            (rows ? out[size_t(line) * kSide + size_t(i)] : out[size_t(i) * kSide + size_t(line)]) = sum / width;
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
    return out;
}

// Takes out of the field whatever is broader than a patch some 60 pixels
// across (two box blurs each way make a smooth low pass), so no patch of
// the grain is lighter or darker than the rest: such a cloud would be the
// one thing a painter sees repeat. The field is then brought to mean 0.5
// and the given spread.
void KeepTooth(Field& field, double spread)
{
    Field low = field;
    for (int pass = 0; pass < 2; ++pass)
        low = BoxPass(BoxPass(low, kCloudRadius, true), kCloudRadius, false);
    double sum = 0, squares = 0;
    for (size_t i = 0; i < field.size(); ++i) {
        field[i] -= low[i];
        sum += field[i];
        squares += field[i] * field[i];
    }
    const double mean = sum / double(field.size());
    const double deviation = std::sqrt(std::max(squares / double(field.size()) - mean * mean, 1e-12));
    for (double& v : field)
        v = 0.5 + (v - mean) * spread / deviation;
}

bool WritePng(const char* path, const std::vector<uint8_t>& pixels)
{
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kSide; ++y)
        png_write_row(png, const_cast<png_bytep>(&pixels[size_t(y) * kSide]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: paper_grain fine|rough|weave <out.png>\n");
        return 2;
    }
    const bool fine = strcmp(argv[1], "fine") == 0;
    const bool rough = strcmp(argv[1], "rough") == 0;
    const bool weave = strcmp(argv[1], "weave") == 0;
    if (!fine && !rough && !weave) {
        fprintf(stderr, "paper_grain: unknown grain %s\n", argv[1]);
        return 2;
    }
    const Weave canvas;
    Field field(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            field[size_t(y) * kSide + size_t(x)] = fine ? Fine(x, y) : rough ? Rough(x, y) : canvas.At(x, y);
    KeepTooth(field, fine ? kFineSpread : rough ? kRoughSpread : kWeaveSpread);
    std::vector<uint8_t> pixels(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const double v = rough ? Soft(field[i]) : field[i];
        pixels[i] = uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    }
    if (!WritePng(argv[2], pixels)) {
        fprintf(stderr, "paper_grain: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
