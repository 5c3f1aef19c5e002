/*
 * Shows a source picture shifted by the fraction of a float position, by redrawing a second image
 * from it. The float setters store x and y, hand the whole pixel to the base layout and rely on
 * the size change they provoke. OnSizeChanged then fits the drawn image to the widget and calls
 * UpdateImage, which takes its fractions from x and y, so these must be stored before the base
 * call.
 */
#include "Vorlik/Widgets/Shapes/CSubPixImWidget.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"

namespace {

constexpr CPixel kClearWhite = 0x00FFFFFF;

// a + (b - a) × w / 256 on all four channels, two at a time.
CPixel MixPair(CPixel a, CPixel b, u32 w)
{
    // Red and blue sit in separate 16-bit lanes, so one multiplication serves both. A weight of 0
    // gives a and 256 gives b: from 100 to 200 with w = 64 a channel becomes 100 + (100 × 64 >> 8)
    // = 125.
    const u32 rb = ((a & 0x00FF00FF) + ((((b & 0x00FF00FF) - (a & 0x00FF00FF)) * w) >> 8)) & 0x00FF00FF;
    // Alpha and green are moved down 8 bits first, so the product with w lands back in their lanes
    // without a shift.
    const u32 ag = ((a & 0xFF00FF00) + ((((b & 0xFF00FF00) >> 8) - ((a & 0xFF00FF00) >> 8)) * w)) & 0xFF00FF00;
    return rb | ag;
}

bool Clear(CPixel p)
{
    return PixelAlpha(p) == 0;
}

// A transparent pixel takes its partner's colour, keeping alpha 0.
void LendColour(CPixel& a, CPixel& b)
{
    if (Clear(a) && !Clear(b))
        a = b & kPixelColourMask;
    else if (Clear(b) && !Clear(a))
        b = a & kPixelColourMask;
}

CPixel SourceAt(const CImage* source, i32 i, i32 j)
{
    if (i < 0 || j < 0 || i >= source->width || j >= source->height)
        return 0;
    return source->PixelRow(j)[i];
}

CPixel ShiftedPixel(const CImage* source, i32 i, i32 j, u32 wx, u32 wy)
{
    CPixel ul = SourceAt(source, i - 1, j - 1);
    CPixel ur = SourceAt(source, i, j - 1);
    CPixel ll = SourceAt(source, i - 1, j);
    CPixel lr = SourceAt(source, i, j);
    if (Clear(ul) && Clear(ur) && Clear(ll) && Clear(lr))
        return 0;
    LendColour(ul, ur);
    LendColour(ll, lr);
    // Lending leaves alpha at 0, so these tests still recognise a wholly clear row. It borrows the
    // other row's colours, so that an edge fades in alpha alone and not towards black.
    if (Clear(ul) && Clear(ur)) {
        ul = ll & kPixelColourMask;
        ur = lr & kPixelColourMask;
    } else if (Clear(ll) && Clear(lr)) {
        ll = ul & kPixelColourMask;
        lr = ur & kPixelColourMask;
    }
    // The weights count towards the right and lower pixels: wx = 192 takes a quarter of column i −
    // 1 and three quarters of column i, a shift right by 0.25.
    return MixPair(MixPair(ul, ur, wx), MixPair(ll, lr, wx), wy);
}

}

CSubPixImWidget::CSubPixImWidget()
{
    type = kSubPixImWidgetType;
}

CSubPixImWidget::~CSubPixImWidget()
{
    DropSource();
}

void CSubPixImWidget::DropSource()
{
    if (source && !source->pooled)
        delete source;
    source = nullptr;
}

i32 CSubPixImWidget::WholePixel(f32 position)
{
    const f32 whole = std::floor(position);
    // NaN does not equal itself and becomes 0. The upper clamp below is the largest float under
    // 2^31, since casting a value outside i32 is undefined.
    if (!(whole == whole))
        return 0;
    return i32(std::clamp(whole, -2147483648.0f, 2147483520.0f));
}

u32 CSubPixImWidget::Fraction(f32 position)
{
    const f32 rest = position - std::floor(position);
    // An infinite position leaves infinity minus infinity, a NaN, which fails this test. For −1.25
    // the floor is −2 and the rest 0.75, so the answer is 192.
    if (!(rest >= 0.0f && rest < 1.0f))
        return 0;
    return u32(rest * 256.0f) & 255;
}

