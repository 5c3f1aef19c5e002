"""The root widget's background, computed from the written rules alone.

Usage: backdrop_model.py TABLE OUT W H LEFT TOP RIGHT BOTTOM BASE OPACITY
                         MODE ANGLE CX CY

TABLE holds the gradient's 4096 entries as little-endian 0xAARRGGBB words.
MODE is "down" (angle 0: one entry a row), "angle" or "radial". The clip's
pixels go to OUT as little-endian words, row by row. Single-precision steps
are taken in NumPy's float32, integer steps in Python's integers wrapped to
32 bits where the rules say so.
"""
import math
import struct
import sys

import numpy as np

F = np.float32
MASK = 0xFFFFFFFF


def r32(v):
    """R(v) in single precision: v + 0.5 (or - 0.5) truncated toward zero."""
    v = F(v)
    return int(F(v + F(0.5))) if v > 0 else int(F(v - F(0.5)))


def r64(v):
    return int(v + 0.5) if v > 0 else int(v - 0.5)


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def entry(table, index):
    return table[min(max(index, 0), 4095)]


def mix(p, t, opacity):
    a = (((t >> 8) * (opacity + 1)) & MASK) >> 24
    if a == 0:
        return p
    if a == 255:
        return (t & 0x00FFFFFF) | 0xFF000000
    x = (a * ((t & 0x00FF00FF) - (p & 0x00FF00FF) + 0x00010001)) & MASK
    rb = ((p & 0x00FF00FF) + (x >> 8)) & 0x00FF00FF
    tg = (t >> 8) & 0xFF
    pg = (p >> 8) & 0xFF
    ga = ((p & 0xFF00FF00) + (tg - pg + 1) * a) & 0xFF00FF00
    return rb | ga


def main():
    args = sys.argv
    table = list(struct.unpack('<4096I', open(args[1], 'rb').read()))
    w, h, left, top, right, bottom = (int(v) for v in args[3:9])
    base = (int(args[9], 0) & 0x00FFFFFF) | 0xFF000000
    opacity = int(args[10])
    mode = args[11]
    angle, cx, cy = F(args[12]), F(args[13]), F(args[14])
    out = bytearray()
    if mode == 'angle':
        theta = F(angle * F(6.2831855))
        s = F(math.sin(float(theta)))
        c = F(math.cos(float(theta)))
        length = F(abs(F(F(h) * c)) + abs(F(F(w) * s)))
        step_x = r32(F(F(F(-s / length) * F(65535.0)) * F(4095.0)))
        step_y = r32(F(F(F(c / length) * F(65535.0)) * F(4095.0)))
        start = -tdiv(step_y * h, 2) - tdiv(step_x * w, 2) + 0x7FF7001
    if mode == 'radial':
        centre_x = r32(F(F(w) * cx))
        centre_y = r32(F(F(h) * cy))
        fx = cx if cx > F(0.5) else F(F(1.0) - cx)
        fy = cy if cy > F(0.5) else F(F(1.0) - cy)
        across = F(F(w) * fx)
        down = F(F(h) * fy)
        scale = float(F(F(4095.0) / np.sqrt(F(F(across * across) + F(down * down)))))
    for y in range(top, bottom):
        if mode == 'angle':
            acc = step_y * y + step_x * left + start
        for x in range(left, right):
            if mode == 'down':
                t = table[min((y * 4096) // h, 4095)]
            elif mode == 'angle':
                t = entry(table, acc >> 16)
                acc += step_x
            else:
                dx, dy = x - centre_x, y - centre_y
                t = entry(table, r64(math.sqrt(dx * dx + dy * dy) * scale))
            out += struct.pack('<I', mix(base, t, opacity))
    open(args[2], 'wb').write(bytes(out))


if __name__ == '__main__':
    main()
