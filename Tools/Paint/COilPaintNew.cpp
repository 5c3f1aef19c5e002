/*
 * Models a brush whose load holds colour, level, gloss and a reserve of paint for each tip entry.
 * LoadBrush fills the load, MixPickedCell trades paint between an entry and the canvas cell under
 * it, with FinishMix settling reserve and colour, and PaintCell lays the sampled load on a cell
 * after ShapeEnds has roughened the stroke's ends. RebuildTip derives the tip table and
 * streakScale from dilution and size, so it must run again when either changes. Noise keyed to
 * randomState and paintedLength gives the streaks.
 */
#include "Tools/Paint/COilPaintNew.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Tools/Paint/OilPickUpMath.h"
#include "Tools/Paint/PaintCellMath.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Noise/SmoothNoise.h"
#include "Vorlik/Imaging/Noise/ValueNoise.h"
#include "Vorlik/Imaging/Pixels/GammaTables.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {
// Scales a colour's alpha by k / 256: the alpha byte becomes the top byte
// of (colour >> 8) × k.
CPixel ScaleAlpha(CPixel colour, u32 k) { return PixelWithAlpha(colour, ((colour >> 8) * k) >> 24); }

// x moved toward target by d / 256.
u8 MoveToward(u8 x, u8 target, i32 d)
{
    // The + 1 lets a d of 255 reach a higher target: 100 toward 200 steps 101 × 255 / 256, which
    // is 100. Negative steps are rounded down by hand, and d 0 leaves x alone.
    i32 step = (i32(target) - i32(x) + 1) * d;
    return u8(i32(x) + (step >= 0 ? step / 256 : -((-step + 255) / 256)));
}
}

COilPaintNew::COilPaintNew()
{
    toolID = kToolOil;
    RebuildTip();
}

u32 COilPaintNew::ResetDefaults()
{
    loadAmount = 0.5f;
    dilution = 0.25f;
    dryDeposit = 0;
    reloadOnColour = 1;
    return CToolBase::ResetDefaults();
}

f32 COilPaintNew::GetDabSize(f32 pressure)
{
    f32 p = std::min(pressure, 1.0f);
    f32 high = GetMaxSize();
    f32 low = GetMinSize();
    // A quarter circle: q rises steeply at light pressure and meets p again at 1.
    f32 q = std::sqrt(1.0f - (p - 1.0f) * (p - 1.0f));
    f32 full = (high / 2.5f) * p + (high / 1.66667f) * q;
    f32 middle = 0.25f * high * (p + q);
    f32 small = low * p + low;
    // Below size 0.5 the dab blends from small to middle, above it from middle to full. At full
    // pressure middle is half of high and full is all of it, so size 0.75 gives 0.75 of high.
    f32 r = size >= 0.5f ? middle + 2.0f * (size - 0.5f) * (full - middle) : small + 2.0f * size * (middle - small);
    if (headTravel < 50.0f && loadAmount > 0.0f) {
        // A loaded brush starts narrow and widens over its first 50 units of travel. The factor is
        // 0 up to 2.5, about 0.46 at 10 and 1 at 50, where the ramp meets the full size; while it
        // applies, the size is at least 1.
        double ramped = double(r) * std::log(std::max(1.0, double(headTravel) / 2.5)) / std::log(20.0);
        r = ramped <= 1.0 ? 1.0f : f32(ramped);
    }
    return r;
}

CPixel COilPaintNew::DilutedColour(CPixel colour) const
{
    if (dilution <= 0.5f)
        return colour;
    // Just above dilution 0.5, k is 256 and alpha is unchanged, so thinning sets in without a
    // jump. Dilution 0.75 gives 141, which takes alpha 255 to about 140.
    i32 k = RoundFloatToInt((1.0f - 0.9f * (2.0f * dilution - 1.0f)) * 255.0f) + 1;
    return ScaleAlpha(colour, u32(k));
}

