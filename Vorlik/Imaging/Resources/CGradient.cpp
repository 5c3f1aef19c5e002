/*
 * Keeps a list of colour stops, spreads them into a table and answers colours from that table.
 * Whatever changes the stops, the interpolation or the grey flag sets dirty, and the readers
 * rebuild the table when they find it set, so several edits lead to one rebuild. In grey mode an
 * entry holds its alpha in the top byte and a 16-bit value in the low half instead of four
 * channels. SetPoint keeps the stops in ascending location, which BuildTable relies on as it walks
 * them.
 */
#include "Vorlik/Imaging/Resources/CGradient.h"

#include <cmath>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Noise/SmoothNoise.h"

namespace {

constexpr CPixel kOpaqueBlack = 0xFF000000;
constexpr CPixel kOpaqueWhite = 0xFFFFFFFF;
constexpr CPixel kGreyWhite = 0xFF00FFFF;
constexpr i32 kLastEntry = CGradient::kTableEntries - 1;

// The table position of a location: round(location × 4095) in single
// precision, held to the table.
i32 TablePosition(f32 location)
{
    i32 pos = RoundFloatToInt(location * 4095.0f);
    return pos < 0 ? 0 : (pos > kLastEntry ? kLastEntry : pos);
}

// Packs a grey entry: the mean of the channels times 257 spans 16 bits, so 128 becomes 0x8080 and
// 255 becomes 0xFFFF.
CPixel ToGrey(CPixel c)
{
    u32 grey = (PixelRed(c) + PixelGreen(c) + PixelBlue(c)) / 3;
    return (PixelAlpha(c) << 24) | (grey * 257);
}

u32 GreyValue(CPixel c)
{
    return c & 0xFFFF;
}

// p + floor((q - p) × t / 2^bits) for one channel.
i32 Step(i32 p, i32 q, i64 t, i32 bits)
{
    // The product is taken in 64 bits, because a 16-bit difference times a 16-bit weight would not
    // fit an i32.
    return p + i32(((i64(q) - p) * t) >> bits);
}

CPixel MixColour(CPixel p, CPixel q, u32 t)
{
    CPixel out = 0;
    for (u32 c = 0; c < 4; ++c)
        out = PixelWithChannel(out, c, u32(Step(i32(PixelChannel(p, c)), i32(PixelChannel(q, c)), t, 8)));
    return out;
}

CPixel MixGrey(CPixel p, CPixel q, u32 t16)
{
    u32 value = u32(Step(i32(GreyValue(p)), i32(GreyValue(q)), t16, 16));
    u32 alpha = u32(Step(i32(PixelAlpha(p)), i32(PixelAlpha(q)), t16, 16));
    return (alpha << 24) | (value & 0xFFFF);
}

// The cubic through prev and cur whose outer neighbours are prev itself and
// next, at t in 0..1, rounded and held to 0..top.
u32 Cubic(i32 p1, i32 p2, i32 p3, f32 t, i32 top)
{
    // With prev doubled as its own neighbour, the Catmull-Rom curve gives p1 at t = 0 and p2 at t
    // = 1. Between them it may overshoot, hence the clamp.
    i32 p0 = p1;
    f32 a3 = f32(3 * (p1 - p2) - p0 + p3);
    f32 a2 = f32(2 * p0 - 5 * p1 + 4 * p2 - p3);
    f32 a1 = f32(p2 - p0);
    f32 a0 = f32(2 * p1);
    f32 v = (((a3 * t + a2) * t + a1) * t + a0) * 0.5f;
    i32 n = RoundFloatToInt(v);
    return u32(n < 0 ? 0 : (n > top ? top : n));
}

}

f32 ClampGradientLocation(f32 location)
{
    if (!(location > 0.0f))
        return 0.0f;
    return location < 1.0f ? location : 1.0f;
}

CGradient::CGradient(const CPixel& start, const CPixel& end)
{
    type = kResourceType;
    points.growBy = -1;
    if (points.SetSize(2) == eSuccess) {
        points[0] = { start, 0.0f };
        points[1] = { end, 1.0f };
    }
}

CGradient::~CGradient() = default;

void CGradient::SetGreyMode(u32 grey)
{
    greyMode = grey ? 1 : 0;
    dirty = 1;
}

void CGradient::SetInterpolation(i32 mode)
{
    interpolation = mode;
    dirty = 1;
}

