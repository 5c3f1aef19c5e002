#!/usr/bin/env python3
"""The lit colour of pixels under the two standard lights, modelled in
NumPy single precision from the lighting formulas.

  light_oracle.py IN OUT
IN holds lines "dx dy colour gloss" (colour as 0xAARRGGBB in decimal); OUT
receives one decimal pixel per line. A line "weights" instead writes the
two diffuse weights of a flat surface.
"""
import sys

import numpy as np

F = np.float32


def normalise(v):
    x, y, z = (F(c) for c in v)
    length = F(np.sqrt(F(F(x * x) + F(y * y)) + F(z * z)))
    if length > F(0):
        s = F(F(1) / length)
        return [F(x * s), F(y * s), F(z * s)]
    return [x, y, z]


def light(alpha, direction, shininess, level):
    d = normalise(direction)
    h = normalise([d[0], d[1], F(d[2] + F(1))])
    return {'alpha': F(alpha), 'd': d, 'h': h, 'n': F(shininess), 'level': level, 'scale': F(F(level) / F(4))}


LIGHTS = [light(255, (-50, 50, 65), 208, 144), light(0xB0, (40, 0, 20), 255, 88)]


def dot(a, n):
    return F(F(F(a[0] * n[0]) - F(a[1] * n[1])) - F(a[2] * n[2]))


def round_away(v):
    return int(v - 0.5) if v < 0 else int(v + 0.5)


def normal(dx, dy):
    if dx == 0 and dy == 0:
        return [F(0), F(0), F(-1)]
    length = np.sqrt(float(dx) * dx + float(dy) * dy + 12696782400.0)
    return [F(dx / length), F(dy / length), F(-112680.0 / length)]


def diffuse_weight(l, n):
    d = dot(l['d'], n)
    return round_away(float(F(l['alpha'] * (d if d > F(0) else F(0)))) * 256.0)


def shade(n, colour, gloss):
    alpha = colour >> 24
    if alpha == 0:
        return 0
    ch = [(colour >> 16) & 255, (colour >> 8) & 255, colour & 255]
    sums = [0, 0, 0]
    for l in LIGHTS:
        if gloss != 0 and l['level'] != 0:
            d = dot(l['h'], n)
            spec = F(0) if d <= F(0) else F(F(d / F(F(l['n'] - F(d * l['n'])) + d)) * l['scale'])
            s = round_away(float(spec) * float(gloss + 1))
            if s > 0:
                sums = [sums[i] + (ch[i] + 768) * s for i in range(3)]
        w = diffuse_weight(l, n)
        if w != 0:
            sums = [sums[i] + ch[i] * w for i in range(3)]
    return (alpha << 24) | spill(*sums)


def spill(r, g, b):
    full = 0xFFFFFF
    if r > full:
        half = (r - full) >> 1
        g += half
        b += half
        r = full
    if g > full:
        half = (g - full) >> 1
        r += half
        if r > full:
            half += r - full
            r = full
        b += half
        g = full
    if b <= full:
        return ((r >> 16) << 16) | ((g >> 16) << 8) | (b >> 16)
    e = (b - full) >> 1
    r += e
    if r > full:
        e += r - full
        r = full
    g += e
    if g <= full:
        rb, gb = r >> 16, g >> 16
    else:
        joined = g + r - full
        rb = 0xFF if joined > 0xFFFFFE else joined >> 16
        gb = 0xFF
    return (rb << 16) | (gb << 8) | 0xFF


def main():
    out = []
    with open(sys.argv[1]) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == 'weights':
                flat = normal(0, 0)
                out.append(' '.join(str(diffuse_weight(l, flat)) for l in LIGHTS))
                continue
            dx, dy, colour, gloss = (int(w) for w in words)
            out.append(str(shade(normal(dx, dy), colour, gloss)))
    with open(sys.argv[2], 'w') as f:
        f.write('\n'.join(out) + '\n')


main()
