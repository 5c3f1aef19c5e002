/*
 * Draws an image turned, scaled and shifted by walking the destination pixels and sampling the
 * image where each one maps back to. The object forms need SetSourceImage first; it keeps the
 * image and rebuilds the pyramid, from which SampledImage takes a smaller level at scales of 0.5
 * or less. RenderTiled wraps its positions and overwrites the area, while DrawScaled lets them run
 * off the image and composites. DrawRotated takes its image as an argument, uses no pyramid, and
 * overwrites or composites as blend says.
 */
#include "Vorlik/Imaging/Filters/CRotaterer.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/PixelSampling.h"

namespace {

constexpr f32 kFixed = 65536.0f;

i32 R(f32 x)
{
    return RoundFloatToInt(x);
}

bool Finite(f32 x)
{
    return std::isfinite(x);
}

// The bilinear sample of nav at a 16.16 position, as SampleNavBilinear has
// it, with the common case (all four pixels inside) read directly and far
// positions answered without narrowing them to 32 bits.
CPixel SampleAt(const CImNav& nav, i64 u, i64 v)
{
    // The shift floors, so -0.5 lies in column -1 with a fraction of a half. That one column or
    // row outside still goes to SampleNavBilinear; anything further out answers 0.
    i64 ix = u >> 16;
    i64 iy = v >> 16;
    if (ix < -1 || iy < -1 || ix >= nav.width || iy >= nav.height)
        return 0;
    if (ix >= 0 && iy >= 0 && ix + 1 < nav.width && iy + 1 < nav.height) {
        const CPixel* top = nav.Row32(i32(iy)) + ix;
        const CPixel* below = nav.Row32(i32(iy) + 1) + ix;
        return BilinearPixelAlpha(top[0], top[1], below[0], below[1], u32(u >> 8) & 0xFF, u32(v >> 8) & 0xFF);
    }
    CPixel sample;
    SampleNavBilinear(&sample, &nav, i32(u), i32(v));
    return sample;
}

// value mod modulus, in [0, modulus).
i64 Reduce(i64 value, i64 modulus)
{
    i64 r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// The one wrap after each step. Steps are reduced below the modulus first,
// so one wrap keeps every position inside the sampled image even when a
// step is as long as the image or longer (images of one or two pixels).
i64 Wrap(i64 value, i64 modulus)
{
    return value >= modulus ? value - modulus : value;
}

// Moves each colour channel c toward 255 - c by k/256 (floored, so the
// move may be negative); alpha stays.
CPixel Invert(CPixel p, i32 k)
{
    if (k == 0)
        return p;
    // The formula below would take 255 only down to 1 at this k, so full inversion flips the bits.
    if (k == 255)
        return p ^ kPixelColourMask;
    CPixel out = p & kPixelAlphaMask;
    // For k from 1 to 254 each result stays within 0 to 255, which the unmasked shift needs. With
    // c = 200 and k = 128 the move is -144 × 128 >> 8 = -72, giving 128.
    for (u32 channel = 0; channel < 3; ++channel) {
        i32 c = i32(PixelChannel(p, channel));
        out |= u32(c + (((256 - 2 * c) * k) >> 8)) << (channel * 8);
    }
    return out;
}

}

CRotaterer::~CRotaterer()
{
    DropSource();
}

void CRotaterer::DropSource()
{
    if (source && !source->pooled)
        delete source;
    source = nullptr;
}

eResult CRotaterer::SetSourceImage(CImage* image)
{
    // Passing the current image again still rebuilds the pyramid, so it picks up changed pixels.
    // The image is kept even when Build fails.
    if (image != source)
        DropSource();
    source = image;
    return pyramid.Build(image);
}

f32 CRotaterer::Scale(u32 useFactor) const
{
    // The default zoom of 0.5 gives 7.6 × 0.125 + 0.05 = 1.
    f32 s = 7.6f * zoom * zoom * zoom + 0.05f;
    if (useFactor)
        s *= zoomFactor;
    return s;
}

CImage* CRotaterer::SampledImage(f32 s) const
{
    if (s > 0.5f)
        return source;
    return pyramid.GetLevel(s);
}

eResult CRotaterer::Render(CImage* dst, u32 useFactor, const CIntRect* area)
{
    if (!dst)
        return eSuccess;
    return RenderTiled(dst, useFactor, f32(dst->width), f32(dst->height), 0.0f, 0.0f, area);
}

eResult CRotaterer::RenderTiled(CImage* dst, u32 useFactor, f32 areaWidth, f32 areaHeight, f32 originX, f32 originY,
    const CIntRect* area)
{
    if (!dst || !source)
        return dst ? eObjectDamaged : eBadParameter;
    f32 s = Scale(useFactor);
    if (!(s > 0.0f) || !Finite(s) || !Finite(rotation) || !Finite(offsetX) || !Finite(offsetY))
        return eBadParameter;
    CImage* sampled = SampledImage(s);
    if (!sampled)
        return eObjectDamaged;
    CImNav out(dst, area);
    CImNav in(sampled);
    // A side of 0 would become a modulus of 0 in Reduce.
    if (!out.locked || !in.locked || in.width < 1 || in.height < 1)
        return eOutOfMemory;

    f32 inv = 1.0f / s;
    // Negated because the mapping runs from destination to source. At rotation 0.25, sn is -1 and
    // cs 0, so a step right on screen is a step up in the source, whose top then shows on the
    // right.
    f32 angle = -2.0f * f32(M_PI) * rotation;
    f32 sn = std::sin(angle);
    f32 cs = std::cos(angle);
    f32 w = f32(source->width);
    f32 h = f32(source->height);
    f32 diagonal = std::sqrt(w * w + h * h);
    // The shift is turned like the positions and then subtracted, so the pattern moves along the
    // screen's axes. A 300 × 400 source with offsetX 0.1 moves 50 source pixels, or 100 on screen
    // at scale 2.
    f32 shiftX = diagonal * offsetX;
    f32 shiftY = diagonal * offsetY;
    f32 rx = cs * shiftX - sn * shiftY;
    f32 ry = sn * shiftX + cs * shiftY;
    f32 kx = inv;
    f32 ky = inv;
    // Halving rounds up (5 becomes 3), so the level's true size ratio is used and not a power of
    // two; one level width then stands for exactly one source width.
    if (sampled != source) {
        kx = (f32(in.width) / w) * inv;
        ky = (f32(in.height) / h) * inv;
    }
    f32 dx = originX - areaWidth / 2.0f;
    f32 dy = originY - areaHeight / 2.0f;
    f32 u = w / 2.0f - rx + inv * (cs * dx - sn * dy);
    f32 v = h / 2.0f - ry + inv * (sn * dx + cs * dy);
    // kx × s converts source pixels to pixels of the sampled image. fmod turns an infinite
    // position into NaN, which the Finite test below rejects.
    u = std::fmod(u * (kx * s), f32(in.width));
    v = std::fmod(v * (ky * s), f32(in.height));
    if (u < 0.0f)
        u += f32(in.width);
    if (v < 0.0f)
        v += f32(in.height);
    if (!Finite(u) || !Finite(v))
        return eBadParameter;

    const i64 modU = i64(in.width) << 16;
    const i64 modV = i64(in.height) << 16;
    // Adding the width to a tiny negative u can round to the width itself; Reduce takes that back
    // to 0.
    i64 rowU = Reduce(i64(u * kFixed), modU);
    i64 rowV = Reduce(i64(v * kFixed), modV);
    // A negative step becomes its positive equivalent: -0.25 pixel in an image 4 wide is -16384,
    // which becomes 245760, or 3.75 forward.
    const i64 stepUX = Reduce(R(kx * cs * kFixed), modU);
    const i64 stepVX = Reduce(R(ky * sn * kFixed), modV);
    const i64 stepUY = Reduce(R(-sn * kx * kFixed), modU);
    const i64 stepVY = Reduce(R(cs * ky * kFixed), modV);
    const i32 k = R(255.0f * invert);
    const i32 lastX = in.width - 1;
    const i32 lastY = in.height - 1;

    for (i32 y = 0; y < out.height; ++y) {
        CPixel* row = out.Row32(y);
        i64 pu = rowU;
        i64 pv = rowV;
        for (i32 x = 0; x < out.width; ++x) {
            i32 ix = i32(pu >> 16);
            i32 iy = i32(pv >> 16);
            // The last column and row blend with the first, so that neighbouring tiles join
            // smoothly.
            i32 nx = ix < lastX ? ix + 1 : 0;
            const CPixel* top = in.Row32(iy);
            const CPixel* below = in.Row32(iy < lastY ? iy + 1 : 0);
            CPixel p = BilinearPixel(top[ix], top[nx], below[ix], below[nx], u32(pu >> 8) & 0xFF, u32(pv >> 8) & 0xFF);
            row[x] = Invert(p, k);
            pu = Wrap(pu + stepUX, modU);
            pv = Wrap(pv + stepVX, modV);
        }
        rowU = Wrap(rowU + stepUY, modU);
        rowV = Wrap(rowV + stepVY, modV);
    }
    return eSuccess;
}

eResult CRotaterer::DrawScaled(CImage* dst, u32 useFactor, f32 sizeX, f32 sizeY, f32 shiftX, f32 shiftY)
{
    if (!dst || !source)
        return dst ? eObjectDamaged : eBadParameter;
    f32 s = Scale(useFactor);
    if (!(s > 0.0f) || !Finite(s))
        return eBadParameter;
    CImage* sampled = SampledImage(s);
    // Nothing is drawn without a level, yet the answer is success, where RenderTiled gives
    // eObjectDamaged.
    if (!sampled)
        return eSuccess;
    f32 inv = 1.0f / s;
    i32 w = source->width;
    i32 h = source->height;
    f32 cx = sizeX * offsetX - shiftX;
    f32 cy = sizeY * offsetY - shiftY;
    // Half the distance between the outermost pixel centres. A source 101 wide at scale 1, centred
    // on 200, gives hx = 50 and columns 150 to 250.
    f32 hx = f32(w - 1) * 0.5f * s;
    f32 hy = f32(h - 1) * 0.5f * s;
    if (!Finite(cx) || !Finite(cy) || !Finite(hx) || !Finite(hy))
        return eBadParameter;
    // Casting a float outside the range of i32 is undefined, so it is clamped first; the upper
    // bound is the largest f32 below 2^31.
    auto trunc = [](f32 value) { return i32(std::clamp(value, -2147483648.0f, 2147483520.0f)); };
    CIntRect rect(std::max(0, trunc(cx - hx)), std::max(0, trunc(cy - hy)), std::min(dst->width, trunc(cx + hx + 1.0f)),
        std::min(dst->height, trunc(cy + hy + 1.0f)));
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        drawnRect = CIntRect();
        return eSuccess;
    }
    drawnRect = rect;
    CImNav out(dst, &rect);
    CImNav in(sampled);
    if (!out.locked || !in.locked)
        return eOutOfMemory;
    // The ratio is taken between spans, not widths: 101 reduced to 51 at scale 0.5 gives 50 / 100
    // × 2 = 1 level pixel per step.
    f32 kx = inv;
    f32 ky = inv;
    // A side of one pixel has a level of one pixel too; it keeps the
    // source's factor rather than dividing by its zero span.
    if (sampled != source && w > 1)
        kx = (f32(in.width - 1) / f32(w - 1)) * inv;
    if (sampled != source && h > 1)
        ky = (f32(in.height - 1) / f32(h - 1)) * inv;
    f32 u = std::max(-1.0f, f32(in.width) * 0.5f - (cx - f32(out.clip.left)) * kx);
    f32 v = std::max(-1.0f, f32(in.height) * 0.5f - (cy - f32(out.clip.top)) * ky);
    i64 stepU = R(kx * kFixed);
    i64 stepV = R(ky * kFixed);
    i64 rowV = R(v * kFixed);
    i64 startU = R(u * kFixed);
    for (i32 y = 0; y < out.height; ++y, rowV += stepV) {
        CPixel* row = out.Row32(y);
        i64 pu = startU;
        for (i32 x = 0; x < out.width; ++x, pu += stepU) {
            CPixel sample = SampleAt(in, pu, rowV);
            BlendPixelOver(&row[x], &sample);
        }
    }
    return eSuccess;
}

