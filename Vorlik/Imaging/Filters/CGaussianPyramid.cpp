/*
 * Builds a chain of ever smaller copies of an image and picks the one that suits a drawing scale.
 * Build makes the level images, then fills each from the one before through Reduce, which filters
 * rows into 16-bit sums in a scratch image and then filters those down the columns to 8 bits. Both
 * passes take their weights from the kernels SetKernel fills, so a new kernel shows only in levels
 * reduced afterwards. LockLevels and UnlockLevels keep counted navigators on the levels, and Clear
 * releases these before the images they were made from.
 */
#include "Vorlik/Imaging/Filters/CGaussianPyramid.h"

#include <cmath>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

// The source positions and weights that make one output sample of a line of
// n values (n above 2).
struct Taps {
    i32 position[5];
    i32 weight[5];
    i32 count;
};

// Does not check for room: taps must start zeroed and get at most five calls, as in TapsFor.
void Add(Taps& taps, i32 position, i32 weight)
{
    taps.position[taps.count] = position;
    taps.weight[taps.count] = weight;
    ++taps.count;
}

// Output index of a line of n values, centred on input 2 × index. The first
// and last centres lack taps on one side; their triples carry the missing
// weight so that every sample's weights still total the kernel's sum.
Taps TapsFor(i32 n, i32 index, const i32* kernel)
{
    Taps taps {};
    const i32* interior = kernel;
    const i32* twoMissing = kernel + 3;
    const i32* oneMissing = kernel + 6;
    // An odd line ends centred on its last input, an even one on the input before it: n = 5 gives
    // centres 0, 2, 4 and n = 4 gives 0, 2. The first case lacks two taps on the right, the second
    // only one.
    i32 last = (n + 1) / 2 - 1;
    if (index == 0) {
        Add(taps, 0, twoMissing[0]);
        Add(taps, 1, twoMissing[1]);
        Add(taps, 2, twoMissing[2]);
    } else if (index == last && (n & 1)) {
        Add(taps, n - 1, twoMissing[0]);
        Add(taps, n - 2, twoMissing[1]);
        Add(taps, n - 3, twoMissing[2]);
    } else if (index == last) {
        Add(taps, n - 2, oneMissing[0]);
        Add(taps, n - 3, oneMissing[1]);
        Add(taps, n - 1, oneMissing[1]);
        Add(taps, n - 4, oneMissing[2]);
    } else {
        i32 c = 2 * index;
        Add(taps, c, interior[0]);
        Add(taps, c - 1, interior[1]);
        Add(taps, c + 1, interior[1]);
        Add(taps, c - 2, interior[2]);
        Add(taps, c + 2, interior[2]);
    }
    return taps;
}

i32 Clamp(i32 value, i32 high)
{
    return value < 0 ? 0 : (value > high ? high : value);
}

// The nearest integer, halves away from zero, as the kernel weights round.
i32 R(f32 x)
{
    return RoundFloatToInt(x);
}

// Channel sums of a horizontal sample, alpha red green blue, 0 to 65535.
void SumRow(const CPixel* row, const Taps& taps, i32 sums[4])
{
    sums[0] = sums[1] = sums[2] = sums[3] = 0;
    for (i32 t = 0; t < taps.count; ++t) {
        CPixel p = row[taps.position[t]];
        i32 w = taps.weight[t];
        sums[0] += w * i32(PixelAlpha(p));
        sums[1] += w * i32(PixelRed(p));
        sums[2] += w * i32(PixelGreen(p));
        sums[3] += w * i32(PixelBlue(p));
    }
    // A kernel parameter above 0.5 makes the far weights negative, which can push a sum past
    // either end; unclamped, it would spill into the neighbouring channel in StoreSums.
    for (i32 c = 0; c < 4; ++c)
        sums[c] = Clamp(sums[c], 0xFFFF);
}

// Scratch words: alpha high and red low, then green high and blue low.
void StoreSums(u32* out, const i32 sums[4])
{
    out[0] = (u32(sums[0]) << 16) | u32(sums[1]);
    out[1] = (u32(sums[2]) << 16) | u32(sums[3]);
}

void HorizontalPass(const CImNav& src, const CImNav& scratch, const i32* kernel)
{
    i32 n = src.width;
    i32 outWidth = (n + 1) / 2;
    for (i32 y = 0; y < src.height; ++y) {
        const CPixel* row = src.Row32(y);
        u32* out = reinterpret_cast<u32*>(scratch.Row(y));
        i32 sums[4];
        // One or two pixels make a single sample, their average times 257, since TapsFor needs at
        // least three inputs. For n = 1 both reads hit the same pixel.
        if (n <= 2) {
            CPixel a = row[0];
            CPixel b = row[n - 1];
            for (u32 c = 0; c < 4; ++c)
                sums[3 - c] = i32((PixelChannel(a, c) + PixelChannel(b, c)) * 257 / 2);
            StoreSums(out, sums);
            continue;
        }
        for (i32 x = 0; x < outWidth; ++x) {
            SumRow(row, TapsFor(n, x, kernel), sums);
            StoreSums(out + 2 * x, sums);
        }
    }
}

