// Draws the pictures of the panes and their controls, each an 8-bit RGBA
// PNG without a background chunk, written with fixed compressor settings so
// every build draws the same bytes. A picture is one function below and one
// row of the table in main; shapes take their edge coverage from a 4 × 4
// grid of samples per pixel, colours are straight (not premultiplied).
//
// Pictures that are stretched by three- or nine-slicing are drawn in
// thirds: the ends (corners) hold everything that must keep its size, and
// every column (row) of the middle third is the same, so it tiles without
// seams.
//
//   pane_pictures <folder>     writes the files the table names

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/RgbaPng.h"

namespace {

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

Colour Mix(Colour a, Colour b, float t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t };
}

uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Puts colour over what the pixel holds, with coverage as its share
// ("over" in straight alpha).
void Over(Picture& p, int x, int y, Colour c, float coverage)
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
float Coverage(int x, int y, const std::function<bool(float, float)>& inside)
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
bool InRoundRect(float px, float py, float left, float top, float right, float bottom, float radius)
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
void RoundPanel(Picture& p, float radius, float rim, Colour rimColour, Colour topFill, Colour bottomFill)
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
void RoundDisc(Picture& p, float rim, Colour rimColour, Colour topFill, Colour bottomFill)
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

// 4121: the free button, 36 × 24 in thirds of 12: a soft grey bar.
Picture FreeButton()
{
    Picture p(36, 24);
    RoundPanel(p, 6.0f, 1.0f, kRim, { 0.86f, 0.87f, 0.89f, 1.0f }, { 0.68f, 0.70f, 0.74f, 1.0f });
    return p;
}

// 4122: the free button under the pointer, lighter and warmer.
Picture FreeButtonLit()
{
    Picture p(36, 24);
    RoundPanel(p, 6.0f, 1.0f, kRim, { 1.00f, 0.97f, 0.86f, 1.0f }, { 0.96f, 0.80f, 0.46f, 1.0f });
    return p;
}

// 4166: the round free button, 24 × 24.
Picture FreeRound()
{
    Picture p(24, 24);
    RoundDisc(p, 1.0f, kRim, { 0.86f, 0.87f, 0.89f, 1.0f }, { 0.68f, 0.70f, 0.74f, 1.0f });
    return p;
}

// 4167: the round free button under the pointer.
Picture FreeRoundLit()
{
    Picture p(24, 24);
    RoundDisc(p, 1.0f, kRim, { 1.00f, 0.97f, 0.86f, 1.0f }, { 0.96f, 0.80f, 0.46f, 1.0f });
    return p;
}

// 4151: the frame of panes and panels, 48 × 48 in thirds of 16: a dark,
// slightly see-through panel with a light rim; its centre third is one
// colour, so it tiles both ways.
Picture PaneFrame()
{
    Picture p(48, 48);
    const Colour fill { 0.15f, 0.16f, 0.19f, 0.94f };
    RoundPanel(p, 10.0f, 1.5f, { 0.62f, 0.64f, 0.70f, 1.0f }, fill, fill);
    return p;
}

// A checkbox's empty box, 16 × 16.
Picture CheckboxEmpty()
{
    Picture p(16, 16);
    RoundPanel(p, 3.0f, 1.0f, kRim, { 0.97f, 0.97f, 0.98f, 1.0f }, { 0.84f, 0.85f, 0.88f, 1.0f });
    return p;
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    float dx = bx - ax;
    float dy = by - ay;
    float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    float ex = ax + t * dx - px;
    float ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// The checked box: the empty box with a tick.
Picture CheckboxTicked()
{
    Picture p = CheckboxEmpty();
    const Colour tick { 0.10f, 0.36f, 0.70f, 1.0f };
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            float on = Coverage(x, y, [](float fx, float fy) {
                return SegmentDistance(fx, fy, 3.5f, 8.5f, 6.5f, 11.5f) <= 1.3f
                    || SegmentDistance(fx, fy, 6.5f, 11.5f, 12.5f, 4.0f) <= 1.3f;
            });
            Over(p, x, y, tick, on);
        }
    }
    return p;
}

// 4132: the text field's background, 36 × 24 in thirds of 12: a white
// well with a dark rim. The field's own white lies over its middle.
Picture TextField()
{
    Picture p(36, 24);
    const Colour white { 1.0f, 1.0f, 1.0f, 1.0f };
    RoundPanel(p, 4.0f, 1.0f, kRim, white, white);
    return p;
}

// 4112: the slider's groove, 36 × 10 in thirds of 12, stretched along the
// track; the thumb (8 high, one pixel down) rides inside it.
Picture SliderTrack()
{
    Picture p(36, 10);
    RoundPanel(p, 5.0f, 1.0f, kRim, { 0.22f, 0.24f, 0.28f, 1.0f }, { 0.40f, 0.42f, 0.46f, 1.0f });
    return p;
}

