#include "Document/Layers/CellBlendModes.h"

#include "Vorlik/Imaging/Pixels/PixelColourSpace.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

u32 dissolveSeed = 0;

const BlendModeName kBlendModeNames[kBlendModeCount] = {
    { 0, kBlendModeNameBase + 0 }, { 1, kBlendModeNameBase + 1 }, { 2, kBlendModeNameBase + 2 },
    { 3, kBlendModeNameBase + 3 }, { 4, kBlendModeNameBase + 4 }, { 5, kBlendModeNameBase + 5 },
    { 6, kBlendModeNameBase + 6 }, { 7, kBlendModeNameBase + 7 }, { 8, kBlendModeNameBase + 8 },
    { 9, kBlendModeNameBase + 9 }, { 10, kBlendModeNameBase + 10 }, { 11, kBlendModeNameBase + 11 },
    { 12, kBlendModeNameBase + 12 }, { 13, kBlendModeNameBase + 13 }, { 14, kBlendModeNameBase + 14 },
    { 15, kBlendModeNameBase + 15 }, { 16, kBlendModeNameBase + 16 }, { 17, kBlendModeNameBase + 17 },
    { 18, kBlendModeNameBase + 18 }, { 19, kBlendModeNameBase + 19 }, { 20, kBlendModeNameBase + 20 },
    { 21, kBlendModeNameBase + 21 }, { 22, kBlendModeNameBase + 22 }, { 23, kBlendModeNameBase + 23 },
    { 24, kBlendModeNameBase + 24 }, { 25, kBlendModeNameBase + 25 },
};

