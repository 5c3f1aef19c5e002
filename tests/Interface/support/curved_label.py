#!/usr/bin/env python3
"""The colour picker's curved label as its bending rule gives it, over the
program's own text image. Usage:
curved_label.py <text.raw> <tw> <th> <mask.raw> <wm> <hm> <outer> <inner>
The text image holds little-endian 32-bit ARGB words, the mask one byte a
pixel, both row by row. The ring's half angle is computed here from the
text width and the outer radius. Prints "<bytes more than 1 away>
<bytes above 0> <first mismatch or ->"."""
import math
import struct
import sys


def main():
    tw, th = int(sys.argv[2]), int(sys.argv[3])
    with open(sys.argv[1], "rb") as f:
        text = struct.unpack("<%dI" % (tw * th), f.read()[: tw * th * 4])
    wm, hm = int(sys.argv[5]), int(sys.argv[6])
    with open(sys.argv[4], "rb") as f:
        mask = f.read()[: wm * hm]
    outer, inner = int(sys.argv[7]), int(sys.argv[8])
    half = 0.375 * tw / outer

    def at(i, j):
        if i < 0 or j < 0 or i >= tw or j >= th:
            return None
        w = text[j * tw + i]
        return ((w >> 16) & 255, (w >> 8) & 255, w & 255)

    def sample(u, v):
        # 16.16 fixed point; pixel i at position i; a missing neighbour
        # takes its partner's colour (across, then up or down).
        x, y = round(u * 65536), round(v * 65536)
        ix, iy = x >> 16, y >> 16
        fx, fy = (x >> 8) & 255, (y >> 8) & 255
        tl, tr, bl, br = at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1)
        if tl is None and tr is None and bl is None and br is None:
            return (0, 0, 0)
        tl = tl or tr
        tr = tr or tl
        bl = bl or br
        br = br or bl
        if tl is None:
            tl, tr = bl, br
        if bl is None:
            bl, br = tl, tr
        # Each mix in whole numbers, floor((a (256 - t) + b t) / 256):
        # across first, then down.
        mix = lambda a, b, t: (a * (256 - t) + b * t) >> 8
        return tuple(mix(mix(tl[c], tr[c], fx), mix(bl[c], br[c], fx), fy) for c in range(3))

    bad, inked, first = 0, 0, None
    for y in range(hm):
        for x in range(wm):
            dx, dy = wm - x + 9, hm - y + 9
            d2 = dx * dx + dy * dy
            want = 0
            if inner * inner <= d2 <= outer * outer:
                v = th - ((math.sqrt(d2) - inner) / (outer - inner)) * th
                a = math.atan2(dy, dx) - math.pi * 0.5 + math.pi * 0.25
                if -half < a < half:
                    u = (a / (2 * half) + 0.5) * tw
                    r, g, b = sample(u, v)
                    want = 255 - (r + g + b) // 3
            got = mask[y * wm + x]
            inked += got > 0
            if abs(got - want) > 1:
                bad += 1
                if first is None:
                    first = "(%d, %d) got %d want %d" % (x, y, got, want)
    print(bad, inked, first or "-")


main()