// Fills len entries from prev's position up to, but not including, cur's; that entry is left to
// the next segment or to the end of BuildTable.
void CGradient::FillSegment(i32 from, i32 len, CPixel prev, CPixel cur, CPixel next)
{
    for (i32 k = 0; k < len; ++k) {
        CPixel out = 0;
        if (interpolation == eCubic) {
            f32 t = f32(k) / f32(len);
            if (t > 1.0f)
                t = 1.0f;
            if (greyMode) {
                u32 value = Cubic(i32(GreyValue(prev)), i32(GreyValue(cur)), i32(GreyValue(next)), t, 65535);
                u32 alpha = Cubic(i32(PixelAlpha(prev)), i32(PixelAlpha(cur)), i32(PixelAlpha(next)), t, 255);
                out = (alpha << 24) | value;
            } else {
                for (u32 c = 0; c < 4; ++c) {
                    u32 v = Cubic(i32(PixelChannel(prev, c)), i32(PixelChannel(cur, c)), i32(PixelChannel(next, c)), t, 255);
                    out = PixelWithChannel(out, c, v);
                }
            }
        } else if (greyMode) {
            u32 t16 = u32((i64(k) * 65536) / len);
            if (interpolation == eSmoothstep)
                t16 = SmoothStep16(t16);
            out = MixGrey(prev, cur, t16);
        } else {
            u32 t = u32((k * 256) / len);
            if (interpolation == eSmoothstep) {
                // Applies 3t² - 2t³ in integers: t = 64 becomes u = 16448 and ends as 40. At the
                // largest t, 255, the product is 2^32 - 4 and still fits a u32.
                u32 u = t * 257;
                t = (((u * u) >> 16) * (0x30000 - 2 * u)) >> 24;
            }
            out = MixColour(prev, cur, t);
        }
        table[from + k] = out;
    }
}

void CGradient::BuildTable()
{
    dirty = 0;
    bool known = interpolation == eLinear || interpolation == eCubic || interpolation == eSmoothstep;
    i32 prevPos = 0;
    CPixel prev = kOpaqueBlack;
    // The walk starts from opaque black at entry 0, so a first stop further in is reached by a
    // ramp from black. Stops that share an entry get no segment between them; the last of them
    // starts the next one, which makes a hard edge.
    for (i32 i = 0; i < points.count; ++i) {
        i32 pos = TablePosition(points[i].location);
        CPixel cur = points[i].colour;
        CPixel next = i + 1 < points.count ? points[i + 1].colour : cur;
        if (greyMode) {
            cur = ToGrey(cur);
            next = ToGrey(next);
        }
        if (pos > prevPos && known)
            FillSegment(prevPos, pos - prevPos, prev, cur, next);
        prevPos = pos;
        prev = cur;
    }
    CPixel white = greyMode ? kGreyWhite : kOpaqueWhite;
    // A last stop short of the end runs on to white; a stop at the end supplies the final entry,
    // which no segment writes.
    if (prevPos >= kLastEntry) {
        table[kLastEntry] = prev;
    } else if (known) {
        FillSegment(prevPos, kLastEntry - prevPos, prev, white, white);
        table[kLastEntry] = white;
    }
}

CPixel CGradient::GetColourFixed(u32 pos)
{
    if (dirty)
        BuildTable();
    // pos counts 1/256 entries. Held to the last entry its fraction is 0, so table[i + 1] is read
    // only for an i below the last.
    if (pos > u32(kLastEntry) << 8)
        pos = u32(kLastEntry) << 8;
    u32 i = pos >> 8;
    u32 f = pos & 255;
    if (f == 0)
        return table[i];
    CPixel a = table[i];
    CPixel b = table[i + 1];
    if (greyMode) {
        u32 value = u32(Step(i32(GreyValue(a)), i32(GreyValue(b)), f, 8));
        u32 alpha = u32(Step(i32(PixelAlpha(a)), i32(PixelAlpha(b)), f, 8));
        return (alpha << 24) | value;
    }
    return MixColour(a, b, f);
}

CPixel CGradient::GetColour(i32 pos, i32 range)
{
    if (dirty)
        BuildTable();
    if (range <= 0)
        return table[0];
    pos = pos < 0 ? 0 : (pos > range ? range : pos);
    // Short ranges pick an entry without mixing: 100 of 200 gives 2048, and pos = range gives
    // 4096, held to the last. Longer ones scale by 1048320 = 4095 × 256: 1000 of 4000 gives
    // 262080, entry 1023 with fraction 192.
    if (range <= 2047) {
        i32 entry = (pos * 4096) / range;
        return table[entry > kLastEntry ? kLastEntry : entry];
    }
    return GetColourFixed(u32((i64(pos) * 1048320) / range));
}

