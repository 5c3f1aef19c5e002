/*
 * Changes a texture's settings at random, by an amount from 0 to 1 and for the groups the flags
 * select. Randomise runs the selected steps in a fixed order, and they all draw from the shared
 * NoiseRandom state, so adding, removing or reordering a draw changes every result after it. A
 * failure in the gradient step ends the call with the earlier steps already applied and type and
 * blend untouched.
 */
#include <cmath>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Noise/CNoise.h"
#include "Vorlik/Imaging/Noise/ValueNoise.h"

namespace {

constexpr f32 kTurn = 6.2831855f;
constexpr f32 kSmallestScale = 0.0005f;

f32 Uniform()
{
    return NextNoiseUniform(&NoiseRandom);
}

u32 Draw()
{
    return NextNoiseRandom(&NoiseRandom);
}

f32 MoveScale(f32 current, f32 target, f32 amount, f32 u)
{
    // The fourth power keeps the pull to the target weak until amount is large: 0.5 covers 1/16 of
    // the way. The random part vanishes at both ends, so 0 returns current and 1 returns target.
    f32 amount2 = amount * amount;
    f32 base = current + (target - current) * (amount2 * amount2);
    // From 4 upward the centre is 1, so a u of 0..1 can push the scale down but not up.
    f32 centre = current < 4.0f ? 0.5f : 1.0f;
    return base + (u - centre) * target * (1.0f - amount2) * amount;
}

CPixel RandomColour(u32 grey)
{
    u32 r1 = Draw();
    if (grey)
        return 0xFF000000 | ((r1 >> 8) * 0x010101);
    u32 r2 = Draw();
    return 0xFF000000 | ((r2 & 0xFF) << 16) | r1;
}

// O moved toward R by k / 256, two channels per word.
CPixel MixTowards(CPixel o, CPixel r, u32 k)
{
    if (k == 0)
        return o;
    if (k == 255)
        return r;
    // Green already sits 8 bits up, so multiplying by k without a shift equals k / 256. From 0
    // toward 255 with k at 128 it becomes 128; alpha stays that of o.
    u32 ag = ((o & 0xFF00FF00) + k * (PixelGreen(r) - PixelGreen(o) + 1)) & 0xFF00FF00;
    u32 rb = ((o & 0x00FF00FF) + ((k * ((r & 0x00FF00FF) - (o & 0x00FF00FF) + 0x00010001)) >> 8)) & 0x00FF00FF;
    return ag | rb;
}

}

eResult CNoise::Randomise(u32 flags, f32 amount)
{
    if (flags == 0)
        return eSuccess;
    if (flags & eRandomiseScale)
        RandomiseScale(amount);
    if (flags & eRandomiseAngle)
        RandomiseAngle(amount);
    if (flags & eRandomisePan)
        RandomisePan(amount);
    if (flags & eRandomiseGradient) {
        eResult result = RandomiseGradient(amount);
        if (result != eSuccess)
            return result;
    }
    if (flags & eRandomiseType)
        RandomiseType(flags, amount);
    if (flags & eRandomiseBlend)
        RandomiseBlend(flags, amount);
    return eSuccess;
}

void CNoise::RandomiseScale(f32 amount)
{
    f32 u1 = Uniform();
    // Squaring favours small scales: a draw of 0.5 gives a target near 1, not 2.
    f32 tx = u1 * u1 * 4.0f + kSmallestScale;
    f32 u2 = Uniform();
    f32 ty = u2 * u2 * 4.0f + kSmallestScale;
    f32 x = MoveScale(scaleX, tx, amount, Uniform());
    f32 y = MoveScale(scaleY, ty, amount, Uniform());
    x = x > kSmallestScale ? x : kSmallestScale;
    y = y > kSmallestScale ? y : kSmallestScale;
    // Keeps the two scales within a factor of 9, so 0.1 beside 1.8 becomes 0.2.
    if (x <= y / 9.0f)
        x = y / 9.0f;
    if (y <= x / 9.0f)
        y = x / 9.0f;
    // SetScaleY allows a factor of 30, so it leaves this x alone.
    scaleX = x;
    SetScaleY(y);
}

void CNoise::RandomiseAngle(f32 amount)
{
    f32 old = angle;
    f32 a = angle + (Uniform() - 0.5f) * amount;
    if (a < 0.0f)
        a += 1.0f;
    else if (a > 1.0f)
        a -= 1.0f;
    angle = a;
    dirty = 1;
    // The pan turns with the pattern, so the view keeps its centre.
    f32 delta = -kTurn * (old - a);
    f32 c = cosf(delta);
    f32 s = sinf(delta);
    // The old x is needed for panY after panX has been overwritten.
    f32 x = panX;
    panX = c * x - s * panY;
    panY = s * x + c * panY;
}

