/*
 * Selects and computes the colour of one layer pixel laid over the pixel below it. CellBlendModes
 * stores a composite function and a mode function in two hooks, so it has to run before pixels are
 * blended through them. A separable mode runs one integer formula on red, green and blue in turn,
 * while four others swap components in HSL or YUV. Their result keeps the layer's alpha and passes
 * through Composite, which reads the composite hook again for each pixel. Dissolve uses no
 * composite: it picks one of the two pixels from a per-thread seed.
 */
#include "Document/Layers/CellBlendModes.h"

#include <array>

#include "Document/Layers/CellBlendModesFormulas.h"
#include "Vorlik/Imaging/Pixels/GammaBlendMath.h"
#include "Vorlik/Imaging/Pixels/PixelColourSpace.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

// A new thread starts at 0. Until it sets seeds of its own, each cell it dissolves gets the same
// threshold, so the result shows no grain.
thread_local u32 dissolveSeed = 0;

// Entry n holds mode n, so the table can be indexed by mode as well as searched. Mode 25, for
// example, has string id 3000000219 + 25 = 3000000244, which fits in a u32 but not in an i32.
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

using namespace blend_formulas;

namespace {

// A formula's value for every pair, worked out while compiling: a lookup
// beats the longer formulas' arithmetic and their divisions.
template<i32 (*Formula)(i32, i32)>
struct PairTable {
    // One 64 KiB table exists for each formula used, shared by all callers. Formula has to be
    // usable in a constant expression.
    static constexpr std::array<u8, 65536> values = [] {
        std::array<u8, 65536> table {};
        for (i32 a = 0; a < 256; ++a)
            for (i32 b = 0; b < 256; ++b)
                table[size_t(a) << 8 | size_t(b)] = u8(Formula(a, b));
        // The first operand is the high byte of the index: a = 2, b = 3 lands at 2 * 256 + 3 =
        // 515. The cast keeps only the low 8 bits, so a formula has to stay within 0 to 255 by
        // itself.
        return table;
    }();
};

// Has the same signature as a formula, so it can stand in for one as the argument of Separable.
// Both operands must be within 0 to 255, as nothing here checks the index.
template<i32 (*Formula)(i32, i32)>
i32 Tabled(i32 a, i32 b)
{
    return PairTable<Formula>::values[size_t(a) << 8 | size_t(b)];
}

// The frame every mode but dissolve shares: transparent sides pass the other
// through; else the blended colour (the layer's alpha) goes through the
// composite. Answers true when it settled out by itself.
bool PassThrough(CPixel* out, CPixel base, CPixel blend)
{
    // The layer is tested first, so when both pixels are transparent the base is the one returned.
    if (PixelAlpha(blend) == 0) {
        *out = base;
        return true;
    }
    if (PixelAlpha(base) == 0) {
        *out = blend;
        return true;
    }
    // Here out has not been written, and the caller must still fill it.
    return false;
}

// Through PixelCompositeHook; the three kinds CellBlendModes sets are done
// here inline by the very code those functions run, sparing a call a pixel.
CPixel* Composite(CPixel* out, CPixel base, CPixel blended, const GammaTables* gamma)
{
    // Read once, so that the comparisons and the final call all concern the same function.
    PixelCompositeFunc composite = PixelCompositeHook;
    if (composite == BlendPixelOverGammaTo) {
        *out = gamma_blend::OverGamma(base, blended, gamma);
        return out;
    }
    if (composite == BlendPixelOverOpaqueGammaTo) {
        *out = gamma_blend::OverOpaqueGamma(base, blended, gamma);
        return out;
    }
    if (composite == ReplacePixelTo) {
        *out = blended;
        return out;
    }
    // Reached by a composite that was put in the hook by other means than kCompositeKinds.
    return composite(out, &base, &blended, gamma);
}

template<i32 (*Formula)(i32, i32)>
CPixel* Separable(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    // Both pixels are copied before out is written, so out may point at either of them.
    CPixel a = *base;
    CPixel b = *blend;
    if (PassThrough(out, a, b))
        return out;
    // The formula sees the plain channel values, base first and layer second. Alpha takes no part
    // in it; the layer's is carried along for the composite to weigh.
    CPixel blended = MakePixel(PixelAlpha(b), u32(Formula(i32(PixelRed(a)), i32(PixelRed(b)))),
        u32(Formula(i32(PixelGreen(a)), i32(PixelGreen(b)))), u32(Formula(i32(PixelBlue(a)), i32(PixelBlue(b)))));
    return Composite(out, a, blended, gamma);
}

// Indexed by compositeKind, so the order here is part of that parameter's meaning.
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
    // Slot 0 of the table is null, so mode 0 must not be looked up. With mode 0 and kind 2, both
    // hooks hold BlendPixelOverGammaTo; with mode 7 and kind 2, BlendMultiply runs and then
    // composites through it.
    if (mode >= 1 && mode < kBlendModeCount)
        PixelBlendHook = kModeFunctions[mode];
    else if (knownKind)
        PixelBlendHook = kCompositeKinds[compositeKind];
}