eResult CRotaterer::DrawRotated(CImage* dst, const CImage* src, f32 angle, f32 scale, f32 centreX, f32 centreY,
    CIntRect* touched, u32 blend)
{
    CIntRect box;
    if (touched)
        *touched = box;
    if (!dst || !src)
        return eBadParameter;
    if (!(scale > 0.0f) || !Finite(scale) || !Finite(angle) || !Finite(centreX) || !Finite(centreY))
        return eBadParameter;
    f32 inv = 1.0f / scale;
    f32 sn = std::sin(angle);
    f32 cs = std::cos(angle);
    f32 hw = f32(src->width) * 0.5f * scale;
    f32 hh = f32(src->height) * 0.5f * scale;
    // Two corners give the extent, as the other two mirror them. A quarter turn of 100 × 50 at
    // scale 1 gives ex = 25 and ey = 50.
    f32 ex = std::max(std::fabs(cs * hw - sn * hh), std::fabs(cs * hw + sn * hh));
    f32 ey = std::max(std::fabs(cs * hh - sn * hw), std::fabs(cs * hh + sn * hw));
    f32 cx = centreX * f32(dst->width);
    f32 cy = centreY * f32(dst->height);
    box = CIntRect(R(std::max(0.0f, cx - ex - 2.0f)), R(std::max(0.0f, cy - ey - 2.0f)),
        R(std::min(f32(dst->width), cx + ex + 2.0f)), R(std::min(f32(dst->height), cy + ey + 2.0f)));
    if (touched)
        *touched = box;
    if (box.left >= box.right || box.top >= box.bottom)
        return eSuccess;

    CImNav out(dst, &box);
    CImNav in(const_cast<CImage*>(src));
    if (!out.locked || !in.locked)
        return eOutOfMemory;

    f32 startX = f32(out.clip.left) - cx;
    f32 startY = f32(out.clip.top) - cy;
    // Position i falls exactly on pixel i, so the centre of 100 columns is 49.5. The angle is not
    // negated as in RenderTiled, so a positive one turns the image anticlockwise on screen.
    f32 u = (f32(src->width) * 0.5f - 0.5f) + (cs * startX - sn * startY) * inv;
    f32 v = (f32(src->height) * 0.5f - 0.5f) + (sn * startX + cs * startY) * inv;
    i64 rowU = R(u * kFixed);
    i64 rowV = R(v * kFixed);
    // Positions run on in 64 bits without wrapping: at scale 0.001 a step is 1000 pixels, and 33
    // of them exceed what 16.16 holds in 32 bits.
    const i64 stepUX = R(cs * inv * kFixed);
    const i64 stepVX = R(sn * inv * kFixed);
    const i64 stepUY = R(-sn * inv * kFixed);
    const i64 stepVY = R(cs * inv * kFixed);

    for (i32 y = 0; y < out.height; ++y, rowU += stepUY, rowV += stepVY) {
        CPixel* row = out.Row32(y);
        i64 pu = rowU;
        i64 pv = rowV;
        if (blend) {
            for (i32 x = 0; x < out.width; ++x, pu += stepUX, pv += stepVX) {
                CPixel sample = SampleAt(in, pu, pv);
                if (sample)
                    BlendPixelOver(&row[x], &sample);
            }
        } else {
            // Samples outside src are 0 and are stored too, so the parts of the box around the
            // turned image are cleared.
            for (i32 x = 0; x < out.width; ++x, pu += stepUX, pv += stepVX)
                row[x] = SampleAt(in, pu, pv);
        }
    }
    return eSuccess;
}

eResult CRotaterer::DrawRotatedSmooth(CImage* dst, const CImage* src, f32 angle, f32 scale, f32 centreX, f32 centreY,
    CIntRect* touched)
{
    return DrawRotated(dst, src, angle, scale, centreX, centreY, touched, 1);
}