void COilPaintNew::LoadBrush()
{
    CPixel col = GetCurrentColour();
    if (dirty == 0)
        col = ScaleAlpha(col, loadAmount != 0.0f ? 51u : 1u);
    col = DilutedColour(col);
    u32 level = u32(RoundFloatToInt(GetColourValue() * 255.0f));
    // At most 55000, so the reserve fits the upper 16 bits of the thickness word, where
    // MixPickedCell reads it back. A load amount of 0.5 gives 13750.
    i32 reserve = RoundFloatToInt(loadAmount * loadAmount * 55000.0f);
    for (CLoadCell& entry : currentHead.load) {
        // With no load amount the brush is emptied of colour and can only carry what it picks up
        // from the canvas.
        if (loadAmount == 0.0f && reloadOnColour)
            entry.colour = 0;
        else
            BlendPixelOverGamma(&entry.colour, &col, &gGammaTables);
        entry.thickness = u32(reserve) << 16;
        entry.gloss = 250;
        entry.valueLevel = level;
    }
}

eResult COilPaintNew::SaveOwnSettings(vCStream* stream)
{
    // LoadOwnSettings expects this order and uses the part's length to tell which of the 4-byte
    // fields are there.
    eResult r = stream->WriteFloat(dilution);
    if (r == eSuccess)
        r = stream->WriteFloat(loadAmount);
    return r != eSuccess ? r : stream->WriteLong(i32(dryDeposit));
}

eResult COilPaintNew::LoadOwnSettings(vCStream* stream, i32 length)
{
    f32 value = 0.0f;
    eResult r = eSuccess;
    // Each field only while it lies inside the part; a value that is not
    // finite leaves its setting as it was.
    if (length >= 4) {
        if ((r = stream->ReadFloat(value)) != eSuccess)
            return r;
        if (std::isfinite(value))
            dilution = paint_math::ClampUnit(value);
    }
    if (length >= 8) {
        if ((r = stream->ReadFloat(value)) != eSuccess)
            return r;
        if (std::isfinite(value))
            loadAmount = paint_math::ClampUnit(value);
    }
    if (length >= 12) {
        i32 flag = 0;
        if ((r = stream->ReadLong(flag)) != eSuccess)
            return r;
        dryDeposit = flag != 0 ? 1 : 0;
    }
    // The dilution just read shapes the tip table.
    RebuildTip();
    return eSuccess;
}

void COilPaintNew::RebuildTip()
{
    f32 t = 2.0f * (dilution - 0.5f);
    f32 w = 2.0f + 8.0f * std::min(size, 1.0f);
    // The number of entries over which coverage rises from each end of the head: 60 at size 0, 12
    // at size 1, so a large brush has a wider full middle.
    f32 k = 120.0f / w;
    for (i32 i = 0; i < kHeadEntries; ++i) {
        f32 x = 0.95f * f32(i - 60) / 60.0f;
        f32 s = 0.9025f - x * x;
        // Pick-up is the reverse of coverage: about 0.05 in the middle of the head and 1 at entry
        // 0.
        f32 b = 1.0f - 0.95f * s / ((1.0f - s) * -0.9690722f + 1.0f);
        // Above half dilution both curves flatten. At dilution 1 a full coverage of 1 drops to
        // 0.82, and pick-up of 1 drops to 0.64.
        if (t > 0.0f)
            b += 0.9f * t * (0.6f - b);
        f32 f = (i < 60 ? f32(i) : f32(119 - i)) / k;
        f32 a = f >= 1.0f ? 1.0f : f / ((1.0f - f) * -0.9473684f + 1.0f);
        if (t > 0.0f)
            a += 0.9f * t * (0.8f - a);
        tip[i] = { a, b };
    }
    streakScale = 7100.0f * size + 28400.0f;
}

i32 COilPaintNew::Deposit(f32 x, f32 cap, f32 b, f32 f) const
{
    f32 p = currentHead.sample.point.pressure;
    // The supply is capped first, then the result again, because f × (p × f + 0.5) reaches 1.5.
    // With cap 1600 and supply 5000 at full pressure, f 1 would give 2400 and is held to 1600,
    // while f 0.5 gives 800.
    return RoundFloatToInt(std::min(cap, std::min(cap, x * b) * f * (p * f + 0.5f)));
}

