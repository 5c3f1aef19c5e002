/*
 * Averages load cells into one paint cell. Cells are first added as weighted sums, Normalise turns
 * the sums into means, and the means can then be blended with another set or rounded into a paint
 * cell. Both of those steps read the slots as means, so Normalise has to come first.
 */
#include "Document/Cells/CCellSum.h"

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

namespace {
// A load's second word carries the brush's reserve in its high half; only
// the low half is paint that reaches a cell.
u32 PaintAmount(const CLoadCell& cell) { return cell.thickness & 0xFFFF; }
}

void CCellSum::AddWeighted(const CLoadCell& cell, f32 weight)
{
    f32 aw = f32(PixelAlpha(cell.colour)) * weight;
    totalWeight += weight;
    // The weight is already counted, so a transparent cell still thins the mean alpha: cells of
    // alpha 255 and 0, each of weight 1, average to 127.5.
    if (aw == 0.0f)
        return;
    alphaWeight += aw;
    red += f32(PixelRed(cell.colour)) * aw;
    green += f32(PixelGreen(cell.colour)) * aw;
    blue += f32(PixelBlue(cell.colour)) * aw;
    thickness += f32(PaintAmount(cell)) * aw;
    gloss += f32(cell.gloss) * weight;
    valueLevel += f32(cell.valueLevel) * weight;
}

void CCellSum::AddCell(const CLoadCell& cell)
{
    u32 alpha = PixelAlpha(cell.colour);
    totalWeight += 1.0f;
    if (alpha == 0)
        return;
    alphaWeight += f32(alpha);
    red += f32(PixelRed(cell.colour) * alpha);
    green += f32(PixelGreen(cell.colour) * alpha);
    blue += f32(PixelBlue(cell.colour) * alpha);
    // The largest product, 65535 × 255 = 16711425, fits u32 and stays below 2^24, so its
    // conversion to f32 is exact.
    thickness += f32(PaintAmount(cell) * alpha);
    gloss += f32(cell.gloss);
    valueLevel += f32(cell.valueLevel);
}

void CCellSum::Normalise()
{
    // Colour and thickness are divided before alphaWeight itself becomes a mean, since they need
    // its sum. With no alpha gathered the slots stay as they are, which avoids a division by zero.
    if (alphaWeight != 0.0f && totalWeight != 0.0f) {
        red /= alphaWeight;
        green /= alphaWeight;
        blue /= alphaWeight;
        thickness /= alphaWeight;
        alphaWeight /= totalWeight;
        gloss /= totalWeight;
        valueLevel /= totalWeight;
    }
    totalWeight = 0.0f;
}

void CCellSum::ToPaintCell(CPaintCell& out) const
{
    u32 alpha = u32(RoundFloatToInt(alphaWeight));
    out.colour = MakePixel(alpha, u32(RoundFloatToInt(red)), u32(RoundFloatToInt(green)),
        u32(RoundFloatToInt(blue)));
    // An alpha that rounds to 0, such as 0.4, leaves a cell without body.
    out.thickness = (alpha & 0xFF) != 0 ? u16(RoundFloatToInt(thickness)) : u16(0);
    out.gloss = u8(RoundFloatToInt(gloss));
    out.valueLevel = u8(RoundFloatToInt(valueLevel));
}

void CCellSum::Blend(const CCellSum& other, f32 t)
{
    if (alphaWeight == 0.0f) {
        if (other.alphaWeight == 0.0f)
            return;
        // Nothing here to mix with: take the other colour whole and only a
        // share of its amounts.
        alphaWeight = other.alphaWeight * t;
        red = other.red;
        green = other.green;
        blue = other.blue;
        thickness = other.thickness * t;
        gloss = other.gloss * t;
        valueLevel = other.valueLevel * t;
        return;
    }
    if (other.alphaWeight == 0.0f) {
        // The other side has no colour to offer, so the colour here stays and its amounts fade.
        f32 keep = 1.0f - t;
        alphaWeight *= keep;
        thickness *= keep;
        gloss *= keep;
        valueLevel *= keep;
        return;
    }
    // Walks the floats from alphaWeight to valueLevel as one array, so their declaration order
    // matters; totalWeight, the eighth, stays out.
    f32* mine = &alphaWeight;
    const f32* theirs = &other.alphaWeight;
    for (int slot = 0; slot < 7; ++slot)
        mine[slot] = mine[slot] + (theirs[slot] - mine[slot]) * t;
}