// The four 16-bit sums of scratch column x, alpha red green blue.
void LoadSums(const u32* words, i32 x, u32 sums[4])
{
    u32 first = words[2 * x];
    u32 second = words[2 * x + 1];
    sums[0] = first >> 16;
    sums[1] = first & 0xFFFF;
    sums[2] = second >> 16;
    sums[3] = second & 0xFFFF;
}

CPixel Pack(const i32 channels[4])
{
    return MakePixel(u32(channels[0]), u32(channels[1]), u32(channels[2]), u32(channels[3]));
}

// n is the number of scratch rows that hold sums; the scratch image itself may be taller.
void VerticalPass(const CImNav& scratch, i32 n, const CImNav& dst, const i32* kernel)
{
    for (i32 j = 0; j < dst.height; ++j) {
        CPixel* out = dst.Row32(j);
        if (n <= 2) {
            const u32* a = reinterpret_cast<const u32*>(scratch.Row(0));
            const u32* b = reinterpret_cast<const u32*>(scratch.Row(n - 1));
            for (i32 x = 0; x < dst.width; ++x) {
                u32 sa[4], sb[4];
                LoadSums(a, x, sa);
                LoadSums(b, x, sb);
                i32 channels[4];
                // One row drops 8 bits to return to 8-bit channels; two rows are averaged by
                // dropping 9, so 65535 + 65535 = 131070 gives 255.
                for (i32 c = 0; c < 4; ++c)
                    channels[c] = i32(n == 2 ? (sa[c] + sb[c]) >> 9 : sa[c] >> 8);
                out[x] = Pack(channels);
            }
            continue;
        }
        Taps taps = TapsFor(n, j, kernel);
        for (i32 x = 0; x < dst.width; ++x) {
            i32 channels[4] = { 0, 0, 0, 0 };
            for (i32 t = 0; t < taps.count; ++t) {
                u32 sums[4];
                LoadSums(reinterpret_cast<const u32*>(scratch.Row(taps.position[t])), x, sums);
                for (i32 c = 0; c < 4; ++c)
                    channels[c] += taps.weight[t] * i32(sums[c]);
            }
            // The shift removes 8 bits of weight (the total is 256) and 8 of scale, so 65535 × 256
            // >> 16 = 255.
            for (i32 c = 0; c < 4; ++c)
                channels[c] = Clamp(channels[c] >> 16, 0xFF);
            out[x] = Pack(channels);
        }
    }
}

}

CGaussianPyramid::CGaussianPyramid()
{
    SetKernel(0.5f);
}

CGaussianPyramid::~CGaussianPyramid()
{
    Clear();
}

// The near and far weights are set first and the centre takes the remainder, so each total is
// exact despite rounding. For a = 0.5, f is 0 and the row triples are {129, 64, 0}, {177, 80, 0}
// and {129, 64, 0}.
void CGaussianPyramid::SetKernel(f32 a)
{
    kernelParameter = a;
    f32 f = 0.25f - a / 2.0f;
    i32* kernels[2] = { rowKernel, columnKernel };
    const i32 totals[2] = { 257, 256 };
    for (i32 k = 0; k < 2; ++k) {
        i32* triple = kernels[k];
        f32 total = f32(totals[k]);
        triple[1] = 64;
        triple[2] = R(total * f);
        triple[0] = totals[k] - 2 * triple[2] - 2 * triple[1];
        f32 r2 = total * (f + 1.25f);
        triple[4] = R(r2 * 0.25f);
        triple[5] = R(r2 * f);
        triple[3] = totals[k] - triple[5] - triple[4];
        f32 r1 = (f + 1.0f) * total;
        triple[7] = R(r1 * 0.25f);
        triple[8] = R(r1 * f);
        triple[6] = totals[k] - triple[8] - 2 * triple[7];
    }
}

void CGaussianPyramid::ReleaseNavigators()
{
    for (CImNav*& nav : levelNav) {
        delete nav;
        nav = nullptr;
    }
    lockCount = 0;
}

void CGaussianPyramid::DeleteLevels()
{
    for (CImage*& image : level) {
        delete image;
        image = nullptr;
    }
    levelCount = 0;
}

