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

# A Julia orbit may overflow single precision, as it does in the kinds.
np.seterr(over='ignore')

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
    """Halves away from zero; a single float gets its half added in single precision."""
    if isinstance(v, np.float32):
        return int(float(v + F(0.5) if v > 0 else v - F(0.5)))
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


def grid(x, y, k, k_down=None):
    fx, fy = F(k) * F(x), F(k if k_down is None else k_down) * F(y)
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


def wrap32(v):
    """A signed 32-bit result of wrapping arithmetic."""
    return s32(v & M)


def low16(v):
    return nearest(v) & 0xFFFF


def octaves(seed, x, y):
    return sum(w * perlin(seed, F(sc) * F(x), F(sc) * F(y)) for w, sc in ((16, 1), (8, 2), (4, 4), (2, 8), (1, 16)))


def larger_pair_difference(a, b, q):
    if a <= b:
        return b - q if q >= a else a - b
    return a - q if q >= b else a - b


def sine_product(seed, sx, sy, cx, cy):
    """nearest((cos(P(cx, cy) / 57 * 0.02) * sin(P(sx, sy) / 50 * 0.02) + 1) * 32767), in single precision."""
    c = F(math.cos(float(F(F(perlin(seed, cx, cy)) / F(57.0)) * F(0.02))))
    s = F(math.sin(float(F(F(perlin(seed, sx, sy)) / F(50.0)) * F(0.02))))
    return nearest(F(F(c * s) + F(1.0)) * F(32767.0)) & 0xFFFF


def spiral(seed, x, y, logarithmic):
    fx, fy = F(x) / F(230.5), F(y) / F(230.5)
    i, j = cell(fx), cell(fy)
    k = fold(H(seed, i, j))
    lx = F(fx - F(i)) - F(0.5)
    ly = F(fy - F(j)) - F(0.5)
    theta = F(F(F(math.atan2(float(ly), float(lx))) + F(math.pi)) * F(0.15915494))
    if k & 3 == 3:
        theta = F(1.0) - theta
    r2 = F(lx * lx) + F(ly * ly)
    if logarithmic:
        v = F(F(65536.0) * theta) + F(F(math.log(float(r2))) * F(k))
    else:
        v = F(F(65536.0) * theta) + F(F(F(math.sqrt(float(r2))) * F(5.0)) * F(k))
    n = nearest(v) & M
    return (n if k & 1 else ~n) & 0xFFFF


def warp(seed, n):
    lo = fold(col(seed, 0))
    spread = (fold(col(seed, 1)) - fold(col(seed, 0))) & M
    return (lo + (((S(n) * spread) & M) >> 16)) & 0xFFFF


def warped(seed, x, y, f):
    x, y, f = F(x), F(y), F(f)
    nb = smooth(seed, nearest(F(F(30000.0) + F(y + x)) * f), nearest(F(F(y + F(30000.0)) - x) * f))
    nc = smooth(seed, nearest(F(F(F(30000.5) + y) - x) * f), nearest(F(F(y + x) + F(30000.5)) * f))
    return warp(seed, nb), warp(seed, nc)


def gap_features(seed, x, y, k):
    d = sorted(f[0] for f in features(seed, x, y, k))
    return d[0], d[1]


def bomb(seed, x, y, count, radius2, contribute, start=0, k=0.005, k_down=None):
    """Visits the features of the nine cells row by row and folds their contributions."""
    i, j, px, py = grid(x, y, k, k_down)
    acc = start
    for b in (-1, 0, 1):
        for a in (-1, 0, 1):
            hx, hy = i + 33 + a, j + 77 + b
            for n in range(count(hx, hy)):
                jx = fold(H(seed, hx + 123 * n, hy + 137 * n)) >> 3
                jy = fold(H(seed, hy + 173 * n, hx + 31 * n)) >> 3
                X = jx + px - 8192 * a
                Y = jy + py - 8192 * b
                D = wrap32(X * X + Y * Y)
                if D < radius2(hx, hy):
                    acc = contribute(acc, hx, hy, n, X, Y, D)
    return acc


def folded_count(seed):
    def count(hx, hy):
        q = fold(H(seed, 28672 * hx, 28672 * hy)) >> 12
        return q + 1 if q < 3 else 0
    return count


def smooth_count(seed, shift, keep):
    def count(hx, hy):
        q = smooth(seed, wrap32(28672 * hx), wrap32(28672 * hy)) >> shift
        return q + 1 if keep(q) else 0
    return count


def ratio_65536(D, r2):
    return nearest(F(F(D) / F(r2)) * F(65536.0))