// The slider's thumb, 20 × 8, and under the pointer.
Picture SliderThumb()
{
    Picture p(20, 8);
    RoundPanel(p, 4.0f, 1.0f, kRim, { 0.94f, 0.95f, 0.96f, 1.0f }, { 0.72f, 0.74f, 0.78f, 1.0f });
    return p;
}

Picture SliderThumbLit()
{
    Picture p(20, 8);
    RoundPanel(p, 4.0f, 1.0f, kRim, { 1.00f, 0.97f, 0.86f, 1.0f }, { 0.96f, 0.80f, 0.46f, 1.0f });
    return p;
}

// 106002: the busy pane's turning picture, 40 × 40: a dark disc ringed by
// twelve dots that brighten round the circle, so its turning shows.
Picture BusySpinner()
{
    Picture p(40, 40);
    const float c = 20.0f;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            Over(p, x, y, { 0.10f, 0.11f, 0.14f, 1.0f },
                Coverage(x, y, [&](float fx, float fy) { return (fx - c) * (fx - c) + (fy - c) * (fy - c) <= 19.5f * 19.5f; }));
        }
    }
    const float pi = 3.14159265f;
    for (int k = 0; k < 12; ++k) {
        float angle = 2.0f * pi * float(k) / 12.0f;
        float dx = c + 13.0f * std::sin(angle);
        float dy = c - 13.0f * std::cos(angle);
        float t = float(k + 1) / 12.0f;
        Colour dot = Mix({ 0.30f, 0.34f, 0.42f, 1.0f }, { 0.55f, 0.80f, 1.00f, 1.0f }, t);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                Over(p, x, y, dot, Coverage(x, y, [&](float fx, float fy) {
                    return (fx - dx) * (fx - dx) + (fy - dy) * (fy - dy) <= 3.2f * 3.2f;
                }));
            }
        }
    }
    return p;
}

// 106511: the progress bar's frame, 48 × 18 in thirds of 16: a dark trough.
Picture ProgressFrame()
{
    Picture p(48, 18);
    RoundPanel(p, 6.0f, 1.0f, { 0.05f, 0.05f, 0.07f, 1.0f }, { 0.07f, 0.08f, 0.10f, 1.0f },
        { 0.12f, 0.13f, 0.16f, 1.0f });
    return p;
}

// 106513: the bar, 48 × 12 in thirds of 16: a bright blue, lit from above.
Picture ProgressBar()
{
    Picture p(48, 12);
    RoundPanel(p, 5.0f, 0.75f, { 0.10f, 0.36f, 0.70f, 1.0f }, { 0.55f, 0.80f, 1.00f, 1.0f },
        { 0.16f, 0.50f, 0.92f, 1.0f });
    return p;
}

// Inside the ellipse of centre (cx, cy) and radii (rx, ry).
bool InEllipse(float px, float py, float cx, float cy, float rx, float ry)
{
    float dx = (px - cx) / rx;
    float dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// 1101: the about pane's picture, 220 × 180: a painter's palette with its
// thumb hole and six blobs of paint.
Picture AboutPalette()
{
    Picture p(220, 180);
    const Colour wood { 0.78f, 0.60f, 0.40f, 1.0f };
    const Colour grain { 0.66f, 0.48f, 0.30f, 1.0f };
    struct Blob {
        float x, y, r;
        Colour colour;
    };
    const Blob blobs[] = {
        { 60, 60, 15, { 0.85f, 0.16f, 0.14f, 1.0f } },
        { 104, 40, 14, { 0.98f, 0.80f, 0.16f, 1.0f } },
        { 150, 48, 15, { 0.18f, 0.55f, 0.25f, 1.0f } },
        { 178, 90, 13, { 0.14f, 0.34f, 0.80f, 1.0f } },
        { 158, 132, 14, { 0.96f, 0.96f, 0.94f, 1.0f } },
        { 44, 112, 12, { 0.40f, 0.22f, 0.56f, 1.0f } },
    };
    for (int y = 0; y < p.height; ++y) {
        Colour fill = Mix(wood, grain, 0.5f + 0.5f * std::sin(y * 0.21f + std::sin(y * 0.05f) * 3.0f) * 0.4f);
        for (int x = 0; x < p.width; ++x) {
            float body = Coverage(x, y, [](float fx, float fy) {
                return InEllipse(fx, fy, 110, 90, 108, 86) && !InEllipse(fx, fy, 86, 128, 17, 13);
            });
            Over(p, x, y, { 0.36f, 0.24f, 0.14f, 1.0f }, body);
            Over(p, x, y, fill, Coverage(x, y, [](float fx, float fy) {
                return InEllipse(fx, fy, 110, 90, 105, 83) && !InEllipse(fx, fy, 86, 128, 20, 16);
            }));
            for (const Blob& blob : blobs) {
                Over(p, x, y, blob.colour, Coverage(x, y, [&](float fx, float fy) {
                    return InEllipse(fx, fy, blob.x, blob.y, blob.r, blob.r * 0.8f);
                }));
            }
        }
    }
    return p;
}

// 1102: the occasional decoration, 64 × 64: a drop of blue paint falling.
Picture AboutDrop()
{
    Picture p(64, 64);
    for (int y = 0; y < p.height; ++y) {
        Colour fill = Mix({ 0.55f, 0.80f, 1.00f, 1.0f }, { 0.12f, 0.40f, 0.86f, 1.0f }, (y + 0.5f) / 64.0f);
        for (int x = 0; x < p.width; ++x) {
            // A disc below and a point above it, where the drop tapers.
            float on = Coverage(x, y, [](float fx, float fy) {
                if (InEllipse(fx, fy, 32, 42, 18, 18))
                    return true;
                if (fy < 6 || fy > 42)
                    return false;
                float half = 18.0f * (fy - 6.0f) / 36.0f;
                return std::fabs(fx - 32.0f) <= half;
            });
            Over(p, x, y, fill, on);
        }
    }
    return p;
}

// 1104: the decoration's companion, 28 × 14: the splash where it lands.
Picture AboutSplash()
{
    Picture p(28, 14);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            float on = Coverage(x, y, [](float fx, float fy) {
                return InEllipse(fx, fy, 14, 9, 13, 4.5f) || InEllipse(fx, fy, 5, 4, 2.5f, 2.5f)
                    || InEllipse(fx, fy, 23, 3.5f, 2.0f, 2.0f) || InEllipse(fx, fy, 14, 7, 4, 6);
            });
            Over(p, x, y, { 0.16f, 0.50f, 0.92f, 1.0f }, on);
        }
    }
    return p;
}

