/*
 * Shades a rectangle by multiplying the incoming opacity with one weight per column and one per
 * row. Changes of sides, radius or size only set the dirty flag; the next Render rebuilds both
 * weight tables before it uses them, so several changes in a row cost one rebuild. Render then
 * cuts the clip to the tables and to the target image and blends each pixel left. Loading goes
 * through the same setters.
 */
#include "Vorlik/Widgets/Shapes/CShadWidget.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"

namespace {

eResult ParseShadowChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CShadWidget*>(widget)->ParseChunk(tag, block, holder);
}

// A bell curve of sigma 1 with its peak of 1 at 0. At 3.5, where the profiles below end their
// fall-off, it is down to about 0.0022.
f32 Gauss(f32 v)
{
    return std::exp(-(v * v) / 2.0f);
}

struct SideChunk {
    u32 tag;
    u32 side;
    const char* failText;
};

const SideChunk kSideChunks[] = {
    { MakeOSType('s', 'w', 's', 't'), eShadowTop, "ShadWidget swst." },
    { MakeOSType('s', 'w', 's', 'b'), eShadowBottom, "ShadWidget swsb." },
    { MakeOSType('s', 'w', 's', 'l'), eShadowLeft, "ShadWidget swsl." },
    { MakeOSType('s', 'w', 's', 'r'), eShadowRight, "ShadWidget swsr." },
};

// Stretches the curve over all entries. With both sides and a count of 5, the step is 0.875 and
// the arguments run -3.5, -1.75, 0, 1.75, 3.5, giving about 0.002, 0.22, 1, 0.22, 0.002. The last
// branch means near side only, since BuildShadowProfile has already dealt with no side at all.
void SpreadOverWhole(f32* out, i32 count, bool nearSide, bool farSide)
{
    // A single entry has no far edge to fall toward; 3.5 / 0 would make it
    // NaN.
    if (count == 1) {
        out[0] = 1.0f;
        return;
    }
    const f32 step = 3.5f / f32(count - 1);
    for (i32 i = 0; i < count; ++i) {
        if (nearSide && farSide)
            out[i] = Gauss(f32(i) * 2.0f * step - 3.5f);
        else if (farSide)
            out[i] = Gauss(f32(i) * step);
        else
            out[count - 1 - i] = Gauss(f32(i) * step);
    }
}

// Keeps the weights at 1 and bends only the last n entries at a soft end. Radius 2 gives a reach
// of 7 and a step of 0.5, so with 20 entries and the far side set, entry 13 is still 1 and entry
// 19 is Gauss(3), about 0.011.
void FallOffByRadius(f32* out, i32 count, bool nearSide, bool farSide, f32 radius)
{
    const f32 reach = radius * 3.5f;
    // The fixed step, equal to 3.5 / 0.5, avoids a division by zero at radius 0, where n is 0 and
    // the profile stays flat.
    const f32 step = reach <= 0.5f ? 7.0f : 3.5f / reach;
    i32 n = RoundFloatToInt(reach);
    std::fill(out, out + count, 1.0f);
    if (nearSide && farSide) {
        // Half the count, rounded up, keeps the two ends from overwriting each other. For 7
        // entries n is at most 4, and both sides then meet on entry 3 with the same weight of 1.
        n = std::min(n, (count >> 1) + (count & 1));
        for (i32 i = 0; i < n; ++i) {
            out[n - 1 - i] = Gauss(f32(i) * step);
            out[count - n + i] = Gauss(f32(i) * step);
        }
        return;
    }
    n = std::min(n, count);
    for (i32 i = 0; i < n; ++i) {
        if (farSide)
            out[count - n + i] = Gauss(f32(i) * step);
        else
            out[n - 1 - i] = Gauss(f32(i) * step);
    }
}

}

void BuildShadowProfile(f32* out, i32 count, bool nearSide, bool farSide, f32 radius)
{
    if (count < 1)
        return;
    // No soft side on this axis means full strength along it: with the default bottom side alone,
    // all columns weigh 1 and only the rows fade.
    if (!nearSide && !farSide) {
        std::fill(out, out + count, 1.0f);
        return;
    }
    if (radius < 0.0f)
        SpreadOverWhole(out, count, nearSide, farSide);
    else
        FallOffByRadius(out, count, nearSide, farSide, radius);
}

CShadWidget::CShadWidget()
{
    type = kShadWidgetType;
    colour = 0xFF000000;
}

CShadWidget::~CShadWidget() = default;

eResult CShadWidget::SetSides(u32 value, u32 redraw)
{
    sides = value;
    dirty = 1;
    return Invalidate(redraw);
}

