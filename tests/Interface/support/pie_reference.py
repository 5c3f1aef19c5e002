#!/usr/bin/env python3
"""The dial's disc computed from its formulas alone, for the pie test.

Usage: pie_reference.py <width> <height> <value> <gap> <minimum> <maximum>
                        <ring> <back> <own>
(colours as 0xAARRGGBB; value, gap, minimum and maximum are first rounded
to single precision, as the widget holds them). Prints one line per row,
the row's pixels as eight hexadecimal digits each, separated by spaces.

For each pixel (px, py): dx = w/2 - px, dy = h/2 - py; outside R + 1,
R = min(w, h)/2 - 2, it is 0; the edge weight A is 256 inside R, else
round((d - R) * -255 + 255) + 1; the turn t = atan2(dx, -dy) / 2pi + 0.5
with 2pi the single-precision constant; the softness e = 0.008 / exp(d / R)
(0 at the centre); the arc's end, then the gap's closing and opening sides
blend the colour over [x - e, x + e] with weight k = (x + e - t) * 255 / 2e
rounded half away from zero, mixing a + floor((b - a) * k / 256) per
channel; the alpha is the top byte of (colour >> 8) * A."""
import math
import struct
import sys

TURN = 6.2831854820251465


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def round_half_away(x):
    return math.floor(x + 0.5) if x >= 0 else -math.floor(-x + 0.5)


def lerp(a, b, k):
    out = 0
    for shift in (0, 8, 16, 24):
        ca = (a >> shift) & 0xFF
        cb = (b >> shift) & 0xFF
        out |= ((ca + ((cb - ca) * k) // 256) & 0xFF) << shift
    return out


def weight(at, e, t):
    return int(min(max(round_half_away((at + e - t) * 255.0 / (2.0 * e)), 0), 256))


def pixel(px, py, w, h, r, end, half, gap, ring, back, own):
    dx = w * 0.5 - px
    dy = h * 0.5 - py
    d2 = dx * dx + dy * dy
    if d2 > (r + 1.0) * (r + 1.0):
        return 0
    d = math.sqrt(d2)
    a = 256 if d2 < r * r else int(round_half_away((d - r) * -255.0 + 255.0)) + 1
    t = math.atan2(dx, -dy) / TURN + 0.5
    e = 0.0 if d2 == 0.0 else 0.008 / math.exp(d / r)
    c = ring
    if t > end - e:
        c = own if t >= end + e else lerp(own, c, weight(end, e, t))
    if gap != 0.0:
        closing = 1.0 - half
        if t > closing - e:
            c = back if t >= closing + e else lerp(back, c, weight(closing, e, t))
        if t < half + e:
            c = back if t <= half - e else lerp(c, back, weight(half, e, t))
    alpha = (((c >> 8) * a) >> 24) & 0xFF
    return (c & 0x00FFFFFF) | (alpha << 24)


def main():
    w, h = int(sys.argv[1]), int(sys.argv[2])
    value, gap, low, high = (single(float(v)) for v in sys.argv[3:7])
    ring, back, own = (int(v, 16) for v in sys.argv[7:10])
    r = min(w, h) * 0.5 - 2.0
    half = gap * 0.5
    f = (value - low) / (high - low)
    end = f if gap == 0.0 else half + f * (1.0 - gap)
    for py in range(h):
        print(" ".join("%08X" % pixel(px, py, w, h, r, end, half, gap, ring, back, own) for px in range(w)))


main()
