#!/usr/bin/env python3
"""Independent reference values for the noise kinds and value noise.

Written from the arithmetic definitions alone: Python integers masked to 32
bits after every operation, NumPy float32 for the single-precision steps.
Prints one line per case: name seed x y value (x and y as float32 hex bits).
"""
import math
import struct
import sys

import numpy as np

M = 0xFFFFFFFF
G = 0x9E3779B9
F = np.float32


def fold(h):
    return (h ^ (h >> 16)) & 0xFFFF


def col(seed, n):
    n &= M
    return ((((214013 * n + seed) & M) * 0xD5B132B9 + 0x41C618B1) & M) * ((n + G) & M) & M


def H(seed, n, m):
    a = col(seed, n)
    m &= M
    return ((a * ((214013 * m + G) & M) & M) * ((m + G) & M) & M) ^ a


def S(t):
    t &= 0xFFFF
    return ((((t * t) & M) >> 16) * ((0x30000 - 2 * t) & M) & M) >> 16


def lerp(a, b, s):
    return (a + (((s * ((b - a) & M)) & M) >> 16)) & 0xFFFF


def sar(v, n):
    # arithmetic shift of a signed 32-bit value
    v &= M
    if v & 0x80000000:
        v -= 1 << 32
    return v >> n


def smooth(seed, x, y):
    X, Y = sar(x, 16), sar(y, 16)
    fx, fy = x & 0xFFFF, y & 0xFFFF
    v = lambda n, m: fold(H(seed, n, m))
    sy = S(fy)
    c0 = lerp(v(X, Y), v(X, Y + 1), sy)
    c1 = lerp(v(X + 1, Y), v(X + 1, Y + 1), sy)
    return lerp(c0, c1, S(fx))


def octsum(seed, x, y):
    return sum(smooth(seed, sar(x, s), sar(y, s)) << s for s in range(4, -1, -1))


def fractal(seed, x, y):
    return (octsum(seed, x, y) * 17) >> 9


CURVE = [255, 180, 165, 170, 128, 120, 128, 160, 255, 115, 118, 0, 70, 160, 180, 245, 255]


def curve(seed, x, y):
    s_ = octsum(seed, x, y)
    k = s_ >> 17
    s = S((s_ >> 1) & 0xFFFF)
    return ((65536 - s) * CURVE[k] + s * CURVE[k + 1]) >> 8


def nearest(v):
    v = float(v)
    return int(v + 0.5) if v > 0 else int(v - 0.5)


def cell(v):
    t = int(float(v))
    return t - 1 if float(v) < 0 else t


def s32(v):
    v &= M
    return v - (1 << 32) if v & 0x80000000 else v


# The gradient vectors of the gradient noise.
def gradient_table():
    z, w = 10000, 0
    table = []
    for _ in range(4096):
        z = (36969 * (z & 0xFFFF) + (z >> 16) + 214013) & M
        w = (18000 * (w & 0xFFFF) + (w >> 16) + G) & M
        r = (z ^ w) & 0xFFFF
        ang = F(F(r) / F(65535.0)) * F(6.2831855)
        table.append((nearest(math.sin(float(ang)) * 32767.0), nearest(math.cos(float(ang)) * 32767.0)))
    return table


GT = gradient_table()


def perlin(seed, x, y):
    X = nearest(F(204.0) * F(x))
    Y = nearest(F(204.0) * F(y))
    i, j = X >> 15, Y >> 15
    fx, fy = X & 0x7FFF, Y & 0x7FFF

    def dot(ci, cj, dx, dy):
        gx, gy = GT[fold(H(seed, ci, cj)) & 0xFFF]
        return (dx * gx + dy * gy) >> 15

    d00 = dot(i, j, fx, fy)
    d01 = dot(i, j + 1, fx, fy - 32767)
    d10 = dot(i + 1, j, fx - 32767, fy)
    d11 = dot(i + 1, j + 1, fx - 32767, fy - 32767)
    sx, sy = S(2 * fx), S(2 * fy)
    e0 = (d00 + ((sx * ((d10 - d00) & M) & M) >> 16) + 32767) & 0xFFFF
    e1 = (d01 + ((sx * ((d11 - d01) & M) & M) >> 16) + 32767) & 0xFFFF
    return lerp(e0, e1, sy)


def grid(x, y, k):
    fx, fy = F(k) * F(x), F(k) * F(y)
    i, j = cell(fx), cell(fy)
    px = nearest((fx - F(i) - F(1.0)) * F(8192.0))
    py = nearest((fy - F(j) - F(1.0)) * F(8192.0))
    return i, j, px, py


RING = [(0, 0), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1)]


def features(seed, x, y, k):
    i, j, px, py = grid(x, y, k)
    out = []
    for a, b in RING:
        hx, hy = i + 33 + a, j + 77 + b
        jx = fold(H(seed, hx, hy)) >> 3
        jy = fold(H(seed, hy, hx)) >> 3
        X = jx + px - 8192 * a
        Y = jy + py - 8192 * b
        out.append((X * X + Y * Y, hx, hy))
    return out