f32 COilPaintNew::DepositCap() const
{
    f32 p = currentHead.sample.point.pressure;
    // Falls from 2600 at dilution 0 to 600 at 0.5, both at full pressure, and stays there for
    // thinner paint. Without pressure the cap is 0 and nothing is laid.
    return p * 2000.0f * (2.0f * dilution >= 1.0f ? 0.29999995f : 1.3f - 2.0f * dilution);
}

u32 COilPaintNew::MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index)
{
    // The reserve is handled in units 20 times finer than the stored word; wetPaint below is
    // scaled to be compared with it.
    i64 reserve = 20 * i64(entry->thickness >> 16);
    f32 a = tip[index].coverage;
    f32 b = tip[index].pickUp;
    i32 y = RoundFloatToInt(f32(index) * streakScale);
    // The noise runs along the stroke by paintedLength and across it by entry, so neighbouring
    // entries lay different amounts and leave streaks.
    f32 n = paint_math::NoiseFraction(SmoothNoise16(randomState, i32(paintedLength * 256u), y));
    // Dilution and a high level both lift the noise toward 1 and so weaken the streaks: n 0.5 at
    // dilution 0.25 becomes 0.6, and a level fraction of 1 raises that to 0.8.
    f32 f0 = n + (1.0f - n) * dilution * 0.8f;
    f32 f = f0 + 0.5f * paint_math::LevelFraction(entry->valueLevel) * (1.0f - f0);
    f32 cap = DepositCap();
    if (!picked) {
        // Off the layer the reserve still drains.
        i32 m = Deposit(f32(reserve), cap, b, f);
        entry->thickness = oil_pickup::ReserveWord(std::max<i64>(0, reserve - m), m);
        return 0;
    }
    CPaintCell cell = *picked;
    // Only wet paint can be exchanged; under dry deposit, or on a dry cell, this is 0.
    i64 wetPaint = (!dryDeposit && cell.wetness != 0) ? 256 * i64(cell.thickness) / 3 : 0;
    f32 m = 0.8f * f + 0.2f;
    u32 sampledAlpha = PixelAlpha(cell.colour);
    i32 pickB = RoundFloatToInt(b * f32(sampledAlpha) * m);
    i32 pickA = RoundFloatToInt(a * f32(sampledAlpha) * m);
    i32 laid = Deposit(f32(reserve > wetPaint ? reserve - wetPaint : reserve + wetPaint), cap, b, f);
    FinishMix(entry, cell, reserve, wetPaint, laid, pickA, pickB, a, m);
    return 0;
}

