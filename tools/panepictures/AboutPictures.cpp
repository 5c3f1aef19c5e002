// The pictures of the about pane, the update pane and the clean brush
// pane.

#include "panepictures/Pictures.h"

namespace {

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