void CGaussianPyramid::Clear()
{
    ReleaseNavigators();
    DeleteLevels();
}

// Expects levelCount to be 0, as Clear leaves it. Sides are halved, rounding up, until one reaches
// 1: a 5 × 3 source gives 3 × 2 and 2 × 1.
eResult CGaussianPyramid::MakeLevels(i32 w, i32 h)
{
    while (levelCount < kMaxLevels) {
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        CImage* image = new CImage(w, h);
        if (!image)
            return eOutOfMemory;
        // Counted before its pixels are checked, so that DeleteLevels also frees an image whose
        // pixels could not be had.
        level[levelCount++] = image;
        if (!image->pixels)
            return eOutOfMemory;
        if (w == 1 || h == 1)
            break;
    }
    return eSuccess;
}

eResult CGaussianPyramid::Build(CImage* source)
{
    Clear();
    width = height = 0;
    if (!source)
        return eSuccess;
    if (!source->hasPixels)
        return eObjectDamaged;
    if (source->width < 1 || source->height < 1)
        return eObjectDamaged;
    width = source->width;
    height = source->height;
    if (width == 1 && height == 1)
        return eSuccess;
    eResult result = MakeLevels(width, height);
    // Levels that were made but not reduced hold nothing worth sampling, so
    // a failed build leaves the pyramid empty rather than half-built.
    CImage scratch(width + 1, height + 1);
    if (result == eSuccess && !scratch.pixels)
        result = eOutOfMemory;
    // Each level is read from the one just reduced, so the order matters. One scratch sized for
    // the source serves them all, as no level is larger.
    for (i32 k = 0; result == eSuccess && k < levelCount; ++k)
        result = Reduce(k == 0 ? source : level[k - 1], level[k], &scratch);
    if (result != eSuccess)
        DeleteLevels();
    return result;
}

CImage* CGaussianPyramid::GetLevel(f32 scale) const
{
    if (!(scale > 0.0f) || scale > 0.5f)
        return nullptr;
    // The whole part of log2(1 / scale) picks the level: 0.3 gives 1.74, so level[0] at half size,
    // and 0.2 gives 2.32, so level[1] at a quarter.
    double halvings = std::log(1.0 / double(scale)) / std::log(2.0);
    if (!(halvings < double(kMaxLevels + 1)))
        return nullptr;
    i32 n = i32(halvings);
    if (n < 1 || n > levelCount)
        return nullptr;
    return level[n - 1];
}

eResult CGaussianPyramid::LockLevels()
{
    // Only the outermost call makes navigators; a nested one checks that each is there and locked,
    // then raises the count.
    if (lockCount <= 0) {
        for (i32 k = 0; k < levelCount; ++k) {
            if (levelNav[k])
                continue;
            CImNav* nav = new CImNav(level[k]);
            if (!nav)
                return eObjectDamaged;
            levelNav[k] = nav;
            if (!nav->locked)
                return eObjectDamaged;
        }
    } else {
        for (i32 k = 0; k < levelCount; ++k) {
            if (!levelNav[k] || !levelNav[k]->locked)
                return eObjectDamaged;
        }
    }
    ++lockCount;
    return eSuccess;
}

void CGaussianPyramid::UnlockLevels()
{
    if (--lockCount <= 0)
        ReleaseNavigators();
}

eResult CGaussianPyramid::Reduce(const CImage* src, CImage* dst, CImage* scratch) const
{
    if (!src || !dst || !scratch || src->width < 1 || src->height < 1)
        return eBadParameter;
    if (dst->width != (src->width + 1) / 2 || dst->height != (src->height + 1) / 2)
        return eBadParameter;
    // An output column takes two 32-bit words of a scratch row: a source 5 wide gives 3 columns
    // and needs 6 words, the width + 1 that Build allots.
    if (scratch->bitsPerPixel != 32 || scratch->width < 2 * dst->width || scratch->height < src->height)
        return eBadParameter;
    CImNav* srcNav = new CImNav(const_cast<CImage*>(src));
    CImNav scratchNav(scratch);
    if (!srcNav || !srcNav->locked || !scratchNav.locked) {
        delete srcNav;
        return eOutOfMemory;
    }
    HorizontalPass(*srcNav, scratchNav, rowKernel);
    // Read before the navigator goes, because VerticalPass still needs the row count. The source
    // is released before dst is locked.
    i32 rows = srcNav->height;
    delete srcNav;
    CImNav dstNav(dst);
    if (!dstNav.locked)
        return eOutOfMemory;
    VerticalPass(scratchNav, rows, dstNav, columnKernel);
    return eSuccess;
}