eResult CGradient::Render(CImage* image, i32 vertical, i32 checker)
{
    CImNav nav(image);
    if (!nav.locked)
        return eOutOfMemory;
    i32 n = vertical ? nav.height : nav.width;
    for (i32 line = 0; line < n; ++line) {
        if (dirty)
            BuildTable();
        CPixel colour = n < 2048 ? table[(line * 4096) / n] : GetColourFixed(u32((i64(line) * 1048320) / n));
        // Grey entries show the high byte of their 16-bit value in all three channels. Alpha is
        // forced to 255, so the checker never shows in grey mode.
        if (greyMode) {
            u32 v = (colour >> 8) & 0xFF;
            colour = 0xFF000000 | (v * 0x010101);
        }
        i32 across = vertical ? nav.width : nav.height;
        for (i32 k = 0; k < across; ++k) {
            i32 x = vertical ? k : line;
            i32 y = vertical ? line : k;
            CPixel out = colour;
            if (checker) {
                CPixel check = (x & 4) == (y & 4) ? 0xFFFFFFFF : 0xFFCCCCCC;
                u32 a = PixelAlpha(colour);
                if (a == 0) {
                    out = check;
                } else if (a != 255) {
                    out = kOpaqueBlack;
                    for (u32 c = 0; c < 3; ++c) {
                        i32 kc = i32(PixelChannel(check, c));
                        i32 qc = i32(PixelChannel(colour, c));
                        out = PixelWithChannel(out, c, u32(kc + (((qc - kc + 1) * i32(a)) >> 8)));
                    }
                } else {
                    out = PixelWithAlpha(colour, 255);
                }
            }
            reinterpret_cast<CPixel*>(nav.Row(y))[x] = out;
        }
    }
    return eSuccess;
}

i32 CGradient::SetPoint(const CPixel& colour, f32 location)
{
    // NaN is refused before the clamp, which would turn it into a stop at 0.
    if (std::isnan(location))
        return -1;
    location = ClampGradientLocation(location);
    dirty = 1;
    if (points.count == 0)
        return -1;
    // Locations 0 and 1 replace the first and last stop wherever those lie; others are inserted in
    // order or replace a stop at the same location. A location below 1 but past the last stop adds
    // nothing and answers -1.
    if (location == 0.0f) {
        points[0] = { colour, location };
        return 0;
    }
    if (location == 1.0f) {
        points[points.count - 1] = { colour, location };
        return points.count - 1;
    }
    if (location <= points[0].location) {
        if (location < points[0].location)
            points.InsertAt(0, { colour, location });
        else
            points[0] = { colour, location };
        return 0;
    }
    for (i32 i = 1; i < points.count; ++i) {
        if (points[i].location == location) {
            points[i] = { colour, location };
            return i;
        }
        if (points[i].location > location) {
            // Out of memory leaves the stops as they were; the index is
            // still the one the stop was meant for.
            points.InsertAt(i, { colour, location });
            return i;
        }
    }
    return -1;
}

i32 CGradient::SetPoint(const CPixel& colour, i32 pos, i32 range)
{
    return SetPoint(colour, f32(pos) / f32(range));
}

CPixel CGradient::CurrentColourAt(f32 location)
{
    if (dirty)
        BuildTable();
    i32 fixed = RoundFloatToInt(ClampGradientLocation(location) * 4095.0f * 256.0f);
    return GetColourFixed(u32(fixed));
}

// Reads the table's colour at the location before the stops change and makes it the new stop's.
i32 CGradient::AddPoint(f32 location)
{
    return SetPoint(CurrentColourAt(location), location);
}

// The caller gives the colour and the gradient the alpha; the overload taking an alpha does the
// reverse.
i32 CGradient::AddPoint(const CPixel& colour, f32 location)
{
    CPixel current = CurrentColourAt(location);
    return SetPoint((colour & kPixelColourMask) | (current & kPixelAlphaMask), location);
}

i32 CGradient::AddPoint(const CPixel& colour, i32 pos, i32 range)
{
    return AddPoint(colour, f32(pos) / f32(range));
}

i32 CGradient::AddPoint(u8 alpha, f32 location)
{
    return SetPoint(PixelWithAlpha(CurrentColourAt(location), alpha), location);
}

void CGradient::RemovePoint(i32 index)
{
    dirty = 1;
    if (index >= 0 && index < points.count)
        points.RemoveAt(index, 1);
}

CGradient& CGradient::operator=(const CGradient& other)
{
    // The table itself is not copied; it is rebuilt from the stops at the next look-up.
    dirty = 1;
    if (&other != this)
        points.Copy(other.points);
    greyMode = other.greyMode;
    interpolation = other.interpolation;
    return *this;
}