// The update pane's close button, 100 × 24: the free button's bar at the
// size the pane shows it.
Picture UpdateClose()
{
    Picture p(100, 24);
    RoundPanel(p, 6.0f, 1.0f, kRim, { 0.86f, 0.87f, 0.89f, 1.0f }, { 0.68f, 0.70f, 0.74f, 1.0f });
    return p;
}

// The update pane's notice, 20 × 18: a warning triangle with an
// exclamation mark.
Picture UpdateNotice()
{
    Picture p(20, 18);
    const Colour amber { 0.96f, 0.74f, 0.20f, 1.0f };
    const Colour mark { 0.12f, 0.10f, 0.06f, 1.0f };
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            float inside = Coverage(x, y, [](float fx, float fy) {
                // Apex (10, 1), base from (1, 17) to (19, 17).
                return fy <= 17.0f && fy >= 1.0f + 1.8f * std::fabs(fx - 10.0f);
            });
            Over(p, x, y, amber, inside);
            float on = Coverage(x, y, [](float fx, float fy) {
                return SegmentDistance(fx, fy, 10.0f, 6.0f, 10.0f, 11.0f) <= 1.2f
                    || (fx - 10.0f) * (fx - 10.0f) + (fy - 14.0f) * (fy - 14.0f) <= 1.5f;
            });
            Over(p, x, y, mark, on);
        }
    }
    return p;
}

// 5016: the colour picker's quarter disc, 150 × 150, white: only its
// alpha counts, a quarter disc round the bottom-right pixel reaching the
// left and top edges.
Picture ColourDisc()
{
    Picture p(150, 150);
    const float c = 149.5f;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            Over(p, x, y, { 1.0f, 1.0f, 1.0f, 1.0f }, Coverage(x, y, [&](float fx, float fy) {
                return (fx - c) * (fx - c) + (fy - c) * (fy - c) <= c * c;
            }));
        }
    }
    return p;
}

// 5021: the slider bar's shape, 16 × 118, a rounded bar (its colours are
// drawn by the code).
Picture ColourSlider()
{
    Picture p(16, 118);
    const Colour white { 1.0f, 1.0f, 1.0f, 1.0f };
    RoundPanel(p, 5.0f, 0.0f, white, white, white);
    return p;
}

// 5018: the disc's marker, 11 × 11: a light ring with a dark rim round a
// dark dot, seen on any colour.
Picture ColourMarker()
{
    Picture p(11, 11);
    const float c = 5.5f;
    auto within = [&](float radius) {
        return [=](float fx, float fy) { return (fx - c) * (fx - c) + (fy - c) * (fy - c) <= radius * radius; };
    };
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            float outer = Coverage(x, y, within(5.5f));
            float ring = Coverage(x, y, within(4.5f)) - Coverage(x, y, within(2.5f));
            Over(p, x, y, kRim, outer - Coverage(x, y, within(2.5f)));
            Over(p, x, y, { 0.97f, 0.97f, 0.98f, 1.0f }, ring);
            Over(p, x, y, kRim, Coverage(x, y, within(1.5f)));
        }
    }
    return p;
}