void COilPaintNew::FinishMix(CLoadCell* entry, const CPaintCell& cell, i64 reserve, i64 wetPaint, i32 laid,
    i32 pickA, i32 pickB, f32 a, f32 m)
{
    // The alpha before any pick-up, needed further down after the blend has changed the entry.
    i32 ae = i32(PixelAlpha(entry->colour));
    u32 sampledAlpha = PixelAlpha(cell.colour);
    // When the reserve is larger, the brush gives: 10000 less 1000 laid leaves 9000. Otherwise it
    // takes up wet paint: reserve 4000 over wet paint 10000 with 1000 laid becomes 13000.
    i64 left = reserve > wetPaint ? std::max<i64>(0, reserve - laid) : reserve + std::max<i64>(0, wetPaint - laid);
    entry->thickness = oil_pickup::ReserveWord(left, laid);

    CPixel source = cell.colour;
    bool dryBrush = loadAmount == 0.0f && wetPaint == 0;
    // Stays -1 when nothing is picked up, which skips the blend and the level and gloss changes.
    i32 d = -1;
    if (dryBrush) {
        if (pickB != 0) {
            d = RoundFloatToInt(f32(pickB) * dilution);
            source = ScaleAlpha(cell.colour, u32(256 - d));
        }
    } else if (wetPaint >= 1 && pickB != 0) {
        // The brush's own reserve holds back up to half of the pick-up: pickB 200 with reserve
        // 1000 over wet paint 4000 gives 175. The wetPaint test above also keeps this divisor from
        // being 0.
        if (reserve < wetPaint)
            d = i32(pickB - ((pickB * reserve / wetPaint) / 2));
        else
            d = i32(std::min<i64>(255, pickB - ((pickB * wetPaint / (reserve + wetPaint)) / 2)));
        source = PixelWithAlpha(cell.colour, u32(d));
    }
    if (d >= 0) {
        BlendPixelOverGamma(&entry->colour, &source, &gGammaTables);
        // An entry that was empty has no level or gloss worth mixing, so it takes the cell's
        // outright.
        if (ae == 0) {
            entry->valueLevel = cell.valueLevel;
            entry->gloss = cell.gloss;
        } else {
            entry->valueLevel = MoveToward(u8(entry->valueLevel), cell.valueLevel, d);
            entry->gloss = MoveToward(u8(entry->gloss), cell.gloss, d);
        }
    }

    // While paint is being laid from a coloured entry, its alpha is reset only for a dry brush
    // that has just run out; the fading and filling cases below are for an entry that laid nothing
    // or has no colour.
    i32 ea = i32(PixelAlpha(entry->colour));
    if (laid > 0 && ea != 0) {
        if (dryBrush && left == 0) {
            i32 alpha = std::min(255, RoundFloatToInt(f32(sampledAlpha) * a * m));
            entry->colour = PixelWithAlpha(entry->colour, u32(alpha));
        } else if (dilution > 0.5f && pickA >= ea) {
            CPixel mixed = entry->colour;
            LerpPixelInPlace(&mixed, &source, u32(RoundFloatToInt((2.0f * dilution - 1.0f) * f32(pickA) / 5.0f)));
            CPixel colour = DilutedColour(GetCurrentColour());
            LerpPixelInPlace(&mixed, &colour, 40);
            entry->colour = mixed;
        }
    } else if (pickB < ae) {
        // Fades the earlier alpha a tenth of the way to pickB: 200 with pickB 100 becomes 190.
        double alpha = paint_math::RoundHalfAway(0.9 * double(ae) + 0.1 * double(pickB));
        entry->colour = PixelWithAlpha(entry->colour, u32(std::clamp(alpha, 0.0, 255.0)));
    } else if (pickA >= ea) {
        // A transparent entry has no colour to keep, so it takes the source's. Alpha then rises by
        // the dilution share: 100 toward 180 at dilution 0.5 becomes 140.
        CPixel colour = ea == 0 ? source : entry->colour;
        i32 alpha = ea + RoundFloatToInt(f32(pickA - ea) * dilution);
        entry->colour = PixelWithAlpha(colour, u32(std::clamp(alpha, 0, 255)));
    }
}