def corpuscles(seed, x, y):
    radius = lambda hx, hy: (fold(H(seed, hx, hy)) >> 4) + 4096

    def contribute(acc, hx, hy, n, X, Y, D):
        r = radius(hx, hy)
        t = ratio_65536(D, r * r)
        ring = ((65536 - t) * t) >> (17 if n % 2 == 0 else 18)
        return wrap32(acc + ((ring * (65535 - acc)) >> 16))

    return bomb(seed, x, y, folded_count(seed), lambda hx, hy: radius(hx, hy) ** 2, contribute) & 0xFFFF


def rain_bomb(seed, x, y):
    radius = lambda hx, hy: (fold(H(seed, hx, hy)) >> 3) + 4096

    def contribute(acc, hx, hy, n, X, Y, D):
        r = radius(hx, hy)
        rho = F(math.sqrt(float(F(D))))
        W = nearest(math.sin((float(r) - float(rho)) * 0.00390625) * 134213632.0 / float(r))
        t = ratio_65536(D, r * r)
        inv = 65536 - t
        q = wrap32(inv * inv) >> 16
        inner = wrap32((wrap32(W * t) >> 16) * q) >> 16
        return wrap32(acc + (wrap32(q * inner) >> 15))

    return (bomb(seed, x, y, folded_count(seed), lambda hx, hy: radius(hx, hy) ** 2, contribute) + 32767) & 0xFFFF


def soft_object(seed, x, y):
    def contribute(acc, hx, hy, n, X, Y, D):
        return acc + nearest(math.cos(math.sqrt(D) * math.pi / 8192.0) * 2816.0 + 2816.0)

    acc = bomb(seed, x, y, smooth_count(seed, 13, lambda q: q > 3), lambda hx, hy: 8192 * 8192, contribute)
    return min(acc, 65535)


def caramel_bomb(seed, x, y):
    def contribute(acc, hx, hy, n, X, Y, D):
        e = nearest(math.exp(float(F(F(-D) / F(8000000.0)))) * 65535.0)
        return abs(acc - e)

    return bomb(seed, x, y, smooth_count(seed, 14, lambda q: q < 3), lambda hx, hy: 8192 * 8192, contribute) & 0xFFFF


def tendril_bomb(seed, x, y):
    X0 = nearest(F(9024.0) * F(x))
    Y0 = nearest(F(8023.0) * F(y))

    def contribute(acc, hx, hy, n, X, Y, D):
        v = fractal(seed, wrap32(X0 + X), wrap32(Y0 + Y)) >> 1
        w = v if n % 2 == 0 else v >> 1
        cv = wrap32(w * (65535 - (D >> 10))) >> 16
        acc = acc - cv
        return -acc if acc < 0 else acc

    return bomb(seed, x, y, smooth_count(seed, 13, lambda q: q < 4), lambda hx, hy: 8192 * 8192, contribute,
                k=0.005, k_down=0.003) & 0xFFFF


def julia_escape(x, y, t, s):
    x, y, t, s = F(x), F(y), F(t), F(s)
    u = F(F(2.0) * t) - F(1.0)
    rest = F(1.0) - F(abs(u))
    re = F(F(F(u * x) + F(rest * y)) * s)
    im = F(F(u * y) - F(rest * x))

    def step(re, im):
        return F(F(re * re) - F(im * im)), F(F(F(F(2.0) * re) * im) + F(1.0))

    for _ in range(4):
        if F(F(re * re) + F(im * im)) > F(4.0):
            return F(0.0)
        for _ in range(4):
            re, im = step(re, im)
    for _ in range(2):
        re, im = step(re, im)
    m = F(F(re * re) + F(im * im))
    if m <= F(2.0):
        return F(1.0)
    v = F(math.log(math.log(float(m))) * -0.35621 + 1.0)
    if v < F(0.0):
        return F(0.0)
    return min(v, F(1.0))


def escape_kind(seed, x, y, fissures):
    fx = F(F(0.001) * F(x)) + F(0.5)
    fy = F(F(0.001) * F(y)) + F(0.5)
    i, j = int(float(fx)), int(float(fy))
    rx = F(fx - F(i)) - F(0.5)
    ry = F(fy - F(j)) - F(0.5)
    if (i + j) % 2:
        blobs = [(i, j), (i - 1, j - 1), (i + 1, j - 1), (i - 1, j + 1), (i + 1, j + 1)]
    else:
        blobs = [(i - 1, j), (i + 1, j), (i, j - 1), (i, j + 1)]
    best = F(0.0)
    for ci, cj in blobs:
        t = F(F(fold(H(seed, ci, cj))) / F(65535.0))
        s = F(F(4.0) + F(F(4.0) * F(F(fold(H(seed, ci, cj + 7))) / F(65535.0)))) if fissures else F(1.0)
        best = max(best, julia_escape(F(rx - F(ci - i)), F(ry - F(cj - j)), t, s))
    return nearest(F(65535.0) * best) & 0xFFFF