// A colour of hue h (turns), full saturation, lightness l.
Colour HueLightness(float h, float l)
{
    auto channel = [&](float offset) {
        float k = std::fmod(h * 12.0f + offset, 12.0f);
        float a = std::min(l, 1.0f - l);
        return l - a * std::max(-1.0f, std::min({ k - 3.0f, 9.0f - k, 1.0f }));
    };
    return { channel(0.0f), channel(8.0f), channel(4.0f), 1.0f };
}

// 100622: the floating colour pane's palette, 200 × 120: the hues across,
// light at the top to dark below, over a grey ramp from black to white
// along the bottom 20 rows; the corners rounded.
Picture FloatingPalette()
{
    Picture p(200, 120);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            Colour c;
            if (y < 100) {
                c = HueLightness((x + 0.5f) / 200.0f, 0.9f - 0.75f * (y + 0.5f) / 100.0f);
            } else {
                float v = (x + 0.5f) / 200.0f;
                c = { v, v, v, 1.0f };
            }
            Over(p, x, y, c, Coverage(x, y, [](float fx, float fy) { return InRoundRect(fx, fy, 0, 0, 200, 120, 6); }));
        }
    }
    return p;
}

// The clean brush's bristles, 36 × 64: a tuft from the tip at the top,
// widening to the ferrule at y 40.
bool InBristles(float fx, float fy)
{
    if (fy < 2.0f || fy > 41.0f)
        return false;
    float t = (fy - 2.0f) / 39.0f;
    float half = 4.0f + 9.0f * std::sqrt(std::min(t * 1.6f, 1.0f));
    return std::fabs(fx - 18.0f) <= half;
}

// 911: the clean brush, 36 × 64: pale bristles with darker streaks (the
// tint multiplies them), a metal ferrule and the start of a wooden handle.
Picture CleanBrushBase()
{
    Picture p(36, 64);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            float streak = 0.88f + 0.10f * std::sin(x * 1.7f + y * 0.15f);
            Over(p, x, y, { streak, streak, streak, 1.0f }, Coverage(x, y, InBristles));
            Colour metal = Mix({ 0.80f, 0.82f, 0.86f, 1.0f }, { 0.45f, 0.47f, 0.52f, 1.0f }, std::fabs(x - 18.0f) / 12.0f);
            Over(p, x, y, metal, Coverage(x, y, [](float fx, float fy) { return InRoundRect(fx, fy, 6, 40, 30, 52, 2); }));
            Over(p, x, y, { 0.62f, 0.36f, 0.18f, 1.0f },
                Coverage(x, y, [](float fx, float fy) { return InRoundRect(fx, fy, 11, 51, 25, 64, 1); }));
        }
    }
    return p;
}

// 912: the clean brush's tint, 36 × 64: the bristles, opaque, in white
// (the code replaces the colour and keeps this alpha).
Picture CleanBrushTint()
{
    Picture p(36, 64);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x)
            Over(p, x, y, { 1.0f, 1.0f, 1.0f, 1.0f }, Coverage(x, y, InBristles));
    }
    return p;
}

// 913: the clean brush pane's own picture, 36 × 64 and clear, so that the
// window shows through round the brush: an image widget left without a
// picture of its size is filled with its colour made opaque.
Picture CleanBrushGround() { return Picture(36, 64); }

// The tool picker's icons, 28 × 28: a lit disc in the tool's colour with a
// mark in the middle that says what the tool does. Every mark keeps to the
// disc's inner part, so the corners stay clear.
using Mark = std::function<bool(float, float)>;

Picture ToolIcon(Colour top, Colour bottom, const Mark& mark)
{
    Picture p(28, 28);
    RoundDisc(p, 1.0f, kRim, top, bottom);
    const Colour ink { 0.10f, 0.10f, 0.12f, 0.92f };
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x)
            Over(p, x, y, ink, Coverage(x, y, mark));
    }
    return p;
}

// The swatch pane's ground: a dark body with a lighter rim along its top,
// left and bottom edges, a clear column at the far left, the right side
// running on beyond the window's edge.
const Colour kSwatchBody { 0.18f, 0.19f, 0.22f, 1.0f };
const Colour kSwatchRim { 0.36f, 0.38f, 0.43f, 1.0f };

void SwatchGround(Picture& p, float top, float bottom)
{
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            Over(p, x, y, kSwatchRim, Coverage(x, y, [&](float fx, float fy) {
                return InRoundRect(fx, fy, 1, top, 80, bottom, 8);
            }));
            Over(p, x, y, kSwatchBody, Coverage(x, y, [&](float fx, float fy) {
                return InRoundRect(fx, fy, 2, top + 1, 80, bottom - 1, 7);
            }));
        }
    }
}

