/*
 * Run-codes bytes that come from an 8-bit image or from one channel of a 32-bit image. Both become
 * a ByteRows view that differs only in stride and starting offset, so the same inherited
 * estimating and writing code serves them. The methods that take an image lock it through a local
 * navigator, which lets go when the method returns.
 */
#include "Vorlik/Imaging/Images/CRLE8.h"

#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"

namespace {

CRLE8::ByteRows RowsOf(const CImNavBase& nav, i32 stride, i32 offset)
{
    // An unlocked navigator has null pixels, and the offset must not be added to those; its width
    // and height of 0 leave the view empty.
    return { nav.pixels ? nav.pixels + offset : nullptr, nav.rowBytes, stride, nav.width, nav.height };
}

// The byte of each pixel that channel coding keeps: alpha or green of a
// little-endian 0xAARRGGBB pixel.
i32 ChannelOffset(u32 useAlpha)
{
    // In memory a pixel's bytes run blue, green, red, alpha. With a stride of 4, the alpha of
    // pixel 5 is at byte 5 × 4 + 3 = 23 of its row.
    return useAlpha ? 3 : 1;
}

}

CRLE8::CRLE8() = default;

CRLE8::~CRLE8() = default;

i32 CRLE8::EstimateNav(const CImNav8& nav)
{
    return i32(EstimateRows(RowsOf(nav, 1, 0)));
}

i32 CRLE8::EstimateChannelNav(const CImNav& nav, u32 useAlpha)
{
    const CImNavBase& base = static_cast<const CImNavBase&>(nav);
    return i32(EstimateRows(RowsOf(base, 4, ChannelOffset(useAlpha))));
}

i32 CRLE8::Estimate(const CImage8& image)
{
    CImNav8 nav(const_cast<CImage8*>(&image));
    if (!nav.locked)
        return i32(i64(image.width) * image.height);
    return EstimateNav(nav);
}

eResult CRLE8::EncodeRuns(const CImNav8& nav)
{
    // Here the caller supplies the lock, so lacking one is a bad parameter; Encode, which locks
    // for itself, answers eOutOfMemory instead.
    if (!nav.locked)
        return eBadParameter;
    return WriteRuns(RowsOf(nav, 1, 0));
}

eResult CRLE8::EncodeChannelRuns(const CImNav& nav, u32 useAlpha)
{
    const CImNavBase& base = static_cast<const CImNavBase&>(nav);
    if (!base.locked)
        return eBadParameter;
    return WriteRuns(RowsOf(base, 4, ChannelOffset(useAlpha)));
}

eResult CRLE8::EncodeNav(const CImNav8& nav)
{
    // The lock state goes along with the view, which does not carry it.
    return EncodeRows(RowsOf(nav, 1, 0), nav.locked);
}

eResult CRLE8::EncodeChannelNav(const CImNav& nav, u32 useAlpha)
{
    const CImNavBase& base = static_cast<const CImNavBase&>(nav);
    return EncodeRows(RowsOf(base, 4, ChannelOffset(useAlpha)), base.locked);
}

eResult CRLE8::Encode(const CImage8& image, i64 knownEstimate)
{
    CImNav8 nav(const_cast<CImage8*>(&image));
    if (!nav.locked)
        return eOutOfMemory;
    return EncodeRows(RowsOf(nav, 1, 0), nav.locked, knownEstimate);
}

i32 CRLE8::EstimateChannel(const CImage& image, u32 useAlpha)
{
    // CImNav refuses other depths, so the stride of 4 matches the image's pixels.
    CImNav nav(const_cast<CImage*>(&image));
    // As in Estimate, a failed lock answers one byte per pixel, the plain size of the channel.
    if (!nav.locked)
        return i32(i64(image.width) * image.height);
    return EstimateChannelNav(nav, useAlpha);
}

eResult CRLE8::EncodeChannel(const CImage& image, u32 useAlpha)
{
    CImNav nav(const_cast<CImage*>(&image));
    if (!nav.locked)
        return eOutOfMemory;
    // Unlike Encode, this path takes no known estimate from the caller.
    return EncodeChannelNav(nav, useAlpha);
}
