#!/usr/bin/env python3
"""Independent gradient tables. argv is one or more cases separated by "--",
each greyMode, interpolation, then stops as location:colour pairs (location
a float32 written in decimal, colour in hex). Prints the 4096 table entries
of each case, one per line, in hex. Written from the
definitions: each channel (or the 16-bit grey value and the alpha) runs
p + floor((q - p) t / scale) from one stop to the next; single-precision
steps use NumPy float32."""
import sys

import numpy as np

F = np.float32


def rnd(v):
    v = float(v)
    return int(v + 0.5) if v > 0 else int(v - 0.5)


def pos_of(location):
    p = rnd(F(location) * F(4095.0))
    return min(max(p, 0), 4095)


def S16(t):
    return ((((t * t) & 0xFFFFFFFF) >> 16) * (0x30000 - 2 * t) & 0xFFFFFFFF) >> 16


def cubic(p1, p2, p3, t, top):
    p0 = p1
    a3 = F(3 * (p1 - p2) - p0 + p3)
    a2 = F(2 * p0 - 5 * p1 + 4 * p2 - p3)
    a1 = F(p2 - p0)
    a0 = F(2 * p1)
    v = (((a3 * t + a2) * t + a1) * t + a0) * F(0.5)
    return min(max(rnd(v), 0), top)


def channels(c, grey):
    if grey:
        return [c & 0xFFFF, c >> 24]
    return [(c >> s) & 0xFF for s in (0, 8, 16, 24)]


def join(ch, grey):
    if grey:
        return (ch[1] << 24) | ch[0]
    return sum(v << s for v, s in zip(ch, (0, 8, 16, 24)))


def to_grey(c):
    g = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) // 3
    return ((c >> 24) << 24) | (g * 257)


def fill(table, start, length, prev, cur, nxt, grey, mode):
    tops = [65535, 255] if grey else [255] * 4
    for k in range(length):
        P, Q, N = channels(prev, grey), channels(cur, grey), channels(nxt, grey)
        if mode == 1:
            t = min(F(k) / F(length), F(1.0))
            out = [cubic(P[i], Q[i], N[i], t, tops[i]) for i in range(len(P))]
        elif grey:
            t = (k * 65536) // length
            if mode == -1:
                t = S16(t)
            out = [p + (((q - p) * t) >> 16) for p, q in zip(P, Q)]
        else:
            t = (k * 256) // length
            if mode == -1:
                u = t * 257
                t = ((((u * u) & 0xFFFFFFFF) >> 16) * (0x30000 - 2 * u) & 0xFFFFFFFF) >> 24
            out = [p + (((q - p) * t) >> 8) for p, q in zip(P, Q)]
        table[start + k] = join(out, grey)


def table_for(args):
    grey = int(args[0])
    mode = int(args[1])
    stops = []
    for s in args[2:]:
        loc, col = s.split(":")
        stops.append((F(loc), int(col, 16)))
    table = [0] * 4096
    prev_pos, prev = 0, 0xFF000000
    for i, (loc, col) in enumerate(stops):
        pos = pos_of(loc)
        cur = col
        nxt = stops[i + 1][1] if i + 1 < len(stops) else col
        if grey:
            cur, nxt = to_grey(cur), to_grey(nxt)
        if pos > prev_pos:
            fill(table, prev_pos, pos - prev_pos, prev, cur, nxt, grey, mode)
        prev_pos, prev = pos, cur
    white = 0xFF00FFFF if grey else 0xFFFFFFFF
    if prev_pos >= 4095:
        table[4095] = prev
    else:
        fill(table, prev_pos, 4095 - prev_pos, prev, white, white, grey, mode)
        table[4095] = white
    print("\n".join("%08X" % v for v in table))


def main():
    case = []
    for a in sys.argv[1:] + ["--"]:
        if a == "--":
            if case:
                table_for(case)
            case = []
        else:
            case.append(a)


main()