// 100851: the top piece, 40 × 40, its top-left corner rounded; its last row
// and column repeat down and right.
Picture SwatchTop()
{
    Picture p(40, 40);
    SwatchGround(p, 0.0f, 80.0f);
    return p;
}

// 100852: the bottom piece, 40 × 20, its bottom-left corner rounded.
Picture SwatchBottom()
{
    Picture p(40, 20);
    SwatchGround(p, -60.0f, 20.0f);
    return p;
}

// 100860: an empty slot, 20 × 20: a rounded rim, clear inside, where a
// filled slot shows its colour.
Picture SwatchSlot()
{
    Picture p(20, 20);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            float rim = Coverage(x, y, [](float fx, float fy) {
                return InRoundRect(fx, fy, 0, 0, 20, 20, 4) && !InRoundRect(fx, fy, 2, 2, 18, 18, 2);
            });
            Over(p, x, y, { 0.62f, 0.65f, 0.72f, 1.0f }, rim);
        }
    }
    return p;
}
bool Near(float px, float py, float ax, float ay, float bx, float by, float width)
{
    return SegmentDistance(px, py, ax, ay, bx, by) <= width;
}

bool InCircle(float px, float py, float cx, float cy, float r)
{
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
}

// 4900: a broad loaded brush stroke.
Picture ToolOil()
{
    return ToolIcon({ 0.98f, 0.78f, 0.50f, 1.0f }, { 0.86f, 0.52f, 0.24f, 1.0f },
        [](float x, float y) { return Near(x, y, 8.0f, 19.0f, 20.0f, 9.0f, 3.2f); });
}

// 4901: a fine pencil line.
Picture ToolPencil()
{
    return ToolIcon({ 0.90f, 0.90f, 0.92f, 1.0f }, { 0.66f, 0.68f, 0.72f, 1.0f },
        [](float x, float y) { return Near(x, y, 8.0f, 20.0f, 20.0f, 8.0f, 0.9f); });
}

// 4905: the knife's blade, a long triangle.
Picture ToolKnife()
{
    return ToolIcon({ 0.80f, 0.86f, 0.92f, 1.0f }, { 0.50f, 0.58f, 0.70f, 1.0f }, [](float x, float y) {
        return y >= 7.0f && y <= 21.0f && std::fabs(x - 14.0f) <= (y - 7.0f) * 0.25f;
    });
}

// 4908: a tube of paint lying across.
Picture ToolTube()
{
    return ToolIcon({ 0.70f, 0.88f, 0.72f, 1.0f }, { 0.36f, 0.64f, 0.40f, 1.0f }, [](float x, float y) {
        return (x >= 7.0f && x <= 18.0f && y >= 11.0f && y <= 17.0f) || (x > 18.0f && x <= 22.0f && y >= 12.5f && y <= 15.5f);
    });
}

// 4903: a short, thick stick of chalk.
Picture ToolChalk()
{
    return ToolIcon({ 0.96f, 0.94f, 0.86f, 1.0f }, { 0.80f, 0.76f, 0.62f, 1.0f },
        [](float x, float y) { return Near(x, y, 10.0f, 17.0f, 18.0f, 11.0f, 2.6f); });
}

// 4913: scattered sparks of glitter.
Picture ToolGlitter()
{
    return ToolIcon({ 0.96f, 0.84f, 0.98f, 1.0f }, { 0.74f, 0.50f, 0.84f, 1.0f }, [](float x, float y) {
        return InCircle(x, y, 10.0f, 10.0f, 1.6f) || InCircle(x, y, 18.0f, 11.0f, 1.6f) || InCircle(x, y, 12.0f, 18.0f, 1.6f)
            || InCircle(x, y, 19.0f, 18.5f, 1.2f) || InCircle(x, y, 14.5f, 14.0f, 1.2f);
    });
}

// 4914: the airbrush's soft spray, a ring round a dot.
Picture ToolAirbrush()
{
    return ToolIcon({ 0.78f, 0.90f, 0.98f, 1.0f }, { 0.42f, 0.64f, 0.86f, 1.0f }, [](float x, float y) {
        float d = std::sqrt((x - 14.0f) * (x - 14.0f) + (y - 14.0f) * (y - 14.0f));
        return d <= 2.0f || (d >= 5.0f && d <= 6.2f);
    });
}

// 4915: a roller on its handle.
Picture ToolRoller()
{
    return ToolIcon({ 0.98f, 0.92f, 0.64f, 1.0f }, { 0.86f, 0.70f, 0.30f, 1.0f }, [](float x, float y) {
        return (x >= 7.0f && x <= 21.0f && y >= 7.0f && y <= 12.0f) || Near(x, y, 14.0f, 12.0f, 14.0f, 21.0f, 1.2f);
    });
}