CPixel* BlendDarken(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Darken>(out, base, blend, gamma);
}
CPixel* BlendLighten(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Lighten>(out, base, blend, gamma);
}
CPixel* BlendMultiply(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Multiply>(out, base, blend, gamma);
}
CPixel* BlendScreen(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Screen>(out, base, blend, gamma);
}
CPixel* BlendOverlay(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Tabled<Overlay>>(out, base, blend, gamma);
}
CPixel* BlendHardLight(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Tabled<HardLight>>(out, base, blend, gamma);
}
CPixel* BlendSoftLight(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Tabled<SoftLight>>(out, base, blend, gamma);
}
CPixel* BlendDifference(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Difference>(out, base, blend, gamma);
}
CPixel* BlendExclusion(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Exclusion>(out, base, blend, gamma);
}
CPixel* BlendColourDodge(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Tabled<ColourDodge>>(out, base, blend, gamma);
}
CPixel* BlendColourBurn(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Tabled<ColourBurn>>(out, base, blend, gamma);
}
CPixel* BlendLinearBurn(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<LinearBurn>(out, base, blend, gamma);
}
CPixel* BlendLinearDodge(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<LinearDodge>(out, base, blend, gamma);
}
CPixel* BlendVividLight(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<Tabled<VividLight>>(out, base, blend, gamma);
}
CPixel* BlendLinearLight(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<LinearLight>(out, base, blend, gamma);
}
CPixel* BlendPinLight(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<PinLight>(out, base, blend, gamma);
}
CPixel* BlendHardMix(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    return Separable<HardMix>(out, base, blend, gamma);
}

// Takes the hue from the layer, and the lightness and saturation from the base.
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
    // Starting from the layer's pixel gives the result the layer's alpha; the conversion then
    // replaces the colour.
    CPixel blended = b;
    HSLToRGB(&blended, hb, la, sa);
    return Composite(out, a, blended, gamma);
}

// Takes the saturation from the layer, and the hue and lightness from the base.
CPixel* BlendSaturation(CPixel* out, const CPixel* base, const CPixel* blend, const GammaTables* gamma)
{
    CPixel a = *base;
    CPixel b = *blend;
    if (PassThrough(out, a, b))
        return out;
    f32 ha, la, sa, hb, lb, sb;
    RGBToHSL(&a, &ha, &la, &sa);
    // A grey base has no hue of its own, and raising its saturation would tint it with an
    // arbitrary one, so it stays as it is.
    if (sa == 0.0f) {
        *out = a;
        return out;
    }
    RGBToHSL(&b, &hb, &lb, &sb);
    CPixel blended = b;
    HSLToRGB(&blended, ha, la, sb);
    return Composite(out, a, blended, gamma);
}

// Keeps the base's Y and takes U and V from the layer, so the brightness below survives under the
// new colour.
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

// The mirror of BlendColour: Y comes from the layer, U and V from the base.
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
    // Needed for more than speed: in the test below, r = 0 gives 0 + 255 < 256, which would let
    // the base through a fully opaque layer.
    if (alpha == 255) {
        *out = b;
        return out;
    }
    // The threshold depends on the seed alone, so the same cell of the same layer dissolves alike
    // on each redraw. The unsigned products wrap by design.
    u32 s = dissolveSeed;
    u32 h = ((s * 214013u) * 0xD5B132B9u + 1103501489u) * (s + 0x9E3779B9u);
    // Folds the upper half into the lower and keeps a byte. The layer wins when r >= 256 - alpha:
    // at alpha 64 that is r from 192 to 255, 64 of the 256 values. A winning pixel is made fully
    // opaque, and a losing one leaves the base with its own alpha.
    u32 r = (h ^ (h >> 16)) & 255;
    *out = r + alpha < 256 ? a : (b | kPixelAlphaMask);
    return out;
}