void CNoise::RandomisePan(f32 amount)
{
    panX += (Uniform() * 2000.0f - 1000.0f) * amount;
    panY += (Uniform() * 2000.0f - 1000.0f) * amount;
    dirty = 1;
}

eResult CNoise::RandomiseGradient(f32 amount)
{
    // With fewer than two stops there are no ends to keep; the map is left
    // alone.
    i32 n = gradientMap.points.count;
    if (n < 2)
        return eSuccess;
    auto* copy = static_cast<CGradientPoint*>(MemHookAllocArray(u64(n), sizeof(CGradientPoint)));
    if (!copy)
        return eOutOfMemory;
    for (i32 p = 0; p < n; ++p)
        copy[p] = gradientMap.points[p];
    // Going from the back leaves the lower indexes valid; the first and last stops stay in place.
    for (i32 p = n - 2; p >= 1; --p)
        gradientMap.RemovePoint(p);

    for (i32 p = 1; p <= n - 2; ++p) {
        f32 l = copy[p].location;
        // At amount 1 about a quarter of the inner stops get past this test. Of those, the ones
        // with u up to 0.4 are not put back, and the rest move toward a neighbour's original
        // place.
        if (amount > 4.0f * Uniform()) {
            f32 u = Uniform();
            if (2.5 * f64(u) > f64(amount)) {
                u32 side = Draw() & 1;
                f32 distance = Uniform();
                if (side)
                    l = l - (l - copy[p - 1].location) * distance * amount;
                else
                    l = l + (copy[p + 1].location - l) * distance * amount;
                gradientMap.SetPoint(copy[p].colour, l);
            }
        } else {
            gradientMap.SetPoint(copy[p].colour, l);
        }
    }

    // At most 128 for an amount up to 1, which is half way to the random colour.
    i32 k = RoundFloatToInt(128.0f * amount);
    for (i32 p = 0; p < gradientMap.points.count; ++p) {
        CPixel r = RandomColour(gradientMap.greyMode);
        gradientMap.points[p].colour = MixTowards(gradientMap.points[p].colour, r, u32(k));
    }

    i32 want = i32(Draw() & 0xF);
    if (gradientMap.points.count < want) {
        // Stops are added but not taken away here: 3 stops, a want of 11 and an amount of 0.5 add
        // 4.
        i32 added = RoundFloatToInt(f32(want - gradientMap.points.count) * amount);
        for (i32 a = 0; a < added; ++a) {
            CPixel colour = RandomColour(gradientMap.greyMode);
            gradientMap.SetPoint(colour, Uniform());
        }
    }

    if (gradientMap.greyMode) {
        u32 lo = 255, hi = 0;
        for (const CGradientPoint& point : gradientMap.points) {
            u32 blue = PixelBlue(point.colour);
            lo = blue < lo ? blue : lo;
            hi = blue > hi ? blue : hi;
        }
        // Stretches the greys to the full range: with 64 and 192 as the ends, 128 becomes 127.
        // Equal ends are left alone, which avoids a division by 0.
        if (lo != hi) {
            for (CGradientPoint& point : gradientMap.points) {
                u32 level = ((PixelBlue(point.colour) - lo) * 255 / (hi - lo)) & 255;
                point.colour = 0xFF000000 | (level * 0x010101);
            }
        }
    }
    // The colours were changed in place, so the table has to be marked for rebuilding by hand.
    gradientMap.dirty = 1;
    MemHookFree(copy);
    return eSuccess;
}

void CNoise::RandomiseType(u32 flags, f32 amount)
{
    // Asked for alone, the type is redrawn whatever the amount; together with other flags, amount
    // is the chance.
    if (flags != eRandomiseType && !(amount >= Uniform()))
        return;
    SetType(i32((19 * Draw()) >> 15));
}

void CNoise::RandomiseBlend(u32 flags, f32 amount)
{
    if (flags == eRandomiseBlend || amount >= Uniform())
        SetBlend(i32((14 * Draw()) >> 16) - 1);
    if (amount >= Uniform()) {
        u32 r = Draw();
        // Favours strong blends: a draw of 32768 gives d = 36409 and an amount of about 0.9. A
        // draw of 65535 ends just above 1, which Render clamps.
        u32 d = u32(RoundFloatToInt(65536.0f - 0.8888888f * f32(65536 - r)));
        u32 q = (r * 65536) / d;
        blendAmount = f32(q) / 65535.0f;
        dirty = 1;
    }
    dirty = 1;
}