eResult CShadWidget::AddSides(u32 value, u32 redraw)
{
    return SetSides(sides | value, redraw);
}

eResult CShadWidget::RemoveSides(u32 value, u32 redraw)
{
    return SetSides(sides & ~value, redraw);
}

eResult CShadWidget::SetRadius(f32 value, u32 redraw)
{
    radius = value;
    dirty = 1;
    return Invalidate(redraw);
}

eResult CShadWidget::OnSizeChanged()
{
    dirty = 1;
    return eSuccess;
}

eResult CShadWidget::BuildProfiles()
{
    const i32 w = GetWidth();
    const i32 h = GetHeight();
    if (w < 1 || h < 1)
        return eSuccess;
    if (!horizontal.SetSize(w, true) || !vertical.SetSize(h, true))
        return eOutOfMemory;
    BuildShadowProfile(horizontal.data, w, (sides & eShadowLeft) != 0, (sides & eShadowRight) != 0, radius);
    BuildShadowProfile(vertical.data, h, (sides & eShadowTop) != 0, (sides & eShadowBottom) != 0, radius);
    // Cleared only after both tables are filled. An empty size or a failed allocation leaves the
    // flag set, so the next Render tries again.
    dirty = 0;
    return eSuccess;
}

eResult CShadWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (incoming == 0)
        return eSuccess;
    if (dirty) {
        eResult result = BuildProfiles();
        if (result != eSuccess)
            return result;
        // BuildProfiles also answers success for an empty size without building anything; the flag
        // still being set is what tells that case apart.
        if (dirty)
            return eSuccess;
    }
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    CIntRect area = clip;
    // Cutting to the table sizes keeps the weight lookups in the loop within bounds.
    if (!area.Intersect(CIntRect(0, 0, horizontal.count, vertical.count)))
        return eSuccess;
    // The clip moves to image coordinates, is cut to the image and moves back. With offsetX 10 and
    // an image 40 wide, a span of 0 to 50 becomes 10 to 60, then 10 to 40, then 0 to 30, which
    // again indexes the tables.
    CIntRect onImage = area + CIntPoint(target->offsetX, target->offsetY);
    if (!onImage.Intersect(CIntRect(0, 0, target->width, target->height)))
        return eSuccess;
    area = onImage - CIntPoint(target->offsetX, target->offsetY);
    CImNav nav(target, &area);
    if (!nav.locked)
        return eOutOfMemory;
    const f32 strength = f32(incoming);
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        const f32 rowWeight = strength * vertical.data[area.top + y];
        for (i32 x = 0; x < nav.width; ++x) {
            // Weights never exceed 1, so an incoming opacity up to 255 fits the mask: 200 with
            // weights 0.5 and 0.5 gives alpha 50.
            u32 alpha = u32(RoundFloatToInt(rowWeight * horizontal.data[area.left + x])) & 0xFF;
            CPixel pixel = PixelWithAlpha(colour, alpha);
            WidgetBlendAlphaHook(row + x, &pixel);
        }
    }
    return eSuccess;
}

eResult CShadWidget::ReadData(vCStream* stream)
{
    CWidgetDataHolder holder;
    return ReadBlock(stream, ParseShadowChunk, &holder);
}

eResult CShadWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder)
{
    if (tag == MakeOSType('s', 'w', 'r', 'd')) {
        f32 value = 0.0f;
        eResult result = block->ReadFloat(value);
        // A radius that is not a number would leave every weight NaN.
        if (result == eSuccess && !std::isfinite(value))
            result = eResReadError;
        if (result != eSuccess) {
            ReportError(eResReadError, "ShadWidget swrd.");
            return result;
        }
        // Negative values pass on purpose, as they select the fall-off over the whole widget.
        return SetRadius(value, 1);
    }
    for (const SideChunk& chunk : kSideChunks) {
        if (chunk.tag != tag)
            continue;
        u32 value = 0;
        eResult result = block->ReadULong(value);
        if (result != eSuccess) {
            ReportError(eResReadError, chunk.failText);
            return result;
        }
        // Exactly 1 adds the side and any other value removes it. Without a chunk for the bottom,
        // a new widget keeps its default bottom side.
        return value == 1 ? AddSides(chunk.side, 0) : RemoveSides(chunk.side, 0);
    }
    return CCoWidget::ParseChunk(tag, block, holder);
}

CShadWidget* CShadWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CShadWidget, id, stream, directory);
}

CShadWidget* CShadWidget::CreateFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CShadWidget, recordName, stream, directory);
}
