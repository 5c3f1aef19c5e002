// The menu bar's pieces and button glyphs, and the canvas picker's
// pieces.

#include "panepictures/Pictures.h"

namespace {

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

Picture GlyphQuit() { return Glyph({ { 4, 4, 12, 12 }, { 12, 4, 4, 12 } }); }

Picture GlyphWindow() { return Glyph({ { 3.5f, 4, 12.5f, 4 }, { 12.5f, 4, 12.5f, 12 }, { 12.5f, 12, 3.5f, 12 }, { 3.5f, 12, 3.5f, 4 } }); }

Picture GlyphMinimise() { return Glyph({ { 4, 12, 12, 12 } }); }

Picture GlyphZoomOut() { return Glyph({ { 3, 8, 13, 8 } }); }

Picture GlyphZoomIn() { return Glyph({ { 3, 8, 13, 8 }, { 8, 3, 8, 13 } }); }

Picture GlyphUndo() { return Glyph({ { 3, 8, 13, 8 }, { 3, 8, 7, 4 }, { 3, 8, 7, 12 } }); }

Picture GlyphRedo() { return Glyph({ { 3, 8, 13, 8 }, { 13, 8, 9, 4 }, { 13, 8, 9, 12 } }); }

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
