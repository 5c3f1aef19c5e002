#pragma once

// What every pane picture is drawn with: the picture and its colours, "over"
// in straight alpha, the 4 × 4 sampled coverage of a shape, and the shapes
// the pictures share. The pictures themselves are declared in Pictures.h.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

constexpr int kSub = 4;

struct Colour {
    float r, g, b, a;
};

struct Picture {
    int width;
    int height;
    std::vector<uint8_t> pixels;

    Picture(int w, int h)
        : width(w)
        , height(h)
        , pixels(size_t(w) * size_t(h) * 4, 0)
    {
    }
};

inline Colour Mix(Colour a, Colour b, float t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t };
}

inline uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Puts colour over what the pixel holds, with coverage as its share
// ("over" in straight alpha).
inline void Over(Picture& p, int x, int y, Colour c, float coverage)
{
    uint8_t* px = &p.pixels[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
    float sa = c.a * coverage;
    float da = px[3] / 255.0f;
    float outA = sa + da * (1.0f - sa);
    if (outA <= 0.0f)
        return;
    auto channel = [&](float s, uint8_t d) { return (s * sa + d / 255.0f * da * (1.0f - sa)) / outA; };
    px[0] = Byte(channel(c.r, px[0]));
    px[1] = Byte(channel(c.g, px[1]));
    px[2] = Byte(channel(c.b, px[2]));
    px[3] = Byte(outA);
}

// The share of pixel (x, y) that lies inside the shape.
inline float Coverage(int x, int y, const std::function<bool(float, float)>& inside)
{
    int hits = 0;
    for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
            if (inside(x + (sx + 0.5f) / kSub, y + (sy + 0.5f) / kSub))
                ++hits;
        }
    }
    return float(hits) / float(kSub * kSub);
}

// Inside the rectangle (left, top)-(right, bottom) with corners rounded by
// radius.
inline bool InRoundRect(float px, float py, float left, float top, float right, float bottom, float radius)
{
    if (px < left || px > right || py < top || py > bottom)
        return false;
    float cx = std::clamp(px, left + radius, right - radius);
    float cy = std::clamp(py, top + radius, bottom - radius);
    float dx = px - cx;
    float dy = py - cy;
    return dx * dx + dy * dy <= radius * radius;
}

// A rounded rectangle filled from `top` to `bottom` colour down its height,
// with a rim of width `rim` in the rim colour.
inline void RoundPanel(Picture& p, float radius, float rim, Colour rimColour, Colour topFill, Colour bottomFill)
{
    const float w = float(p.width);
    const float h = float(p.height);
    for (int y = 0; y < p.height; ++y) {
        Colour fill = Mix(topFill, bottomFill, (y + 0.5f) / h);
        for (int x = 0; x < p.width; ++x) {
            float outer = Coverage(x, y, [&](float fx, float fy) { return InRoundRect(fx, fy, 0, 0, w, h, radius); });
            float inner = Coverage(x, y, [&](float fx, float fy) {
                return InRoundRect(fx, fy, rim, rim, w - rim, h - rim, std::max(radius - rim, 0.0f));
            });
            Over(p, x, y, rimColour, outer);
            Over(p, x, y, fill, inner);
        }
    }
}

// A disc of the picture's size with a rim, lit from the top.
inline void RoundDisc(Picture& p, float rim, Colour rimColour, Colour topFill, Colour bottomFill)
{
    const float c = p.width / 2.0f;
    const float r = c;
    for (int y = 0; y < p.height; ++y) {
        Colour fill = Mix(topFill, bottomFill, (y + 0.5f) / float(p.height));
        for (int x = 0; x < p.width; ++x) {
            auto within = [&](float radius) {
                return [=](float fx, float fy) { return (fx - c) * (fx - c) + (fy - c) * (fy - c) <= radius * radius; };
            };
            Over(p, x, y, rimColour, Coverage(x, y, within(r)));
            Over(p, x, y, fill, Coverage(x, y, within(r - rim)));
        }
    }
}

const Colour kRim { 0.16f, 0.17f, 0.20f, 1.0f };

inline float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    float dx = bx - ax;
    float dy = by - ay;
    float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    float ex = ax + t * dx - px;
    float ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// Inside the ellipse of centre (cx, cy) and radii (rx, ry).
inline bool InEllipse(float px, float py, float cx, float cy, float rx, float ry)
{
    float dx = (px - cx) / rx;
    float dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

inline bool Near(float px, float py, float ax, float ay, float bx, float by, float width)
{
    return SegmentDistance(px, py, ax, ay, bx, by) <= width;
}

inline bool InCircle(float px, float py, float cx, float cy, float r)
{
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
}
