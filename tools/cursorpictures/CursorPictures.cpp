// Draws the software cursors of the main window, ids 30 to 41, each a
// 24 × 24 8-bit RGBA PNG without a background chunk: black strokes with a
// white rim so they show on any painting, transparent elsewhere. A cursor
// is a list of strokes (segments, circles and arcs) and filled triangles;
// each pixel takes its coverage from a 4 × 4 grid of samples. The
// compressor settings are fixed, so a system draws the same bytes on every
// build.
//
//   cursor_pictures <folder>     writes cursor30.png … cursor41.png

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/RgbaPng.h"

namespace {

constexpr int kSize = 24;
constexpr int kSub = 4;
constexpr float kCore = 0.75f; // half the black line's width
constexpr float kRim = 1.85f;  // half the white rim's width
constexpr float kPi = 3.14159265f;

struct Point {
    float x, y;
};

struct Segment {
    Point a, b;
};

struct Arc {
    Point centre;
    float radius;
    // In turns, clockwise from the right; a full circle runs 0 to 1.
    float from, to;
};

struct Triangle {
    Point a, b, c;
};

struct Cursor {
    int id;
    std::vector<Segment> segments;
    std::vector<Arc> arcs;
    std::vector<Triangle> fills;
};

float SegmentDistance(const Segment& s, Point p)
{
    float dx = s.b.x - s.a.x;
    float dy = s.b.y - s.a.y;
    float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2 : 0.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    float ex = s.a.x + t * dx - p.x;
    float ey = s.a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

Point ArcPoint(const Arc& arc, float turn)
{
    float angle = turn * 2.0f * kPi;
    return { arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle) };
}

float ArcDistance(const Arc& arc, Point p)
{
    float dx = p.x - arc.centre.x;
    float dy = p.y - arc.centre.y;
    float turn = std::atan2(dy, dx) / (2.0f * kPi);
    if (turn < 0.0f)
        turn += 1.0f;
    if (turn >= arc.from && turn <= arc.to)
        return std::fabs(std::sqrt(dx * dx + dy * dy) - arc.radius);
    Segment start { ArcPoint(arc, arc.from), ArcPoint(arc, arc.from) };
    Segment end { ArcPoint(arc, arc.to), ArcPoint(arc, arc.to) };
    float a = SegmentDistance(start, p);
    float b = SegmentDistance(end, p);
    return a < b ? a : b;
}

float Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool InTriangle(const Triangle& t, Point p)
{
    float d1 = Cross(t.a, t.b, p);
    float d2 = Cross(t.b, t.c, p);
    float d3 = Cross(t.c, t.a, p);
    bool negative = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
    bool positive = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
    return !(negative && positive);
}

// 2 inside the black, 1 on the white rim, 0 outside.
int Sample(const Cursor& cursor, Point p)
{
    float nearest = 1e9f;
    for (const Segment& s : cursor.segments) {
        float d = SegmentDistance(s, p);
        nearest = d < nearest ? d : nearest;
    }
    for (const Arc& a : cursor.arcs) {
        float d = ArcDistance(a, p);
        nearest = d < nearest ? d : nearest;
    }
    for (const Triangle& t : cursor.fills) {
        if (InTriangle(t, p))
            return 2;
        for (const Segment& edge : { Segment { t.a, t.b }, Segment { t.b, t.c }, Segment { t.c, t.a } }) {
            float d = SegmentDistance(edge, p);
            nearest = d < nearest ? d : nearest;
        }
    }
    if (nearest <= kCore)
        return 2;
    return nearest <= kRim ? 1 : 0;
}

std::vector<uint8_t> Render(const Cursor& cursor)
{
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            int black = 0;
            int white = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    Point p { x + (sx + 0.5f) / kSub, y + (sy + 0.5f) / kSub };
                    int s = Sample(cursor, p);
                    black += s == 2;
                    white += s == 1;
                }
            }
            int covered = black + white;
            if (!covered)
                continue;
            uint8_t* px = &pixels[(size_t(y) * kSize + x) * 4];
            // Straight alpha: the colour of the covered part, its share as alpha.
            int grey = 255 * white / covered;
            px[0] = px[1] = px[2] = uint8_t(grey);
            px[3] = uint8_t(255 * covered / (kSub * kSub));
        }
    }
    return pixels;
}

// A small arrow head at `tip` pointing along (dx, dy).
Triangle Head(Point tip, float dx, float dy)
{
    float length = std::sqrt(dx * dx + dy * dy);
    float ux = dx / length;
    float uy = dy / length;
    Point base { tip.x - ux * 4.0f, tip.y - uy * 4.0f };
    return { tip, { base.x - uy * 3.0f, base.y + ux * 3.0f }, { base.x + uy * 3.0f, base.y - ux * 3.0f } };
}

