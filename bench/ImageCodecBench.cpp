// Load and save of a 4000 × 3000 photograph-like image as JPEG and PNG, beside
// libjpeg-turbo's djpeg and cjpeg (the same library, as command-line tools,
// timed from the process's start to its end) and Pillow
// (bench/pillow_codecs.py), all on the same files in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "PillowFigures.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

constexpr i32 kWidth = 4000;
constexpr i32 kHeight = 3000;
constexpr i32 kJPEG = 4;
constexpr i32 kPNG = 5;

// Smooth shapes with a fine grain over them, the kind of content a camera
// gives: neither flat (which would flatter the coders) nor pure noise.
void FillPhoto(CImage* image)
{
    u32 seed = 2024;
    for (i32 y = 0; y < image->height; ++y) {
        CPixel* row = image->PixelRow(y);
        for (i32 x = 0; x < image->width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            i32 grain = i32((seed >> 24) & 15) - 8;
            f32 fx = f32(x) / f32(image->width), fy = f32(y) / f32(image->height);
            i32 r = i32(128 + 100 * std::sin(fx * 9.0f + fy * 3.0f)) + grain;
            i32 g = i32(120 + 90 * std::cos(fx * 4.0f - fy * 7.0f)) + grain;
            i32 b = i32(110 + 80 * std::sin((fx + fy) * 13.0f)) + grain;
            row[x] = MakePixel(255, u32(std::clamp(r, 0, 255)), u32(std::clamp(g, 0, 255)), u32(std::clamp(b, 0, 255)));
        }
    }
}

struct Fixture {
    Fixture()
        : image(kWidth, kHeight)
    {
        FillPhoto(&image);
        vCMemFile jpegStream, pngStream;
        SaveImageToStream(&jpegStream, &image, kJPEG);
        SaveImageToStream(&pngStream, &image, kPNG);
        jpeg = Copy(jpegStream);
        png = Copy(pngStream);
        WriteFileBytes(folder.Path("photo.jpg"), jpeg->data, size_t(jpeg->count));
        WriteFileBytes(folder.Path("photo.png"), png->data, size_t(png->count));
        WriteFileBytes(folder.Path("photo.raw"), image.pixels, size_t(kWidth) * kHeight * 4);
        // A PPM of the same pixels for cjpeg.
        std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        for (i32 y = 0; y < kHeight; ++y) {
            for (i32 x = 0; x < kWidth; ++x) {
                CPixel p = image.PixelRow(y)[x];
                ppm += { char(PixelRed(p)), char(PixelGreen(p)), char(PixelBlue(p)) };
            }
        }
        WriteFileText(folder.Path("photo.ppm"), ppm);
    }
    ~Fixture()
    {
        delete jpeg;
        delete png;
    }
    static CMemBlock* Copy(vCMemFile& stream)
    {
        CMemBlock* block = new CMemBlock(i32(stream.GetDataSize()));
        memcpy(block->data, stream.block->data, size_t(stream.GetDataSize()));
        return block;
    }

    TempFolder folder;
    CImage image;
    CMemBlock* jpeg { nullptr };
    CMemBlock* png { nullptr };
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void Load(benchmark::State& state, bool jpeg)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        CImage image;
        if (LoadImageFromBlock(jpeg ? f.jpeg : f.png, &image) != eSuccess)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.pixels);
    }
}

void Save(benchmark::State& state, bool jpeg)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        vCMemFile stream;
        if (SaveImageToStream(&stream, &f.image, jpeg ? kJPEG : kPNG) != eSuccess)
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(stream.GetDataSize());
    }
}

// Into an image that already has its buffer, so the decoding is measured
// without the first touch of 48 MB of fresh memory.
void LoadReused(benchmark::State& state, bool jpeg)
{
    Fixture& f = Shared();
    CImage image;
    LoadImageFromBlock(jpeg ? f.jpeg : f.png, &image);
    for (auto _ : state) {
        if (LoadImageFromBlock(jpeg ? f.jpeg : f.png, &image) != eSuccess)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.pixels);
    }
}

void JpegLoad(benchmark::State& state) { Load(state, true); }
void JpegLoadReused(benchmark::State& state) { LoadReused(state, true); }
void PngLoad(benchmark::State& state) { Load(state, false); }
void JpegSave(benchmark::State& state) { Save(state, true); }
void PngSave(benchmark::State& state) { Save(state, false); }

// The least a program can do with libjpeg-turbo: decode from memory into a
// fresh buffer that nobody clears, blue-green-red-alpha rows as the image
// has them. The decoder's own cost plus first touch of fresh memory.
void MinimalLibjpegLoad(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        memset(&cinfo, 0, sizeof(cinfo));
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, f.jpeg->data, static_cast<unsigned long>(f.jpeg->count));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&cinfo);
        size_t rowBytes = size_t(cinfo.output_width) * 4;
        u8* pixels = static_cast<u8*>(malloc(rowBytes * cinfo.output_height));
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels + rowBytes * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
}

// The load as a whole process of its own, as djpeg is timed: a child made
// for it decodes into a fresh image and exits, so the first touch of the
// pixel memory and its release are counted as they are for the tool.
void ForkedJpegLoad(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0) {
            CImage image;
            _exit(LoadImageFromBlock(f.jpeg, &image) == eSuccess ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the forked load failed");
            break;
        }
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
    }
}

// A whole tool run, timed by hand: process start, reading, coding, writing.
void RunTool(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
    }
}

void DjpegLoad(benchmark::State& state)
{
    // To a 32-bit BMP-free raw target: PPM to /dev/null is the cheapest output.
    RunTool(state, "djpeg -outfile /dev/null " + Quote(Shared().folder.Path("photo.jpg")));
}

void CjpegSave(benchmark::State& state)
{
    RunTool(state, "cjpeg -quality 75 -outfile /dev/null " + Quote(Shared().folder.Path("photo.ppm")));
}

// Pillow's best times, measured inside Python so interpreter start-up does
// not count; each is reported as one manual iteration.
void Pillow(benchmark::State& state, const char* which)
{
    std::string script = std::string(VELMORA_SOURCE_DIR) + "/bench/pillow_codecs.py";
    pillow_figures::ReportManualTime(state, pillow_figures::Figure(script, { Shared().folder.Path() }, which));
}

void PillowJpegLoad(benchmark::State& state) { Pillow(state, "pillow_jpeg_load"); }
void PillowPngLoad(benchmark::State& state) { Pillow(state, "pillow_png_load"); }
void PillowJpegSave(benchmark::State& state) { Pillow(state, "pillow_jpeg_save"); }
void PillowPngSave(benchmark::State& state) { Pillow(state, "pillow_png_save"); }

} // namespace

BENCHMARK(JpegLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ForkedJpegLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(MinimalLibjpegLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(JpegLoadReused)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DjpegLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(PillowJpegLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(JpegSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(CjpegSave)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(PillowJpegSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(PngLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PillowPngLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(PngSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PillowPngSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