def kind(name, seed, x, y):
    if name == "Checkers":
        return 65535 if (cell(F(x) / F(200.0)) ^ cell(F(y) / F(200.0))) & 1 else 0
    if name == "SimpleNoise":
        return smooth(seed, nearest(F(1024.0) * F(x)), nearest(F(1024.0) * F(y)))
    if name == "CloudNoise":
        return fractal(seed, nearest(F(5024.0) * F(x)), nearest(F(5024.0) * F(y))) & 0xFFFF
    if name == "Turbulence":
        d = (2 * fractal(seed, nearest(F(5024.0) * F(x)), nearest(F(5024.0) * F(y))) - 65536) & M
        return (d if d <= 65536 else (~d & M)) & 0xFFFF
    if name == "MarbleNoise":
        return curve(seed, nearest(F(5024.0) * F(x)), nearest(F(5024.0) * F(y)))
    if name == "PerlinNoise":
        return perlin(seed, x, y)
    if name == "PerlinClouds":
        t = sum(w * perlin(seed, F(sc) * F(x), F(sc) * F(y)) for w, sc in ((16, 1), (8, 2), (4, 4), (2, 8), (1, 16)))
        return (t >> 5) & 0xFFFF
    if name == "Weave":
        a = smooth(seed, nearest(F(4096.0) * F(x)), nearest(F(205.0) * F(y)))
        b = smooth(seed, nearest(F(4096.0) * F(y)), nearest(F(205.0) * F(x)))
        return ((a * b) >> 16) & 0xFFFF
    if name == "Bricks":
        X = int(float(F(256.0) * F(x))) & M
        Y = int(float(F(512.0) * F(y))) & M
        if Y & 0x10000:
            X = (X + 0x7FFF) & M
        f = lambda l: 2 * l - 65535 if l > 32767 else 65534 - 2 * l
        return 65535 - S(max(f(X & 0xFFFF), f(Y & 0xFFFF)))
    if name in ("Circles", "Balls"):
        X = nearest(F(480.0) * F(x))
        Y = nearest(F(480.0) * F(y))
        dx, dy = (X & 0xFFFF) - 32767, (Y & 0xFFFF) - 32767
        r = dx * dx + dy * dy
        h = fold(H(seed, (X & M) >> 16, (Y & M) >> 16))
        if name == "Circles":
            return 0 if s32(r) > 1073741822 else h
        return 0 if (r & M) > 1073741823 else (h * (65536 - ((r & M) >> 14))) >> 16
    if name in ("Bubbles", "SparseBubbles"):
        d = sorted(f[0] for f in features(seed, x, y, 0.01))
        m = d[0] >> (10 if name == "Bubbles" else 9)
        return 0 if m > 65535 else 65535 - m
    if name == "Voronoi":
        d = sorted(f[0] for f in features(seed, x, y, 0.005))
        return S(d[0] >> 11)
    if name == "SmoothFacets":
        d = sorted(f[0] for f in features(seed, x, y, 0.005))
        return S(min((d[1] - d[0]) >> 10, 65535))
    if name == "VoronoiPlates":
        best = None
        for d, hx, hy in features(seed, x, y, 0.005):
            if best is None or d < best[0]:
                best = (d, hx, hy)
        return fold(H(seed, best[1], best[2]))
    if name == "Zebresque":
        X = nearest(F(104.0) * F(x)) & M
        Y = nearest(F(104.0) * F(y)) & M
        n = smooth(seed, s32(X), s32(Y))
        V = (n + 8 * (Y & 0xFFFFF)) & 0xFFFFF
        b8 = (V >> 17) * 8
        c1 = fold(H(seed, b8 + ((X & 0xFFFFF) >> 14), 0)) & 7
        c2 = (c1 + (fold(H(seed, b8 + c1 + 32, 0)) & 3) + 1) & 7
        lo, hi = min(c1, c2), max(c1, c2)
        width = ((hi - lo) & ~1) << 14
        start = (b8 + lo) << 14
        t = X & 0x3FFF
        q = (t * t) >> 14
        if X & 0x8000:
            edge = (start + 3 * q - ((t * q) >> 13)) & M
        else:
            edge = (start + ((t * q) >> 13) - 3 * q + 0x4000) & M
        if width > ((V - edge) & M):
            V = (width + 2 * edge - V) & M
        w = V & 0x7FFF
        if w > 0x3FFF:
            w = 0x7FFF - w
        return S(2 * w)
    raise ValueError(name)


KINDS = ["Checkers", "SimpleNoise", "CloudNoise", "Turbulence", "MarbleNoise", "PerlinNoise", "PerlinClouds",
         "Weave", "Bricks", "Circles", "Balls", "Bubbles", "SparseBubbles", "Voronoi", "SmoothFacets",
         "VoronoiPlates", "Zebresque"]


def bits(v):
    return struct.unpack("<I", struct.pack("<f", float(v)))[0]


def main():
    points = []
    state = 12345
    for _ in range(int(sys.argv[1]) if len(sys.argv) > 1 else 40):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        x = F((state % 200001) - 100000) / F(64.0)
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        y = F((state % 200001) - 100000) / F(64.0)
        points.append((x, y))
    points += [(F(0.0), F(0.0)), (F(-1.0), F(-1.0)), (F(-200.0), F(3.5)), (F(0.5), F(-0.25))]
    for name in KINDS:
        for seed in (0, 0xBEEF, 0xDEADBEEF):
            for x, y in points:
                print(name, seed, bits(x), bits(y), kind(name, seed, x, y))
    # The value-noise functions on fixed-point positions.
    for seed in (0, 77, 0xCAFEBABE):
        for x, y in ((0, 0), (-1, -1), (65536 * 3 + 17, -65536 * 5 - 3), (123456789, -987654321)):
            print("ValueNoiseSum", seed, x & M, y & M, octsum(seed, x, y))
            print("FractalValueNoise", seed, x & M, y & M, fractal(seed, x, y))
            print("CurveValueNoise", seed, x & M, y & M, curve(seed, x, y))


main()