f32 COilPaintNew::ShapeEnds(f32 pa, f32 u, f32 v, f32 wd, f32 h4, f32 t2, CPaintCell* load)
{
    const u32* seed = randomState;
    f32 sh;
    f32 lo = 0.5f;
    f32 hi = 0.73f;
    switch (dabKind) {
    case kDabFirst:
    case kDabCornerIn:
    case kDabLast:
    case kDabCornerOut: {
        i32 x = i32(u32(RoundFloatToInt(u * 40.0f)) + paintedLength);
        f32 n = f32(SmoothNoise16(seed, x, RoundFloatToInt(streakScale * v * wd))) / 65535.0f;
        // Distance from the side where the end joins the stroke, so both ends share one formula.
        f32 along = (dabKind == kDabFirst || dabKind == kDabCornerIn) ? 1.0f - u : u;
        f32 k = 3.5f * along;
        // At the join the sum is at least 1 and paint is full; at the far side the exponential is
        // about 0.002 and noise adds at most 0.475, so it stays under 0.5 and blank. Between them
        // the noise decides, which makes the edge ragged.
        sh = 0.475f * n + std::exp(-(k * k) / 2.0f);
        break;
    }
    case kDabSingle: {
        f32 p2 = loadAmount * loadAmount;
        // A fuller brush lowers the threshold, from 0.4 with no load to 0.1 at full load.
        f32 cb = 0.3f * (1.0f - p2) + 0.1f;
        lo = cb;
        hi = cb + 0.23f;
        f32 ay = streakScale * v * wd;
        f32 ax = streakScale * u * wd;
        i32 x = i32(u32(RoundFloatToInt((0.8f * wd + 40.0f) * u)) + paintedLength);
        f32 na = f32(SmoothNoise16(seed, x, RoundFloatToInt((2.0f - 1.5f * t2 * p2) * ay))) / 65535.0f;
        f32 q = std::min(1.0f, na + 0.5f * t2);
        f32 gs = paint_math::Gauss(u - 0.5f) * paint_math::Gauss(v - 0.5f);
        // q is at most 1, so a cell where gs is 0.2 or less falls outside the dab whatever the
        // noise.
        sh = q * cb + gs - 0.2f;
        // Built anew for each cell from the same two state words, so the cells of a dab sample one
        // noise field.
        CNoiseRandom noiseSeed { randomState[0], randomState[1] };
        i64 f1 = FractalValueNoise(&noiseSeed, RoundFloatToInt(1.5f * ax), RoundFloatToInt(4.0f * ay));
        i64 f2 = FractalValueNoise(&noiseSeed, RoundFloatToInt(5.0f * ax), RoundFloatToInt(10.0f * ay));
        i64 half = (32768 - std::llabs(f1 - 32768)) >> 1;
        // Highest where f1 is 32768, at 7680, and cut to 0 toward both extremes, which leaves
        // raised ridges.
        i64 ridge = ((half * half) >> 15) - 512;
        if (ridge < 0)
            ridge = 0;
        f32 h = p2 * f32(ridge) * h4 + 60.0f - f32(f2 / 256);
        // A negative h opens gaps in the dab: -30 takes 0.3 off the coverage. The load thickness
        // set below is then 0.
        if (h < 0.0f)
            pa = std::max(0.0f, pa + h / 100.0f);
        load->thickness = u16(std::clamp(RoundFloatToInt(h), 0, 0xFFFF));
        break;
    }
    default:
        return pa;
    }
    if (sh <= lo)
        return 0.0f;
    // Ramps from nothing at lo to the full coverage at hi.
    return sh < hi ? pa * (sh - lo) / (hi - lo) : pa;
}

