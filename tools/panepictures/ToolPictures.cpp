// The tool picker's icons, the sample stroke's mask, the swatch pane's
// pieces and the tool controls' corners.

#include "panepictures/Pictures.h"

namespace {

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

// 100801 and 100802.
Picture ToolControlsTop() { return ToolPanelCorner(true); }

Picture ToolControlsBottom() { return ToolPanelCorner(false); }
