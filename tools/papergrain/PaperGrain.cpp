// Writes the built-in paper grains as 256 × 256 grey PNGs without alpha.
// Every pattern is built from functions periodic over the image, so the
// grains tile without a seam.
//
//   paper_grain fine|rough|weave <out.png>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr double kTau = 6.283185307179586;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

double Lattice(int x, int y, int period, uint32_t seed)
{
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return double(Hash(uint32_t(x), uint32_t(y), seed) & 0xFFFF) / 65535.0;
}

double Smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// Value noise whose lattice repeats every `period` cells; the image is
// kSide / period cells wide, so the noise wraps at the image's edges.
double PeriodicNoise(double px, double py, int period, uint32_t seed)
{
    double cell = double(kSide) / period;
    double fx = px / cell, fy = py / cell;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    double tx = Smooth(fx - x0), ty = Smooth(fy - y0);
    double top = Lattice(x0, y0, period, seed) + (Lattice(x0 + 1, y0, period, seed) - Lattice(x0, y0, period, seed)) * tx;
    double bottom = Lattice(x0, y0 + 1, period, seed)
        + (Lattice(x0 + 1, y0 + 1, period, seed) - Lattice(x0, y0 + 1, period, seed)) * tx;
    return top + (bottom - top) * ty;
}

// Octaves of doubling frequency from the first period on. Paper has tooth
// over a few pixels, not grain of its own in every pixel: an octave with a
// lattice point in every pixel would be white noise, so the finest octave
// taken has its lattice points two pixels apart.
double Octaves(double x, double y, int firstPeriod, int count, uint32_t seed)
{
    double sum = 0, weight = 1, total = 0;
    int period = firstPeriod;
    for (int i = 0; i < count && period < kSide; ++i, period *= 2, weight *= 0.55) {
        sum += PeriodicNoise(x, y, period, seed + uint32_t(i)) * weight;
        total += weight;
    }
    return sum / total;
}

double Fine(int x, int y)
{
    // Close-grained: mostly small features, a faint cloud of larger ones.
    // The small features are two octaves (lattice points 4 and 2 pixels
    // apart), spread as far as the three with a per-pixel one were.
    return 0.5 + (Octaves(x, y, 64, 3, 11) - 0.5) * 0.8 + (Octaves(x, y, 8, 2, 29) - 0.5) * 0.25;
}

double Rough(int x, int y)
{
    double n = Octaves(x, y, 16, 5, 41);
    return 0.5 + (n - 0.5) * 1.6;
}

double Weave(int x, int y)
{
    // Threads 8 pixels apart, crossing over and under, with a little noise.
    double u = std::sin(kTau * x / 8.0), v = std::sin(kTau * y / 8.0);
    bool over = ((x / 8) + (y / 8)) % 2 == 0;
    double thread = over ? 0.5 + 0.4 * u * u : 0.5 + 0.4 * v * v;
    return thread * 0.8 + Octaves(x, y, 128, 2, 7) * 0.2;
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
    double (*pattern)(int, int) = nullptr;
    if (strcmp(argv[1], "fine") == 0)
        pattern = Fine;
    else if (strcmp(argv[1], "rough") == 0)
        pattern = Rough;
    else if (strcmp(argv[1], "weave") == 0)
        pattern = Weave;
    if (!pattern) {
        fprintf(stderr, "paper_grain: unknown grain %s\n", argv[1]);
        return 2;
    }
    std::vector<uint8_t> pixels(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            double v = pattern(x, y);
            v = v < 0 ? 0 : (v > 1 ? 1 : v);
            pixels[size_t(y) * kSide + x] = uint8_t(std::lround(v * 255.0));
        }
    if (!WritePng(argv[2], pixels)) {
        fprintf(stderr, "paper_grain: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