namespace {

i32 Clamp255(i32 v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// condition ? yes : no without a branch: the halves of these modes depend on
// the pixel, so a branch would be mispredicted half the time.
i32 Pick(bool condition, i32 yes, i32 no)
{
    i32 mask = -i32(condition);
    return (yes & mask) | (no & ~mask);
}

// The per-channel formulas, a the base channel and b the layer's.
i32 Darken(i32 a, i32 b) { return a < b ? a : b; }
i32 Lighten(i32 a, i32 b) { return a > b ? a : b; }
i32 Multiply(i32 a, i32 b) { return (a * b) >> 8; }
i32 Screen(i32 a, i32 b) { return 255 - (((255 - a) * (255 - b)) >> 8); }
i32 Overlay(i32 a, i32 b) { return Pick(a > 127, 255 - (((256 - b) * (255 - a)) >> 7), (a * (b + 1)) >> 7); }
i32 HardLight(i32 a, i32 b) { return Pick(b > 127, 255 - (((256 - b) * (255 - a)) >> 7), ((b + 1) * a) >> 7); }
// The division by 128 floors, as an arithmetic shift does.
i32 SoftLight(i32 a, i32 b) { return a - (((a - (((a + 1) * a) >> 8)) * (128 - b)) >> 7); }
i32 Difference(i32 a, i32 b) { return a > b ? a - b : b - a; }
i32 Exclusion(i32 a, i32 b) { return a + b - ((a * b) >> 7); }
i32 ColourDodge(i32 a, i32 b) { return b == 255 ? 255 : Clamp255((a << 8) / (255 - b)); }
i32 ColourBurn(i32 a, i32 b) { return b == 0 ? 0 : Clamp255(255 - ((255 - a) << 8) / b); }
i32 LinearBurn(i32 a, i32 b) { return Clamp255(a + b - 255); }
i32 LinearDodge(i32 a, i32 b) { return Clamp255(a + b); }
i32 VividLight(i32 a, i32 b)
{
    // Both halves with denominators kept off zero, then the right one.
    i32 burn = Pick(b == 0, 0, Clamp255(255 - ((255 - a) << 7) / (b | i32(b == 0))));
    i32 dodge = Pick(b == 255, 255, Clamp255((a << 7) / ((255 - b) | i32(b == 255))));
    return Pick(b <= 127, burn, dodge);
}
i32 LinearLight(i32 a, i32 b) { return Clamp255(a + 2 * b - 255); }
i32 PinLight(i32 a, i32 b) { return 2 * b > 254 ? Lighten(a, 2 * b - 255) : Darken(a, 2 * b); }
i32 HardMix(i32 a, i32 b) { return Pick(b >= 255 - a, 255, 0); }

// The frame every mode but dissolve shares: transparent sides pass the other
// through; else the blended colour (the layer's alpha) goes through the
// composite. Answers true when it settled out by itself.
bool PassThrough(CPixel* out, CPixel base, CPixel blend)
{
    if (PixelAlpha(blend) == 0) {
        *out = base;
        return true;
    }
    if (PixelAlpha(base) == 0) {
        *out = blend;
        return true;
    }
    return false;
}

CPixel* Composite(CPixel* out, CPixel base, CPixel blended, const GammaTables* gamma)
{
    return PixelCompositeHook(out, &base, &blended, gamma);
}

template<i32 (*Formula)(i32, i32)>
CPixel* Separable(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    CPixel a = *base;
    CPixel b = *blend;
    if (PassThrough(out, a, b))
        return out;
    CPixel blended = MakePixel(PixelAlpha(b), u32(Formula(i32(PixelRed(a)), i32(PixelRed(b)))),
        u32(Formula(i32(PixelGreen(a)), i32(PixelGreen(b)))), u32(Formula(i32(PixelBlue(a)), i32(PixelBlue(b)))));
    return Composite(out, a, blended, gamma);
}

const PixelCompositeFunc kCompositeKinds[3] = { ReplacePixelTo, BlendPixelOverOpaqueGammaTo, BlendPixelOverGammaTo };

// Modes 1 to 25; 23, 24 and 25 repeat screen, linear burn and multiply
// under names of their own.
const PixelCompositeFunc kModeFunctions[kBlendModeCount] = {
    nullptr, BlendDarken, BlendLighten, BlendHue, BlendSaturation, BlendColour, BlendLuminosity, BlendMultiply,
    BlendScreen, BlendDissolve, BlendOverlay, BlendHardLight, BlendSoftLight, BlendDifference, BlendExclusion,
    BlendColourDodge, BlendColourBurn, BlendLinearBurn, BlendLinearDodge, BlendVividLight, BlendLinearLight,
    BlendPinLight, BlendHardMix, BlendScreen, BlendLinearBurn, BlendMultiply,
};

}

void CellBlendModes(u32 mode, u32 compositeKind)
{
    bool knownKind = compositeKind < 3;
    if (knownKind)
        PixelCompositeHook = kCompositeKinds[compositeKind];
    if (mode >= 1 && mode < kBlendModeCount)
        PixelBlendHook = kModeFunctions[mode];
    else if (knownKind)
        PixelBlendHook = kCompositeKinds[compositeKind];
}

CPixel* BlendDarken(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<Darken>(o, a, b, g); }
CPixel* BlendLighten(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<Lighten>(o, a, b, g); }
CPixel* BlendMultiply(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<Multiply>(o, a, b, g); }
CPixel* BlendScreen(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<Screen>(o, a, b, g); }
CPixel* BlendOverlay(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<Overlay>(o, a, b, g); }
CPixel* BlendHardLight(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<HardLight>(o, a, b, g); }
CPixel* BlendSoftLight(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<SoftLight>(o, a, b, g); }
CPixel* BlendDifference(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<Difference>(o, a, b, g); }
CPixel* BlendExclusion(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<Exclusion>(o, a, b, g); }
CPixel* BlendColourDodge(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<ColourDodge>(o, a, b, g); }
CPixel* BlendColourBurn(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<ColourBurn>(o, a, b, g); }
CPixel* BlendLinearBurn(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<LinearBurn>(o, a, b, g); }
CPixel* BlendLinearDodge(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<LinearDodge>(o, a, b, g); }
CPixel* BlendVividLight(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<VividLight>(o, a, b, g); }
CPixel* BlendLinearLight(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<LinearLight>(o, a, b, g); }
CPixel* BlendPinLight(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<PinLight>(o, a, b, g); }
CPixel* BlendHardMix(CPixel* o, const CPixel* a, const CPixel* b, const GammaTables* g) { return Separable<HardMix>(o, a, b, g); }

CPixel* BlendHue(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    CPixel a = *base;
    CPixel b = *blend;
    if (PassThrough(out, a, b))
        return out;
    f32 ha, la, sa, hb, lb, sb;
    RGBToHSL(&a, &ha, &la, &sa);
    RGBToHSL(&b, &hb, &lb, &sb);
    if (sb == 0.0f) {
        // A grey layer has no hue to give.
        *out = a;
        return out;
    }
    CPixel blended = b;
    HSLToRGB(&blended, hb, la, sa);
    return Composite(out, a, blended, gamma);
}

CPixel* BlendSaturation(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    CPixel a = *base;
    CPixel b = *blend;
    if (PassThrough(out, a, b))
        return out;
    f32 ha, la, sa, hb, lb, sb;
    RGBToHSL(&a, &ha, &la, &sa);
    if (sa == 0.0f) {
        *out = a;
        return out;
    }
    RGBToHSL(&b, &hb, &lb, &sb);
    CPixel blended = b;
    HSLToRGB(&blended, ha, la, sb);
    return Composite(out, a, blended, gamma);
}

CPixel* BlendColour(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    CPixel a = *base;
    CPixel b = *blend;
    if (PassThrough(out, a, b))
        return out;
    f32 ya, ua, va, yb, ub, vb;
    RGBToYUV(&a, &ya, &ua, &va);
    RGBToYUV(&b, &yb, &ub, &vb);
    CPixel blended = b;
    YUVToRGB(&blended, ya, ub, vb);
    return Composite(out, a, blended, gamma);
}

CPixel* BlendLuminosity(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    CPixel a = *base;
    CPixel b = *blend;
    if (PassThrough(out, a, b))
        return out;
    f32 ya, ua, va, yb, ub, vb;
    RGBToYUV(&a, &ya, &ua, &va);
    RGBToYUV(&b, &yb, &ub, &vb);
    CPixel blended = b;
    YUVToRGB(&blended, yb, ua, va);
    return Composite(out, a, blended, gamma);
}

CPixel* BlendDissolve(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables*)
{
    CPixel a = *base;
    CPixel b = *blend;
    u32 alpha = PixelAlpha(b);
    if (alpha == 0) {
        *out = a;
        return out;
    }
    if (alpha == 255) {
        *out = b;
        return out;
    }
    u32 s = dissolveSeed;
    u32 h = ((s * 214013u) * 0xD5B132B9u + 1103501489u) * (s + 0x9E3779B9u);
    u32 r = (h ^ (h >> 16)) & 255;
    *out = r + alpha < 256 ? a : (b | kPixelAlphaMask);
    return out;
}