def more_kind(name, seed, x, y):
    x, y = F(x), F(y)
    if name == "EggCarton":
        s = F(math.sin(float(F(F(0.02) * x))))
        c = F(math.cos(float(F(F(0.02) * y))))
        return nearest(F(F(s * c) + F(1.0)) * F(32767.0)) & 0xFFFF
    if name == "SineWave":
        return low16(math.sin(float(x / F(50.0))) * 32767.0 + 32767.0)
    if name == "CircularWave":
        r2 = F(F(x * x) + F(y * y)) / F(2000.0)
        return low16(math.cos(math.sqrt(float(r2))) * 32767.0 + 32767.0)
    if name == "PerlinTurbulence":
        d = ((octaves(seed, x, y) >> 4) - 65535) & M
        return (d if d <= 65536 else ~d & 0xFFFF) & 0xFFFF
    if name == "PerlinMarbleStripe":
        c = (octaves(seed, x, y) >> 5) & 0xFFFF
        return low16(math.cos(float(F(F(c) / F(2550.0)) + F(x / F(20.0)))) * 32767.0 + 32767.0)
    if name == "PerlinPerlin":
        return perlin(seed, F(perlin(seed, x, y)) / F(50.0), F(perlin(seed, F(2.0) * y, F(2.0) * x)) / F(57.0))
    if name in ("Spirals", "LogSpirals"):
        return spiral(seed, x, y, name == "LogSpirals")
    if name == "Caustics":
        yp = y + F(100000.0)
        diff = larger_pair_difference(perlin(seed, x, yp), perlin(seed, y + x, yp - x), perlin(seed, F(2.0) * yp, F(2.0) * x))
        m = 3 * abs(diff)
        return 0 if m > 65535 else 65535 - m
    if name == "SineCaustics":
        yp = y + F(100000.0)
        q1 = sine_product(seed, x, y, y, x)
        q2 = sine_product(seed, y + x, yp - x, yp - x, y + x)
        q3 = perlin(seed, F(2.0) * yp, F(2.0) * x)
        return (65535 - abs(larger_pair_difference(q1, q2, q3))) & 0xFFFF
    if name in ("Bunched", "Swirls"):
        wb, wc = warped(seed, x, y, 102.0 if name == "Bunched" else 502.0)
        if name == "Bunched":
            return smooth(seed, 30 * wb, 30 * wc)
        return smooth(seed, wrap32(nearest(F(524.0) * x) + 3 * wb), wrap32(nearest(F(524.0) * y) + 3 * wc))
    if name == "Dimples":
        f1, _ = gap_features(seed, x, y, 0.01)
        v = nearest(math.sqrt(float(F(f1))) * 7.0)
        return 65535 if v > 65535 else S(v)
    if name == "Facets":
        f1, f2 = gap_features(seed, x, y, 0.005)
        return min(int(math.sqrt(float(F(f2 - f1))) * 6.0), 65535)
    if name == "Corpuscles":
        return corpuscles(seed, x, y)
    if name == "RainBomb":
        return rain_bomb(seed, x, y)
    if name == "SoftObject":
        return soft_object(seed, x, y)
    if name == "CaramelBomb":
        return caramel_bomb(seed, x, y)
    if name == "TendrilBomb":
        return tendril_bomb(seed, x, y)
    if name in ("Fissures", "Crackles"):
        return escape_kind(seed, x, y, name == "Fissures")
    raise ValueError(name)


MORE_KINDS = ["EggCarton", "SineWave", "CircularWave", "PerlinTurbulence", "PerlinMarbleStripe", "PerlinPerlin",
              "Spirals", "LogSpirals", "Caustics", "SineCaustics", "Bunched", "Swirls", "Dimples", "Facets",
              "Corpuscles", "RainBomb", "SoftObject", "CaramelBomb", "TendrilBomb", "Fissures", "Crackles"]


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
    # The escape-time kinds change over cells of 1000 units: a finer grid
    # over two of their cells reaches the edges of their blobs too.
    fine = [(F(37.0 * i - 350.0), F(41.0 * j - 380.0)) for i in range(24) for j in range(24)]
    for name in MORE_KINDS:
        for seed in (0, 0xBEEF, 0xDEADBEEF):
            for x, y in points + (fine if name in ("Fissures", "Crackles") else []):
                print(name, seed, bits(x), bits(y), more_kind(name, seed, x, y))
    # The value-noise functions on fixed-point positions.
    for seed in (0, 77, 0xCAFEBABE):
        for x, y in ((0, 0), (-1, -1), (65536 * 3 + 17, -65536 * 5 - 3), (123456789, -987654321)):
            print("ValueNoiseSum", seed, x & M, y & M, octsum(seed, x, y))
            print("FractalValueNoise", seed, x & M, y & M, fractal(seed, x, y))
            print("CurveValueNoise", seed, x & M, y & M, curve(seed, x, y))


main()