void COilPaintNew::PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage)
{
    f32 u = uv->x;
    f32 v = uv->y;
    f32 t2 = std::min(1.0f, 2.0f * dilution);
    f32 e = f32(edgeCoverage);
    CPaintCell load {};
    f32 pa = 0.0f;
    f32 vs = mirrored ? 1.0f - v : v;
    if (dabKind == kDabSingle) {
        i32 x = i32(u32(RoundFloatToInt(u * 500000.0f)) + paintedLength);
        f32 n = f32(SmoothNoise16(randomState, x, RoundFloatToInt(v * 1000000.0f)));
        // Shifts the sampling position by up to about a sixteenth of the head's width, so a lone
        // dab does not show straight bands.
        vs = paint_math::ClampUnit(vs + (n - 32768.0f) / 524287.0f);
    }
    SampleLoad(&load, &pa, u, vs, headWidth);
    f32 h4 = 1.0f - 0.8f * t2;
    pa = ShapeEnds(pa, u, v, headWidth, h4, t2, &load);
    i32 cov = RoundFloatToInt(f32(PixelAlpha(load.colour)) * e * pa) >> 8;

    CPaintCell c = *cell;
    bool wet = !dryDeposit && c.wetness != 0;
    // Smoothstep in 256ths: u 0.25 gives 40 and u 0.5 gives 128, so the grain limits pass gently
    // from the previous head to the current one.
    i32 sm = RoundFloatToInt(256.0f * u * u * (3.0f - 2.0f * u));
    i32 glo = previousHead.grainLow + (((currentHead.grainLow - previousHead.grainLow) * sm) >> 8);
    i32 ghi = previousHead.grainHigh + (((currentHead.grainHigh - previousHead.grainHigh) * sm) >> 8);
    // std::clamp needs its lower bound not to exceed the upper, hence the test.
    if (ghi >= glo)
        grain = std::clamp(grain, glo, ghi);
    i32 t0 = c.thickness;
    // Dry relief lifts the surface by half its thickness; wet relief is left out here and taken
    // off x below.
    i32 surface = grain + (wet ? 0 : t0 / 2);
    i32 lt = RoundFloatToInt(f32(load.thickness) * h4);
    i64 x = std::clamp<i64>(i64(glo) + i64(cov) * lt / 1900 - surface, 0, 65535);
    // On dry paint x is added, on wet paint the thickness moves toward x. With glo 100, cov 255,
    // lt 1900 and grain 150, x is 205: a bare cell rises to 205, and wet paint 305 thick is
    // levelled down to 205.
    if (wet)
        x -= t0;
    c.thickness = u16(t0 + ((x * (cov + 1)) >> 8));
    if (dryDeposit)
        c.wetness = 0;
    else if (lt > 10)
        c.wetness = 65535;
    f32 w4 = f32(lt) / 32.0f;
    // A nearly empty load catches on the high grain. At lt 32 cov is unchanged, so the two cases
    // meet; at lt 0, cov 200 on a surface halfway up gives 78. This comes after the relief, which
    // used the unthinned cov.
    if (lt <= 32) {
        f32 c1 = f32(cov) + f32(256 - cov) * w4;
        i32 depth = ghi <= surface ? surface - glo : ghi - glo;
        // Keeps the divisor of r above 0 on flat grain.
        if (depth <= 1)
            depth = 1;
        f32 r = f32(surface - glo) / f32(depth);
        cov = RoundFloatToInt((c1 * w4 + c1 * r * (1.0f - w4)) * f32(cov)) >> 8;
    }
    // Where no relief is left, thinned paint pulls the cell's alpha toward the load's, downward
    // too: alpha 200 toward 50 with k 120 becomes 130.
    if (c.thickness == 0 && dilution > 0.5f && !dryDeposit) {
        i32 k = RoundFloatToInt(e * pa * (dilution - 0.5f) * (lt <= 32 ? w4 : 1.0f));
        i32 alpha = i32(PixelAlpha(c.colour));
        i32 step = (i32(PixelAlpha(load.colour)) - alpha + 1) * k;
        alpha += step >= 0 ? step / 256 : -((-step + 255) / 256);
        c.colour = PixelWithAlpha(c.colour, u32(std::clamp(alpha, 0, 255)));
    }
    // The value becomes an alpha byte. At 0 the blend is skipped, but the new relief and wetness
    // are still written.
    cov = std::clamp(cov, 0, 255);
    if (cov != 0) {
        CPixel src = PixelWithAlpha(load.colour, u32(cov));
        BlendIntoPaintCellGamma(&c, &src, load.gloss, load.valueLevel, &gGammaTables);
    }
    *cell = c;
}

u32 COilPaintNew::GetProperties(vCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    paint_math::AddProperties(list,
        { { kPropertyPressureResponse, kToolPropertyValue }, { kPropertyDilution, kToolPropertyValue },
            { kPropertyLoadAmount, kToolPropertyValue }, { kPropertyDryDeposit, kToolPropertySwitch },
            { kPropertyReloadOnColour, kToolPropertySwitch }, { kPropertyReset, kToolPropertyReset } });
    return 0;
}

u32 COilPaintNew::SetProperty(u32 id, f32 value)
{
    bool finite = std::isfinite(value);
    if (id == kPropertyLoadAmount && finite)
        loadAmount = paint_math::ClampUnit(value);
    else if (id == kPropertyDilution && finite)
        dilution = paint_math::ClampUnit(value);
    else if (id == kPropertyReloadOnColour && !std::isnan(value))
        SetReloadOnColour(value != 0.0f);
    else if (id == kPropertyDryDeposit && !std::isnan(value))
        dryDeposit = value != 0.0f ? 1 : 0;
    else if (id == kPropertyPressureResponse)
        SetPressureResponse(value);
    // Runs for every id, so a new dilution reaches the tip table before the next dab.
    RebuildTip();
    return 0;
}

f32 COilPaintNew::GetProperty(u32 id) const
{
    switch (id) {
    case kPropertyPressureResponse:
        return pressureResponse;
    case kPropertyDilution:
        return dilution;
    case kPropertyLoadAmount:
        return loadAmount;
    case kPropertyReloadOnColour:
        return reloadOnColour ? 1.0f : 0.0f;
    case kPropertyDryDeposit:
        return dryDeposit ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}