std::vector<Cursor> Cursors()
{
    const Point c { 12.0f, 12.0f };
    std::vector<Cursor> all;
    // 30 arrow, 31 arrow over a tool preview (with a small square).
    Cursor arrow { 30, {}, {}, { { { 2.5f, 2.5f }, { 2.5f, 17.0f }, { 12.5f, 12.5f } } } };
    arrow.segments.push_back({ { 6.0f, 13.0f }, { 10.0f, 20.0f } });
    all.push_back(arrow);
    Cursor preview = arrow;
    preview.id = 31;
    preview.segments.push_back({ { 15.0f, 16.0f }, { 20.0f, 16.0f } });
    preview.segments.push_back({ { 20.0f, 16.0f }, { 20.0f, 21.0f } });
    preview.segments.push_back({ { 20.0f, 21.0f }, { 15.0f, 21.0f } });
    preview.segments.push_back({ { 15.0f, 21.0f }, { 15.0f, 16.0f } });
    all.push_back(preview);
    // 32 text beam.
    all.push_back({ 32,
        { { { 12.0f, 4.0f }, { 12.0f, 20.0f } }, { { 9.0f, 4.0f }, { 15.0f, 4.0f } }, { { 9.0f, 20.0f }, { 15.0f, 20.0f } } },
        {}, {} });
    // 33 busy ring with a hand.
    all.push_back({ 33, { { c, { 12.0f, 7.0f } }, { c, { 16.0f, 12.0f } } }, { { c, 8.0f, 0.0f, 1.0f } }, {} });
    // 34 cross.
    all.push_back({ 34, { { { 12.0f, 2.0f }, { 12.0f, 22.0f } }, { { 2.0f, 12.0f }, { 22.0f, 12.0f } } }, {}, {} });
    // 35 dot in a ring.
    all.push_back({ 35, { { c, c } }, { { c, 5.0f, 0.0f, 1.0f } }, {} });
    // 36 move: four arrows.
    all.push_back({ 36, { { { 12.0f, 3.0f }, { 12.0f, 21.0f } }, { { 3.0f, 12.0f }, { 21.0f, 12.0f } } }, {},
        { Head({ 12.0f, 2.0f }, 0.0f, -1.0f), Head({ 12.0f, 22.0f }, 0.0f, 1.0f), Head({ 2.0f, 12.0f }, -1.0f, 0.0f),
            Head({ 22.0f, 12.0f }, 1.0f, 0.0f) } });
    // 37 rotate: three quarters of a circle with a head.
    all.push_back({ 37, {}, { { c, 7.5f, 0.0f, 0.75f } }, { Head({ 12.0f, 4.5f }, 1.0f, 0.0f) } });
    // 38 zoom: a lens and its handle.
    all.push_back({ 38, { { { 14.5f, 14.5f }, { 21.0f, 21.0f } } }, { { { 9.0f, 9.0f }, 6.0f, 0.0f, 1.0f } }, {} });
    // 39 colour sampler: a dropper.
    all.push_back({ 39, { { { 3.0f, 21.0f }, { 14.0f, 10.0f } }, { { 12.0f, 8.0f }, { 16.0f, 12.0f } } },
        { { { 17.0f, 7.0f }, 3.5f, 0.0f, 1.0f } }, {} });
    // 40 hand: an open palm of four fingers.
    all.push_back({ 40,
        { { { 7.0f, 10.0f }, { 7.0f, 4.0f } }, { { 10.0f, 10.0f }, { 10.0f, 3.0f } }, { { 13.0f, 10.0f }, { 13.0f, 3.0f } },
            { { 16.0f, 10.0f }, { 16.0f, 5.0f } }, { { 7.0f, 10.0f }, { 7.0f, 17.0f } }, { { 16.0f, 10.0f }, { 16.0f, 17.0f } },
            { { 7.0f, 17.0f }, { 11.5f, 21.0f } }, { { 16.0f, 17.0f }, { 11.5f, 21.0f } } },
        {}, {} });
    // 41 cross with an open centre.
    all.push_back({ 41,
        { { { 12.0f, 2.0f }, { 12.0f, 9.0f } }, { { 12.0f, 15.0f }, { 12.0f, 22.0f } }, { { 2.0f, 12.0f }, { 9.0f, 12.0f } },
            { { 15.0f, 12.0f }, { 22.0f, 12.0f } } },
        {}, {} });
    return all;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cursor_pictures <folder>\n");
        return 2;
    }
    for (const Cursor& cursor : Cursors()) {
        std::string path = std::string(argv[1]) + "/cursor" + std::to_string(cursor.id) + ".png";
        if (!WriteRgbaPng(path.c_str(), Render(cursor), kSize, kSize)) {
            std::fprintf(stderr, "cursor_pictures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