// 4909: the sampler's loupe.
Picture ToolSampler()
{
    return ToolIcon({ 0.86f, 0.92f, 0.86f, 1.0f }, { 0.58f, 0.70f, 0.58f, 1.0f }, [](float x, float y) {
        float d = std::sqrt((x - 12.0f) * (x - 12.0f) + (y - 12.0f) * (y - 12.0f));
        return (d >= 3.5f && d <= 5.0f) || Near(x, y, 15.5f, 15.5f, 20.5f, 20.5f, 1.4f);
    });
}

// 4904: a pen's nib.
Picture ToolPen()
{
    return ToolIcon({ 0.76f, 0.80f, 0.98f, 1.0f }, { 0.40f, 0.46f, 0.82f, 1.0f }, [](float x, float y) {
        return y >= 7.0f && y <= 21.0f && std::fabs(x - 14.0f) <= (21.0f - y) * 0.32f;
    });
}

// 4902: a crayon's waxy zigzag.
Picture ToolCrayon()
{
    return ToolIcon({ 0.98f, 0.72f, 0.70f, 1.0f }, { 0.86f, 0.36f, 0.34f, 1.0f }, [](float x, float y) {
        return Near(x, y, 8.0f, 18.0f, 12.0f, 10.0f, 1.5f) || Near(x, y, 12.0f, 10.0f, 16.0f, 18.0f, 1.5f)
            || Near(x, y, 16.0f, 18.0f, 20.0f, 10.0f, 1.5f);
    });
}

// 4906: an eraser's block.
Picture ToolEraser()
{
    return ToolIcon({ 0.98f, 0.86f, 0.88f, 1.0f }, { 0.90f, 0.62f, 0.66f, 1.0f }, [](float x, float y) {
        return x >= 8.0f && x <= 20.0f && y >= 10.0f && y <= 18.0f && !(x >= 9.5f && x <= 13.0f && y >= 11.5f && y <= 16.5f);
    });
}

// 100792: the sample stroke's mask, 84 × 104: a rounded card, opaque inside.
Picture ToolPreviewMask()
{
    Picture p(84, 104);
    RoundPanel(p, 8.0f, 0.0f, kRim, { 1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f });
    return p;
}

// 100793 and 100794: the size buttons, 24 × 18, with an arrow up or down.
Picture SizeButton(bool up)
{
    Picture p(24, 18);
    RoundPanel(p, 5.0f, 1.0f, kRim, { 0.86f, 0.87f, 0.89f, 1.0f }, { 0.68f, 0.70f, 0.74f, 1.0f });
    const Colour ink { 0.14f, 0.15f, 0.18f, 1.0f };
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            Over(p, x, y, ink, Coverage(x, y, [up](float fx, float fy) {
                float t = up ? fy - 5.0f : 13.0f - fy;
                return t >= 0.0f && t <= 8.0f && std::fabs(fx - 12.0f) <= t * 0.75f;
            }));
        }
    }
    return p;
}

// The menu bar's ends and the piece under its handle, 35 rows high (the
// bar's height): a dark panel whose lower edge rounds off at the ends; the
// handle's piece hangs a tab below the bar. The ends' inner halves are
// tiled, so their inner columns are all alike.
const Colour kBarTop { 0.24f, 0.26f, 0.30f, 0.96f };
const Colour kBarBottom { 0.15f, 0.16f, 0.19f, 0.96f };

void BarPanel(Picture& p, float left, float right, float bottom)
{
    for (int y = 0; y < p.height; ++y) {
        Colour fill = Mix(kBarTop, kBarBottom, (y + 0.5f) / float(p.height));
        for (int x = 0; x < p.width; ++x) {
            float inside = Coverage(x, y, [&](float fx, float fy) {
                return InRoundRect(fx, fy, left, -8.0f, right, bottom, 6.0f);
            });
            Over(p, x, y, fill, inside);
        }
    }
}

// 8001: the left end, 16 wide.
Picture MenuBarLeft()
{
    Picture p(16, 35);
    BarPanel(p, 0.0f, 40.0f, 29.0f);
    return p;
}

// 8002: the right end, 16 wide.
Picture MenuBarRight()
{
    Picture p(16, 35);
    BarPanel(p, -24.0f, 16.0f, 29.0f);
    return p;
}

// 8003: the piece under the handle, 40 wide: the bar with a tab below it.
Picture MenuBarHandlePiece()
{
    Picture p(40, 35);
    BarPanel(p, -24.0f, 64.0f, 29.0f);
    BarPanel(p, 6.0f, 34.0f, 35.0f);
    return p;
}

// The bar's button glyphs, 16 × 16: light strokes, each a list of
// segments.
struct Segment {
    float ax, ay, bx, by;
};