eResult CSubPixImWidget::SetSize(i32 w, i32 h, u32 redraw)
{
    return CImWidget::SetSize(w + 1, h + 1, redraw);
}

eResult CSubPixImWidget::SizeToImage(u32 redraw)
{
    if (!source)
        return eSuccess;
    // The extra pixel is added here and the base called directly; this class's SetSize would add
    // it a second time.
    return CWidget::SetSize(source->width + 1, source->height + 1, redraw);
}

eResult CSubPixImWidget::SetImage(CImage* picture, u32 sizeToImage, u32 redraw)
{
    DropSource();
    if (GetImageFlag() == 0 || !picture) {
        source = picture;
    } else {
        CImage* scaled = new CImage(GetWidth(), GetHeight());
        if (!scaled || !scaled->hasPixels) {
            delete scaled;
            return eOutOfMemory;
        }
        eResult result = ScaleImage(scaled, picture, 1);
        if (result != eSuccess) {
            delete scaled;
            return result;
        }
        // The picture is consumed only once its scaled copy exists. After a failure above it is
        // not deleted and source stays null.
        if (!picture->pooled)
            delete picture;
        source = scaled;
    }
    if (sizeToImage)
        return SizeToImage(redraw);
    if (IsVisible())
        Invalidate(0);
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CSubPixImWidget::OnSizeChanged()
{
    const i32 w = GetWidth();
    const i32 h = GetHeight();
    if (w < 1 || h < 1)
        return eSuccess;
    if (!image) {
        image = new CImage(w, h);
        if (!image)
            return eOutOfMemory;
    } else if (image->width != w || image->height != h) {
        eResult result = image->SetSize(w, h);
        if (result != eSuccess)
            return result;
    }
    if (!image->hasPixels)
        return eOutOfMemory;
    return UpdateImage();
}

eResult CSubPixImWidget::UpdateImage()
{
    if (!source || !source->hasPixels || !image || !image->hasPixels)
        return eSuccess;
    // Keeps one image column and row beyond the counts, so that the inclusive loops below stay
    // inside the image.
    const i32 cols = std::min(image->width - 1, source->width);
    const i32 rows = std::min(image->height - 1, source->height);
    const u32 fx = Fraction(x);
    const u32 fy = Fraction(y);
    if (fx == 0 && fy == 0) {
        for (i32 j = 0; j < rows; ++j)
            std::copy(source->PixelRow(j), source->PixelRow(j) + cols, image->PixelRow(j));
    } else {
        for (i32 j = 0; j <= rows; ++j) {
            CPixel* out = image->PixelRow(j);
            for (i32 i = 0; i <= cols; ++i)
                out[i] = ShiftedPixel(source, i, j, 256 - fx, 256 - fy);
        }
    }
    // The mix never reaches past the source in a direction it does not
    // shift: that column or row is left clear.
    if (fx == 0) {
        for (i32 j = 0; j <= rows; ++j)
            image->PixelRow(j)[cols] = kClearWhite;
    }
    if (fy == 0)
        std::fill(image->PixelRow(rows), image->PixelRow(rows) + cols + 1, kClearWhite);
    return eSuccess;
}

eResult CSubPixImWidget::SetFloatPosition(f32 fx, f32 fy, u32 redraw)
{
    x = fx;
    y = fy;
    // One pixel wider, so that the layout sees a size change and redraws
    // the image even when the whole pixel stays.
    rect.right += 1;
    return CWidget::SetPosition(WholePixel(fx), WholePixel(fy), redraw);
}

eResult CSubPixImWidget::SetFloatX(f32 fx, u32 redraw)
{
    x = fx;
    rect.right += 1;
    return CWidget::SetX(WholePixel(fx), redraw);
}

eResult CSubPixImWidget::SetFloatY(f32 fy, u32 redraw)
{
    y = fy;
    rect.bottom += 1;
    return CWidget::SetY(WholePixel(fy), redraw);
}

eResult CSubPixImWidget::MoveFloatBy(const CFloatPoint& d, u32 redraw)
{
    // Adding to the float position lets small moves accumulate: from 0, four moves by 0.25 shift
    // the rectangle by one pixel.
    x += d.x;
    y += d.y;
    rect.right += 1;
    return CWidget::SetPosition(WholePixel(x), WholePixel(y), redraw);
}

eResult CSubPixImWidget::MoveFloatBy(f32 dx, f32 dy, u32)
{
    return MoveFloatBy(CFloatPoint(dx, dy), 1);
}
