/*
 * Checks CNoise by recomputing the expected result or by comparing two renders, two objects or two
 * written chunks. In most render tests an image is filled with a known value, rendered into
 * through a nav and read back as a flat vector. A render leaves the object's seed in the shared
 * NoiseSeed, so a kind called directly for an expected value has to follow that render. Configure
 * and ExpectSettings serve both the copy and the chunk tests, while ChunkBuilder assembles streams
 * by hand, malformed ones included. Where Randomise draws values, the checks are ranges and
 * invariants rather than exact numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/Imaging/Images/CImNav16.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Noise/CNoise.h"
#include "Vorlik/Imaging/Noise/ValueNoise.h"
#include "support/CountingHooks.h"
#include "support/NoiseChecksum.h"

namespace {

// Recomputes the gradient lookup for a 16-bit noise value by linear interpolation between
// neighbouring table entries, using their low 16 bits.
u32 MapThrough(CGradient& map, u32 n)
{
    // The table is built lazily, so reading it while the map is dirty would compare against stale
    // entries.
    if (map.dirty)
        map.BuildTable();
    // The product splits into an entry index and a 16-bit fraction. For n = 32768 it gives e =
    // 2047 and f = 32768, halfway to entry 2048. The largest input, 65535, gives e = 4094, so e +
    // 1 stops at 4095.
    u32 e = (n * 4095) >> 16, f = (n * 4095) & 0xFFFF;
    u32 t0 = map.table[e] & 0xFFFF, t1 = map.table[e + 1] & 0xFFFF;
    // On a falling slope t1 - t0 wraps, and the final mask undoes it: t0 = 10, t1 = 0 and f =
    // 32768 give 10 + 65531 = 65541, which masks to 5.
    return (t0 + ((f * (t1 - t0)) >> 16)) & 0xFFFF;
}

void Fill(CImage16& image, u16 value)
{
    CImNav16 nav(&image);
    for (int y = 0; y < nav.height; ++y)
        for (int x = 0; x < nav.width; ++x)
            nav.Row16(y)[x] = value;
}

// Rows are appended one after another at nav.width pixels each, so pixel (x, y) is at y * width +
// x whatever the spacing of rows in the image.
std::vector<u16> Pixels(CImage16& image)
{
    CImNav16 nav(&image);
    std::vector<u16> out;
    for (int y = 0; y < nav.height; ++y)
        out.insert(out.end(), nav.Row16(y), nav.Row16(y) + nav.width);
    return out;
}

// Passes the image's own size as the render extents, which is why the expected positions in the
// tests are centred on half the width and height.
eResult RenderInto(CNoise& noise, CImage16& image, u32 replace = 0)
{
    CImNav16 nav(&image);
    return noise.Render(&nav, 1.0f, f32(image.width), f32(image.height), 0.0f, 0.0f, replace);
}

// The array parameter accepts just a four-character literal and its terminator, so a tag of
// another length does not compile.
constexpr u32 Tag(const char (&s)[5])
{
    return MakeOSType(s[0], s[1], s[2], s[3]);
}

}

TEST(NoiseTexture, Defaults)
{
    CNoise n;
    EXPECT_EQ(n.scaleX, 0.1f);
    EXPECT_EQ(n.scaleY, 0.1f);
    EXPECT_EQ(n.type, 4);
    EXPECT_EQ(n.noiseFunc, &Turbulence);
    EXPECT_EQ(n.blendOp, &NoiseBlendNormal);
    EXPECT_EQ(n.blendAmount, 1.0f);
    EXPECT_EQ(n.active, 1u);
    EXPECT_EQ(n.gradientMap.greyMode, 1u);
    EXPECT_EQ(n.dirty, 1u);
    // The gradient vectors are unit vectors scaled by 32767.
    for (const NoiseGradient& g : NoiseGradientTable) {
        // The products are taken in double, and the tolerance of 1 allows for sine and cosine
        // having been rounded separately.
        double len = std::sqrt(double(g.sine) * g.sine + double(g.cosine) * g.cosine);
        ASSERT_NEAR(len, 32767.0, 1.0);
    }
}

TEST(NoiseTexture, DefaultRenderIsTheMappedKind)
{
    CNoise n;
    n.seed[0] = 77;
    CImage16 image(16, 9);
    Fill(image, 1234);
    ASSERT_EQ(RenderInto(n, image), eSuccess);
    EXPECT_EQ(n.dirty, 0u);
    // Turbulence takes no seed argument, so the direct calls below rely on the render having
    // stored this object's seed here first.
    EXPECT_EQ(NoiseSeed.z, 77u);
    // Pixel (i, j) samples the kind at u = 200 + ky (X), v = 200 + kx (Y) with
    // X = i - w / 2, Y = j - h / 2 at angle 0, stepped by additions.
    f32 k = 1.0f / (2.0f * 0.1f + 0.0001f);
    CImNav16 nav(&image);
    for (int j = 0; j < 9; ++j) {
        // The rotation is written out with cosine 1 and sine 0. With k about 4.9975, u starts each
        // row near 200 - 39.98 = 160.02.
        f32 u = 200.0f + k * (1.0f * (-8.0f) - 0.0f * (-4.5f + f32(j)));
        f32 v = 200.0f + k * (0.0f * (-8.0f) + 1.0f * (-4.5f));
        // Repeated addition is deliberate: j * k can round differently in the last bits, and the
        // pixels are compared for exact equality.
        for (int jj = 0; jj < j; ++jj)
            v += k;
        for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(nav.Row16(j)[i], MapThrough(n.gradientMap, Turbulence(u, v) & 0xFFFF)) << i << "," << j;
            u += k;
        }
    }
}

// The reference render uses the default normal blend at amount 1, which lays down the noise
// itself. The other image starts from different pixels with another blend and amount, so any
// influence of these would make the two differ.
TEST(NoiseTexture, ReplaceIgnoresBlendAndAmount)
{
    CNoise a, b;
    a.seed[0] = b.seed[0] = 5;
    b.SetBlend(eNoiseBlendMultiply);
    b.blendAmount = 0.2f;
    CImage16 ia(20, 20), ib(20, 20);
    Fill(ia, 0);
    Fill(ib, 60000);
    ASSERT_EQ(RenderInto(a, ia), eSuccess);
    ASSERT_EQ(RenderInto(b, ib, 1), eSuccess);
    EXPECT_EQ(Pixels(ia), Pixels(ib));
}

TEST(NoiseTexture, BlendOperations)
{
    struct Case {
        // Here d is the pixel before blending, value the incoming noise and amount a weight where
        // 65536 means full. Subtract at 16384 keeps 49152/65536 of 7000, which is 5250, and adds a
        // quarter of the zero difference. Average at 32768 floors each share separately: 1001 / 2
        // gives 500 and 1500 / 2 gives 750, hence 1250. Overlay switches formula between d = 32767
        // and d = 32768, so both sides are listed.
        NoiseBlendFunc op;
        u32 d, value, amount, expected;
    } cases[] = {
        { NoiseBlendNormal, 1000, 5000, 65536, 5000 },
        { NoiseBlendNormal, 1000, 5000, 0, 1000 },
        { NoiseBlendNormal, 1000, 5000, 32768, 3000 },
        { NoiseBlendAdd, 60000, 10000, 65536, 65535 },
        { NoiseBlendSubtract, 7000, 7000, 65536, 0 },
        { NoiseBlendSubtract, 7000, 7000, 16384, (49152u * 7000) >> 16 },
        { NoiseBlendMultiply, 32768, 32768, 65536, 16384 },
        { NoiseBlendDifference, 100, 300, 65536, 200 },
        { NoiseBlendInverseDifference, 100, 300, 65536, 65335 },
        { NoiseBlendAverage, 1001, 2000, 65536, 1500 },
        { NoiseBlendAverage, 1001, 2000, 32768, 500 + 750 },
        { NoiseBlendLighten, 100, 300, 65536, 300 },
        { NoiseBlendDarken, 100, 300, 65536, 100 },
        { NoiseBlendOverlay, 32767, 40000, 65536, (40000u * 32767) >> 15 },
        { NoiseBlendOverlay, 32768, 40000, 65536, 65535 - ((25535u * 32767) >> 15) },
        { NoiseBlendReplace, 100, 300, 0, 300 },
    };
    for (const Case& c : cases) {
        // The operation writes its result in place, so each case needs a fresh 16-bit pixel.
        u16 p = u16(c.d);
        c.op(&p, c.value, c.amount);
        EXPECT_EQ(p, c.expected) << c.d << " " << c.value << " " << c.amount;
    }
    // Modes -1 and 12 both resolve to replace.
    EXPECT_EQ(GetNoiseBlend(-1), &NoiseBlendReplace);
    EXPECT_EQ(GetNoiseBlend(12), &NoiseBlendReplace);
    EXPECT_EQ(GetNoiseBlend(9), &NoiseBlendOverlay);
}

TEST(NoiseTexture, BlendModesArePinned)
{
    // The table is offset by one because modes start at -1: mode -1 reads entry 0 and mode 12
    // reads entry 13.
    for (i32 mode = -1; mode <= 12; ++mode)
        EXPECT_EQ(NoiseBlendChecksum(mode), kNoiseBlendChecksums[mode + 1]) << "mode " << mode;
}

TEST(NoiseTexture, MaskGatesByTheSecondKind)
{
    CNoise n;
    n.SetBlend(eNoiseBlendMask);
    // Selecting the mask blend has to choose a second kind by itself, as nothing else here sets
    // one before this check.
    ASSERT_NE(n.secondNoiseFunc, nullptr);
    EXPECT_EQ(n.secondNoiseFunc, GetNoiseKind(n.secondType));
    // With Checkers as the mask, the pixels of the zero squares keep their
    // value and the others take the noise in full.
    n.secondNoiseFunc = Checkers;
    n.seed[0] = 3;
    CImage16 image(64, 64);
    Fill(image, 4321);
    ASSERT_EQ(RenderInto(n, image), eSuccess);
    CNoise plain;
    plain.seed[0] = 3;
    CImage16 full(64, 64);
    // Replace mode with the same seed yields the unmasked noise, the reference for pixels that the
    // mask lets through.
    ASSERT_EQ(RenderInto(plain, full, 1), eSuccess);
    std::vector<u16> got = Pixels(image), noise = Pixels(full);
    f32 k = 1.0f / (2.0f * 0.1f + 0.0001f);
    int kept = 0, laid = 0;
    for (int j = 0; j < 64; ++j) {
        for (int i = 0; i < 64; ++i) {
            // Positions are found by multiplication here. They run from about 40 to about 355 in
            // steps of nearly 5, so the samples left out below are those with i = 32 or j = 32,
            // where u or v is 200.
            f32 u = 200.0f + k * (f32(i) - 32.0f), v = 200.0f + k * (f32(j) - 32.0f);
            // Leave out samples on a square's edge, where stepping by
            // additions may land on either side.
            if (std::fabs(std::fmod(u, 200.0f)) < 1.0f || std::fabs(std::fmod(v, 200.0f)) < 1.0f)
                continue;
            if (Checkers(u, v) == 0) {
                ASSERT_EQ(got[j * 64 + i], 4321) << i << "," << j;
                ++kept;
            } else {
                ASSERT_EQ(got[j * 64 + i], noise[j * 64 + i]) << i << "," << j;
                ++laid;
            }
        }
    }
    // Both counts must be substantial, otherwise the loop could pass with one side of the mask
    // never compared.
    EXPECT_GT(kept, 100);
    EXPECT_GT(laid, 100);
}

TEST(NoiseTexture, NoKindLeavesTheImageAlone)
{
    // Valid kinds are 0 to 37, so these values lie just outside either end and far beyond. A
    // missing kind counts as success, with or without replace.
    for (i32 type : { -1, 38, 1000, i32(0x80000000) }) {
        CNoise n;
        n.SetType(type);
        EXPECT_EQ(n.noiseFunc, nullptr);
        CImage16 image(8, 8);
        Fill(image, 999);
        EXPECT_EQ(RenderInto(n, image), eSuccess);
        EXPECT_EQ(RenderInto(n, image, 1), eSuccess);
        for (u16 v : Pixels(image))
            ASSERT_EQ(v, 999);
    }
}

TEST(NoiseTexture, RefractAndWarpOnThinImages)
{
    for (i32 mode : { eNoiseBlendRefract, eNoiseBlendWarp }) {
        // With a width or height of 1 a pixel has no neighbour in that direction from which to
        // take a slope. These cases check the returned result, not the pixels.
        for (auto size : { std::pair { 1, 1 }, std::pair { 1, 9 }, std::pair { 9, 1 }, std::pair { 2, 2 }, std::pair { 30, 17 } }) {
            CNoise n;
            n.SetBlend(mode);
            n.seed[0] = 8;
            CImage16 image(size.first, size.second);
            CImNav16 nav(&image);
            // The ramp gives a slope in both directions. In the 30 by 17 image it reaches 29 *
            // 3000 + 16 * 1000 = 103000, so the u16 cast wraps and adds abrupt drops.
            for (int y = 0; y < nav.height; ++y)
                for (int x = 0; x < nav.width; ++x)
                    nav.Row16(y)[x] = u16(x * 3000 + y * 1000);
            EXPECT_EQ(n.Render(&nav, 1.0f, 40.0f, 40.0f, 0.0f, 0.0f, 0), eSuccess);
        }
    }
    // A flat image has no slope: refract is the plain render.
    CNoise r, p;
    r.SetBlend(eNoiseBlendRefract);
    CImage16 a(12, 12), b(12, 12);
    Fill(a, 500);
    Fill(b, 500);
    ASSERT_EQ(RenderInto(r, a), eSuccess);
    ASSERT_EQ(RenderInto(p, b), eSuccess);
    EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST(NoiseTexture, RefractWithoutMemoryLeavesTheImage)
{
    CNoise n;
    n.SetBlend(eNoiseBlendRefract);
    CImage16 image(10, 10);
    Fill(image, 77);
    {
        // The image is created and filled before the hooks exist, and the block ends before Pixels
        // builds its vector, so the failing allocations are confined to the render.
        CountingHooks hooks;
        hooks.failAfter = 0;
        CImNav16 nav(&image);
        EXPECT_EQ(n.Render(&nav, 1.0f, 10.0f, 10.0f, 0.0f, 0.0f, 0), eOutOfMemory);
    }
    for (u16 v : Pixels(image))
        ASSERT_EQ(v, 77);
}

TEST(NoiseTexture, ScalesStayWithinThirty)
{
    CNoise n;
    // The scale being set wins and the other moves just far enough to keep the ratio within 30.
    // Here scaleY rises from 0.1 to 10 / 30; later, setting scaleY to 0.5 pulls scaleX down from
    // 33.3 to 30 * 0.5 = 15.
    n.SetScaleX(10.0f);
    EXPECT_EQ(n.scaleY, 10.0f / 30.0f);
    n.SetScaleY(1000.0f);
    EXPECT_EQ(n.scaleX, 1000.0f / 30.0f);
    n.SetScaleY(0.5f);
    EXPECT_EQ(n.scaleX, 15.0f);
}

namespace {

// Settings away from every default, for the copy and the chunk to carry.
struct Settings {
    f32 scaleX, scaleY, angle, panX, panY, blendAmount;
    i32 type, blend;
    CPixel midColour;
    u32 seed0, seed1;
};

void Configure(CNoise& n, const Settings& s)
{
    // Each setter may adjust the other scale, so the two settings must lie within a factor of 30
    // of each other for ExpectSettings to find both unchanged.
    n.SetScaleX(s.scaleX);
    n.SetScaleY(s.scaleY);
    n.angle = s.angle;
    n.panX = s.panX;
    n.panY = s.panY;
    n.blendAmount = s.blendAmount;
    // Adds a stop between the two default ends, giving the three stops that ExpectSettings counts.
    n.gradientMap.SetPoint(s.midColour, 0.5f);
    n.SetType(s.type);
    n.SetBlend(s.blend);
    n.seed[0] = s.seed0;
    n.seed[1] = s.seed1;
    n.active = 0;
}

// Checks that `b` holds the settings `a` was given and the kind, second kind,
// blend operation and gradient stops they chose.
void ExpectSettings(const CNoise& b, const Settings& s, const CNoise& a)
{
    EXPECT_EQ(b.scaleX, s.scaleX);
    EXPECT_EQ(b.scaleY, s.scaleY);
    EXPECT_EQ(b.angle, s.angle);
    EXPECT_EQ(b.panX, s.panX);
    EXPECT_EQ(b.panY, s.panY);
    EXPECT_EQ(b.blendAmount, s.blendAmount);
    EXPECT_EQ(b.active, 0u);
    EXPECT_EQ(b.type, s.type);
    EXPECT_EQ(b.noiseFunc, a.noiseFunc);
    // The second kind is chosen inside SetBlend and is not part of Settings, so it can be compared
    // only with the source object.
    EXPECT_EQ(b.secondType, a.secondType);
    EXPECT_EQ(b.secondNoiseFunc, a.secondNoiseFunc);
    EXPECT_EQ(b.blend, s.blend);
    EXPECT_EQ(b.blendOp, a.blendOp);
    // A fatal check, because points[1] is read next. It leaves this helper alone; the calling test
    // carries on.
    ASSERT_EQ(b.gradientMap.points.count, 3);
    EXPECT_EQ(b.gradientMap.points[1].colour, s.midColour);
    EXPECT_EQ(b.seed[0], s.seed0);
    EXPECT_EQ(b.seed[1], s.seed1);
}

}

TEST(NoiseTexture, CopyTakesEverything)
{
    const Settings settings { 0.3f, 0.2f, 0.25f, 10.0f, -4.0f, 0.5f, 22, eNoiseBlendMask, 0xFF808080, 1, 2 };
    CNoise a;
    Configure(a, settings);
    EXPECT_EQ(a.noiseFunc, &Voronoi);
    CNoise b;
    b = a;
    ExpectSettings(b, settings, a);
}

TEST(NoiseTexture, ChunkRoundTrip)
{
    const Settings settings { 0.25f, 0.5f, 0.3f, 12.5f, -3.0f, 0.6f, 17, eNoiseBlendOverlay, 0xFF404040, 0xDEADBEEF,
        0x01234567 };
    CNoise a;
    Configure(a, settings);
    EXPECT_EQ(a.noiseFunc, &Spirals);
    EXPECT_EQ(a.blend, 9);
    EXPECT_EQ(a.blendOp, &NoiseBlendOverlay);
    vCMemFile file;
    ASSERT_EQ(a.Write(&file), eSuccess);
    i64 end = file.GetLength();
    // The header is a 4-byte tag followed by an 8-byte length. The length counts what follows
    // those 12 bytes, hence end - 12.
    file.Seek(4);
    i64 length = 0;
    file.ReadLongLong(length);
    EXPECT_EQ(length, end - 12);
    file.Seek(0);
    CNoise b;
    ASSERT_EQ(b.Read(&file), eSuccess);
    ExpectSettings(b, settings, a);
    // Byte for byte the same when written again.
    vCMemFile again;
    ASSERT_EQ(b.Write(&again), eSuccess);
    // Equal lengths must be established first, since memcmp reads `end` bytes from both blocks.
    ASSERT_EQ(again.GetLength(), end);
    EXPECT_EQ(memcmp(again.block->data, file.block->data, size_t(end)), 0);
}

namespace {

// A 'nois' chunk assembled field by field, its length patched at the end.
struct ChunkBuilder {
    vCMemFile file;
    ChunkBuilder()
    {
        file.WriteULong(CNoise::kChunkTag);
        file.WriteLongLong(0);
    }
    // Call this after the last write, because the current position is taken as the end. It also
    // rewinds the stream for Read. A 12-byte field header with a 4-byte payload ends at 28, so the
    // stored length is 16, or 80 with a delta of 64.
    void Patch(i64 delta = 0)
    {
        i64 end = file.GetPosition();
        file.Seek(4);
        file.WriteLongLong(end - 12 + delta);
        file.Seek(0);
    }
};

}

TEST(NoiseTexture, ChunkFieldRules)
{
    {
        // 'scal' of (10, 0.1): scaleX is held to 30 × 0.1.
        ChunkBuilder c;
        WriteTaggedFloatPoint(&c.file, Tag("scal"), CFloatPoint(10.0f, 0.1f));
        c.Patch();
        CNoise n;
        ASSERT_EQ(n.Read(&c.file), eSuccess);
        EXPECT_EQ(n.scaleX, 30.0f * 0.1f);
        EXPECT_EQ(n.scaleY, 0.1f);
    }
    {
        // Unknown fields are stepped over; a field that reads less than its
        // length still lands on the next one.
        ChunkBuilder c;
        WriteTaggedULong(&c.file, Tag("zzzz"), 5);
        WriteTaggedBytes(&c.file, Tag("more"), "abcdefgh", 8);
        // The payload is eight bytes but an angle uses four. The reader has to advance by the
        // stated length, or it would take the padding for the next tag and miss 'type'.
        WriteTaggedULongLong(&c.file, Tag("angl"), 0x4000000000000000ull | 0x3E800000u); // 0.25 then padding
        WriteTaggedULong(&c.file, Tag("type"), 12);
        c.Patch();
        CNoise n;
        ASSERT_EQ(n.Read(&c.file), eSuccess);
        EXPECT_EQ(n.angle, 0.25f);
        EXPECT_EQ(n.type, 12);
    }
    {
        // Cut short after complete fields: those apply and the answer is 0.
        ChunkBuilder c;
        WriteTaggedFloat(&c.file, Tag("blam"), 0.5f);
        c.Patch(100);
        CNoise n;
        ASSERT_EQ(n.Read(&c.file), eSuccess);
        EXPECT_EQ(n.blendAmount, 0.5f);
    }
    {
        // A stored blend of 11 draws a second kind on reading.
        ChunkBuilder c;
        WriteTaggedULong(&c.file, Tag("blnd"), 11);
        c.Patch();
        CNoise n;
        ASSERT_EQ(n.Read(&c.file), eSuccess);
        EXPECT_NE(n.secondNoiseFunc, nullptr);
    }
    {
        // An unknown type leaves no kind, and renders nothing.
        ChunkBuilder c;
        WriteTaggedULong(&c.file, Tag("type"), 0xFFFFFFFF);
        c.Patch();
        CNoise n;
        ASSERT_EQ(n.Read(&c.file), eSuccess);
        EXPECT_EQ(n.noiseFunc, nullptr);
        CImage16 image(4, 4);
        Fill(image, 31);
        EXPECT_EQ(RenderInto(n, image), eSuccess);
        for (u16 v : Pixels(image))
            EXPECT_EQ(v, 31);
    }
}

TEST(NoiseTexture, ChunkRefusals)
{
    // Writes a field header alone, so a case can state a length that disagrees with the payload it
    // then writes.
    auto field = [](ChunkBuilder& c, u32 tag, i64 length) {
        c.file.WriteULong(tag);
        c.file.WriteLongLong(length);
    };
    struct Case {
        const char* what;
        std::function<void(ChunkBuilder&)> build;
        eResult result;
    } cases[] = {
        { "negative length",
            [&](ChunkBuilder& c) {
                // Stepping by -12 from the payload would return to the start of this same field,
                // so a negative length has to be refused.
                field(c, Tag("angl"), -12);
                c.file.WriteFloat(0.5f);
            },
            eInvalidFile },
        { "length past the chunk",
            [&](ChunkBuilder& c) {
                field(c, Tag("angl"), 4000);
                c.file.WriteFloat(0.5f);
            },
            eInvalidFile },
        { "angle not a number",
            [&](ChunkBuilder& c) { WriteTaggedFloat(&c.file, Tag("angl"), NAN); },
            eInvalidFile },
        { "infinite scale",
            [&](ChunkBuilder& c) { WriteTaggedFloatPoint(&c.file, Tag("scal"), CFloatPoint(INFINITY, 1.0f)); },
            eInvalidFile },
        { "field cut in its payload",
            [&](ChunkBuilder& c) {
                // The claimed chunk of 12 + 2 + 64 = 78 bytes has room for the 8-byte payload, but
                // the stream holds just 2 of them. That makes it a read error rather than an
                // invalid length.
                field(c, Tag("seed"), 8);
                c.file.WriteUShort(1);
            },
            eFileIOError },
    };
    for (const Case& c : cases) {
        ChunkBuilder b;
        c.build(b);
        // The chunk claims more than the stream holds, so each field lies
        // inside it.
        b.Patch(64);
        CNoise n;
        EXPECT_EQ(n.Read(&b.file), c.result) << c.what;
    }
    vCMemFile wrong;
    // A well-formed header with another chunk's tag gets eBadParameter, distinct from the result
    // for damaged contents.
    wrong.WriteULong(Tag("grad"));
    wrong.WriteLongLong(0);
    wrong.Seek(0);
    CNoise n;
    EXPECT_EQ(n.Read(&wrong), eBadParameter);
}

TEST(NoiseTexture, RandomiseRules)
{
    {
        // Amount 0 keeps the scales (inside the limits).
        CNoise n;
        n.SetScaleX(0.2f);
        n.SetScaleY(0.3f);
        ASSERT_EQ(n.Randomise(eRandomiseScale, 0.0f), eSuccess);
        EXPECT_EQ(n.scaleX, 0.2f);
        EXPECT_EQ(n.scaleY, 0.3f);
        // Assigned directly because the values must start outside the limits. Both are raised to
        // the floor of 0.0005.
        n.scaleX = 0.0001f;
        n.scaleY = 0.0001f;
        ASSERT_EQ(n.Randomise(eRandomiseScale, 0.0f), eSuccess);
        EXPECT_EQ(n.scaleX, 0.0005f);
        EXPECT_EQ(n.scaleY, 0.0005f);
        // A ratio of 100 is cut to 9 by raising the smaller scale to 1 / 9. This is tighter than
        // the factor of 30 the setters allow.
        n.scaleX = 0.01f;
        n.scaleY = 1.0f;
        ASSERT_EQ(n.Randomise(eRandomiseScale, 0.0f), eSuccess);
        EXPECT_EQ(n.scaleX, 1.0f / 9.0f);
    }
    {
        // The angle wraps into 0..1 and the pan turns with it.
        for (int i = 0; i < 200; ++i) {
            CNoise n;
            // Starting close to 0 lets a small negative change cross the end of the range and
            // exercise the wrap. Turning the pan must preserve its length of 100.
            n.angle = 0.01f;
            n.panX = 100.0f;
            ASSERT_EQ(n.Randomise(eRandomiseAngle, 1.0f), eSuccess);
            ASSERT_GE(n.angle, 0.0f);
            ASSERT_LE(n.angle, 1.0f);
            EXPECT_NEAR(std::hypot(n.panX, n.panY), 100.0f, 0.01f);
        }
    }
    {
        // One object is kept through all rounds, so each draw starts from the previous result and
        // gradual drift out of range would show.
        CNoise n;
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(n.Randomise(eRandomiseType, 0.5f), eSuccess);
            ASSERT_GE(n.type, 0);
            ASSERT_LT(n.type, 38);
            ASSERT_EQ(n.noiseFunc, GetNoiseKind(n.type));
            ASSERT_EQ(n.Randomise(eRandomiseBlend, 1.0f), eSuccess);
            ASSERT_GE(n.blend, -1);
            ASSERT_LE(n.blend, 12);
            ASSERT_GE(n.blendAmount, 0.0f);
            ASSERT_LE(n.blendAmount, 1.0001f);
            ASSERT_EQ(n.Randomise(eRandomisePan, 1.0f), eSuccess);
        }
    }
    {
        // The gradient keeps its ends, its stops sorted and inside 0..1, and
        // in grey mode its levels stretched from black to white.
        CNoise n;
        n.gradientMap.SetPoint(0xFF303030, 0.3f);
        n.gradientMap.SetPoint(0xFF909090, 0.6f);
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(n.Randomise(eRandomiseGradient, 0.8f), eSuccess);
            const auto& p = n.gradientMap.points;
            ASSERT_GE(p.count, 2);
            EXPECT_EQ(p[0].location, 0.0f);
            EXPECT_EQ(p[p.count - 1].location, 1.0f);
            u32 lo = 255, hi = 0;
            for (int s = 0; s < p.count; ++s) {
                if (s > 0) {
                    ASSERT_LE(p[s - 1].location, p[s].location);
                }
                // In grey mode the low byte stands for the whole level, as in 0xFF303030.
                lo = std::min(lo, p[s].colour & 0xFF);
                hi = std::max(hi, p[s].colour & 0xFF);
            }
            // If all stops share one level there is no span to stretch, so the black and white
            // ends are not required.
            if (lo != hi) {
                EXPECT_EQ(lo, 0u);
                EXPECT_EQ(hi, 255u);
            }
        }
        // Fewer than two stops: left alone.
        CNoise one;
        // Removes one of the two default stops.
        one.gradientMap.RemovePoint(1);
        EXPECT_EQ(one.Randomise(eRandomiseGradient, 1.0f), eSuccess);
        EXPECT_EQ(one.gradientMap.points.count, 1);
    }
    CNoise none;
    none.angle = 0.5f;
    // With no aspect selected, even the full amount leaves the angle as it was.
    EXPECT_EQ(none.Randomise(0, 1.0f), eSuccess);
    EXPECT_EQ(none.angle, 0.5f);
}