Picture Glyph(std::initializer_list<Segment> segments)
{
    Picture p(16, 16);
    const Colour ink { 0.90f, 0.92f, 0.95f, 1.0f };
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            float on = Coverage(x, y, [&](float fx, float fy) {
                for (const Segment& s : segments) {
                    if (SegmentDistance(fx, fy, s.ax, s.ay, s.bx, s.by) <= 0.9f)
                        return true;
                }
                return false;
            });
            Over(p, x, y, ink, on);
        }
    }
    return p;
}

// The tool controls' corner pieces, 40 × 20: the pane's dark panel with a
// light rim along its top (bottom) edge and round its top-right
// (bottom-right) corner. Left of the corner every column is the same, so
// the pane repeats the left-most one leftwards; the bottom piece's top row
// is plain panel and rim, so it stretches downwards.
const Colour kToolPanelFill { 0.15f, 0.16f, 0.19f, 0.94f };
const Colour kToolPanelRim { 0.62f, 0.64f, 0.70f, 1.0f };
constexpr float kToolPanelRadius = 8.0f;
constexpr float kToolPanelRimWidth = 1.5f;

Picture ToolPanelCorner(bool top)
{
    Picture p(40, 20);
    const float w = float(p.width);
    const float h = float(p.height);
    // The panel runs on past the piece's left edge and its open side.
    const float panelTop = top ? 0.0f : -40.0f;
    const float panelBottom = top ? h + 40.0f : h;
    const float rim = kToolPanelRimWidth;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            float outer = Coverage(x, y, [&](float fx, float fy) {
                return InRoundRect(fx, fy, -40.0f, panelTop, w, panelBottom, kToolPanelRadius);
            });
            float inner = Coverage(x, y, [&](float fx, float fy) {
                return InRoundRect(fx, fy, -40.0f, top ? rim : panelTop, w - rim, top ? panelBottom : h - rim,
                    kToolPanelRadius - rim);
            });
            Over(p, x, y, kToolPanelRim, outer);
            Over(p, x, y, kToolPanelFill, inner);
        }
    }
    return p;
}

Picture SizeUp() { return SizeButton(true); }

Picture SizeDown() { return SizeButton(false); }

// 5023: the slider's marker, 16 × 6: a light bar with a dark rim.
Picture ColourSliderMarker()
{
    Picture p(16, 6);
    RoundPanel(p, 3.0f, 1.0f, kRim, { 0.97f, 0.97f, 0.98f, 1.0f }, { 0.84f, 0.85f, 0.88f, 1.0f });
    return p;
}

// 100801 and 100802.
Picture ToolControlsTop() { return ToolPanelCorner(true); }
Picture ToolControlsBottom() { return ToolPanelCorner(false); }
Picture GlyphQuit() { return Glyph({ { 4, 4, 12, 12 }, { 12, 4, 4, 12 } }); }
Picture GlyphWindow() { return Glyph({ { 3.5f, 4, 12.5f, 4 }, { 12.5f, 4, 12.5f, 12 }, { 12.5f, 12, 3.5f, 12 }, { 3.5f, 12, 3.5f, 4 } }); }
Picture GlyphMinimise() { return Glyph({ { 4, 12, 12, 12 } }); }
Picture GlyphZoomOut() { return Glyph({ { 3, 8, 13, 8 } }); }
Picture GlyphZoomIn() { return Glyph({ { 3, 8, 13, 8 }, { 8, 3, 8, 13 } }); }
Picture GlyphUndo() { return Glyph({ { 3, 8, 13, 8 }, { 3, 8, 7, 4 }, { 3, 8, 7, 12 } }); }
Picture GlyphRedo() { return Glyph({ { 3, 8, 13, 8 }, { 13, 8, 9, 4 }, { 13, 8, 9, 12 } }); }

// The canvas picker's pieces, each drawn in three slices to its width: the
// frame (a third of the width is each end), the handle's grip and the
// strip under the frame. The frame is opaque where it takes the pointer
// (its widget hits at alpha 250 and above); its top runs on above the
// window's edge, its bottom corners round off.
const Colour kPickerTop { 0.24f, 0.26f, 0.30f, 1.0f };
const Colour kPickerBottom { 0.15f, 0.16f, 0.19f, 1.0f };
const Colour kPickerRim { 0.36f, 0.38f, 0.43f, 1.0f };

void PickerPanel(Picture& p, float top, float radius, Colour upper, Colour lower)
{
    const float w = float(p.width);
    const float h = float(p.height);
    for (int y = 0; y < p.height; ++y) {
        Colour fill = Mix(upper, lower, (y + 0.5f) / h);
        for (int x = 0; x < p.width; ++x) {
            Over(p, x, y, kPickerRim, Coverage(x, y, [&](float fx, float fy) {
                return InRoundRect(fx, fy, 0, top, w, h, radius);
            }));
            Over(p, x, y, fill, Coverage(x, y, [&](float fx, float fy) {
                return InRoundRect(fx, fy, 1, top + 1, w - 1, h - 1, std::max(radius - 1.0f, 0.0f));
            }));
        }
    }
}

