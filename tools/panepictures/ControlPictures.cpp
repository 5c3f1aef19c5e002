// The pictures of the toolkit's own controls: the free buttons, the pane
// frame, check boxes, the text field, sliders, the busy and progress
// pictures, the size buttons and the colour picker's pieces.

#include "panepictures/Pictures.h"

namespace {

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

}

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

Picture SizeUp() { return SizeButton(true); }

Picture SizeDown() { return SizeButton(false); }

// 5023: the slider's marker, 16 × 6: a light bar with a dark rim.
Picture ColourSliderMarker()
{
    Picture p(16, 6);
    RoundPanel(p, 3.0f, 1.0f, kRim, { 0.97f, 0.97f, 0.98f, 1.0f }, { 0.84f, 0.85f, 0.88f, 1.0f });
    return p;
}