// 7002: 60 × 95.
Picture CanvasPickerFrame()
{
    Picture p(60, 95);
    PickerPanel(p, -12.0f, 10.0f, kPickerTop, kPickerBottom);
    return p;
}

// 7011: 30 × 8, a light grip.
Picture CanvasPickerHandle()
{
    Picture p(30, 8);
    PickerPanel(p, 0.0f, 4.0f, { 0.62f, 0.65f, 0.72f, 1.0f }, { 0.48f, 0.51f, 0.58f, 1.0f });
    return p;
}

// 7021: 30 × 12, a narrower shelf hanging under the frame.
Picture CanvasPickerStrip()
{
    Picture p(30, 12);
    PickerPanel(p, -6.0f, 5.0f, kPickerBottom, { 0.12f, 0.13f, 0.15f, 1.0f });
    return p;
}

struct Entry {
    const char* file;
    Picture (*draw)();
};

const Entry kPictures[] = {
    { "freebutton.png", FreeButton },
    { "freebutton_lit.png", FreeButtonLit },
    { "freeround.png", FreeRound },
    { "freeround_lit.png", FreeRoundLit },
    { "paneframe.png", PaneFrame },
    { "checkbox_empty.png", CheckboxEmpty },
    { "checkbox_ticked.png", CheckboxTicked },
    { "textfield.png", TextField },
    { "slidertrack.png", SliderTrack },
    { "sliderthumb.png", SliderThumb },
    { "sliderthumb_lit.png", SliderThumbLit },
    { "busy_spinner.png", BusySpinner },
    { "progress_frame.png", ProgressFrame },
    { "progress_bar.png", ProgressBar },
    { "about_palette.png", AboutPalette },
    { "about_drop.png", AboutDrop },
    { "about_splash.png", AboutSplash },
    { "updateclose.png", UpdateClose },
    { "updatenotice.png", UpdateNotice },
    { "colour_disc.png", ColourDisc },
    { "colour_slider.png", ColourSlider },
    { "colour_marker.png", ColourMarker },
    { "colour_slider_marker.png", ColourSliderMarker },
    { "menubar_left.png", MenuBarLeft },
    { "menubar_right.png", MenuBarRight },
    { "menubar_handle.png", MenuBarHandlePiece },
    { "menubar_quit.png", GlyphQuit },
    { "menubar_window.png", GlyphWindow },
    { "menubar_minimise.png", GlyphMinimise },
    { "menubar_zoomout.png", GlyphZoomOut },
    { "menubar_zoomin.png", GlyphZoomIn },
    { "menubar_undo.png", GlyphUndo },
    { "menubar_redo.png", GlyphRedo },
    { "floating_palette.png", FloatingPalette },
    { "cleanbrush_base.png", CleanBrushBase },
    { "cleanbrush_tint.png", CleanBrushTint },
    { "cleanbrush_ground.png", CleanBrushGround },
    { "swatch_top.png", SwatchTop },
    { "swatch_bottom.png", SwatchBottom },
    { "swatch_slot.png", SwatchSlot },
    { "tool_oil.png", ToolOil },
    { "tool_pencil.png", ToolPencil },
    { "tool_knife.png", ToolKnife },
    { "tool_tube.png", ToolTube },
    { "tool_chalk.png", ToolChalk },
    { "tool_glitter.png", ToolGlitter },
    { "tool_airbrush.png", ToolAirbrush },
    { "tool_roller.png", ToolRoller },
    { "tool_sampler.png", ToolSampler },
    { "tool_pen.png", ToolPen },
    { "tool_crayon.png", ToolCrayon },
    { "tool_eraser.png", ToolEraser },
    { "tool_preview.png", ToolPreviewMask },
    { "size_up.png", SizeUp },
    { "size_down.png", SizeDown },
    { "toolcontrols_top.png", ToolControlsTop },
    { "toolcontrols_bottom.png", ToolControlsBottom },
    { "canvaspicker_frame.png", CanvasPickerFrame },
    { "canvaspicker_handle.png", CanvasPickerHandle },
    { "canvaspicker_strip.png", CanvasPickerStrip },
};

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pane_pictures <folder>\n");
        return 2;
    }
    for (const Entry& entry : kPictures) {
        Picture picture = entry.draw();
        std::string path = std::string(argv[1]) + "/" + entry.file;
        if (!WriteRgbaPng(path.c_str(), picture.pixels, picture.width, picture.height)) {
            std::fprintf(stderr, "pane_pictures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
