#!/usr/bin/env python3
"""Expected per-channel results of the separable layer blend modes over all
65536 (base, blend) pairs, from the formulas of the mode table, and Pillow's
ImageChops results for the modes it shares.

  blend_oracle.py formula MODE OUT   256×256 bytes: out[a*256 + b]
  blend_oracle.py chops NAME OUT     the same from ImageChops.NAME on opaque
                                     RGB images (base a, blend b)
  blend_oracle.py component MODE PAIRS OUT
                                     the hue (3), saturation (4), colour (5) or
                                     luminosity (6) mode's blended colour, laid
                                     on by replacement, for each (base, blend)
                                     pair of 32-bit ARGB words in PAIRS: two
                                     lines of words to OUT, the first worked in
                                     single precision as the modes' conversions
                                     are written, the second by Python's
                                     colorsys and a matrix inverse in double
                                     precision, which rounds on its own terms
"""
import sys

import numpy as np


def formula(mode):
    a, b = np.meshgrid(np.arange(256, dtype=np.int64), np.arange(256, dtype=np.int64), indexing='ij')
    clamp = lambda v: np.clip(v, 0, 255)
    safe = lambda d: np.where(d == 0, 1, d)
    if mode == 1:
        r = np.minimum(a, b)
    elif mode == 2:
        r = np.maximum(a, b)
    elif mode in (7, 25):
        r = (a * b) // 256
    elif mode in (8, 23):
        r = 255 - ((255 - a) * (255 - b)) // 256
    elif mode == 10:
        r = np.where(a > 127, 255 - ((256 - b) * (255 - a)) // 128, (a * (b + 1)) // 128)
    elif mode == 11:
        r = np.where(b > 127, 255 - ((256 - b) * (255 - a)) // 128, ((b + 1) * a) // 128)
    elif mode == 12:
        r = a - np.floor_divide((a - ((a + 1) * a) // 256) * (128 - b), 128)
    elif mode == 13:
        r = np.abs(a - b)
    elif mode == 14:
        r = a + b - (a * b) // 128
    elif mode == 15:
        r = np.where(b == 255, 255, np.minimum(255, (a * 256) // safe(255 - b)))
    elif mode == 16:
        r = np.where(b == 0, 0, np.maximum(0, 255 - ((255 - a) * 256) // safe(b)))
    elif mode in (17, 24):
        r = clamp(a + b - 255)
    elif mode == 18:
        r = np.minimum(a + b, 255)
    elif mode == 19:
        low = np.where(b == 0, 0, clamp(255 - ((255 - a) * 128) // safe(b)))
        high = np.where(b == 255, 255, clamp((a * 128) // safe(255 - b)))
        r = np.where(b <= 127, low, high)
    elif mode == 20:
        r = clamp(a + 2 * b - 255)
    elif mode == 21:
        r = np.where(2 * b > 254, np.maximum(a, 2 * b - 255), np.minimum(a, 2 * b))
    elif mode == 22:
        r = np.where(b >= 255 - a, 255, 0)
    else:
        raise SystemExit('no formula for mode %d' % mode)
    return r


def chops(name):
    from PIL import Image, ImageChops
    a, b = np.meshgrid(np.arange(256, dtype=np.uint8), np.arange(256, dtype=np.uint8), indexing='ij')
    base = Image.fromarray(np.dstack([a, a, a]), 'RGB')
    blend = Image.fromarray(np.dstack([b, b, b]), 'RGB')
    out = getattr(ImageChops, name)(base, blend)
    return np.asarray(out)[:, :, 0].astype(np.int64)


F = np.float32


def rgb_to_hsl(r, g, b):
    """Hue in turns, lightness and saturation, in single precision."""
    k = F(0.003921569)
    rf, gf, bf = r.astype(F) * k, g.astype(F) * k, b.astype(F) * k
    mx = np.maximum(np.maximum(rf, gf), bf)
    mn = np.minimum(np.minimum(rf, gf), bf)
    l = (mx + mn) * F(0.5)
    grey = mx == mn
    d = np.where(grey, F(1), mx - mn)
    with np.errstate(divide='ignore', invalid='ignore'):
        s = np.where(l < F(0.5), d / (mx + mn), d / (F(2) - mx - mn))
        h = np.where(mx == rf, (gf - bf) / d, np.where(mx == gf, (bf - rf) / d + F(2), (rf - gf) / d + F(4)))
    h = h * F(0.16666667)
    h = np.where(h < F(0), h + F(1), h)
    return np.where(grey, F(0), h).astype(F), l.astype(F), np.where(grey, F(0), s).astype(F)


def scaled_byte(x):
    """Half away from zero, then truncation, kept to a byte."""
    x = np.where(x > 0, x + x.dtype.type(0.5), x - x.dtype.type(0.5))
    return np.clip(np.trunc(x), 0, 255).astype(np.int64)


def hsl_to_rgb(h, l, s):
    q = np.where(l <= F(0.5), l * (F(1) + s), l + s - l * s).astype(F)
    p = (F(2) * l - q).astype(F)

    def channel(t):
        t = np.where(t > F(1), t - F(1), t)
        t = np.where(t < F(0), t + F(1), t)
        v = np.where(t < F(0.16666667), ((q - p) * t) * F(6) + p,
                     np.where(t < F(0.5), q,
                              np.where(t < F(0.6666667), ((q - p) * (F(0.6666667) - t)) * F(6) + p, p)))
        return scaled_byte((v.astype(F) * F(255) + F(0.4)).astype(F))

    third = F(0.33333334)
    grey = scaled_byte((l * F(255)).astype(F))
    rgb = [channel((h + third).astype(F)), channel(h), channel((h - third).astype(F))]
    return [np.where(s == F(0), grey, c) for c in rgb]


def rgb_to_yuv(r, g, b):
    r, g, b = r.astype(F), g.astype(F), b.astype(F)
    y = (F(0.299) * r + F(0.587) * g + F(0.114) * b) / F(255)
    u = (F(-0.147) * r - F(0.289) * g + F(0.436) * b) / F(255)
    v = (F(0.615) * r - F(0.515) * g - F(0.1) * b) / F(255)
    return y, u, v


def yuv_to_rgb(y, u, v):
    blue = y + F(2.0319996) * u - F(0.00048137625) * v
    green = y - F(0.39461017) * u - F(0.5805003) * v
    red = y - F(0.00003945707) * u + F(1.139828) * v
    return [scaled_byte(c.astype(np.float64) * 255.0) for c in (red, green, blue)]


def split(words):
    return [(words >> shift) & 255 for shift in (24, 16, 8, 0)]


def component_single(mode, base, blend):
    aa, ar, ag, ab = split(base)
    ba, br, bg, bb = split(blend)
    if mode in (3, 4):
        ha, la, sa = rgb_to_hsl(ar, ag, ab)
        hb, lb, sb = rgb_to_hsl(br, bg, bb)
        # Hue takes the layer's hue onto the base's lightness and
        # saturation; saturation the layer's saturation onto the base's
        # hue and lightness. A side without saturation leaves the base.
        r, g, b = hsl_to_rgb(hb, la, sa) if mode == 3 else hsl_to_rgb(ha, la, sb)
        unchanged = (sb == 0) if mode == 3 else (sa == 0)
    else:
        ya, ua, va = rgb_to_yuv(ar, ag, ab)
        yb, ub, vb = rgb_to_yuv(br, bg, bb)
        r, g, b = yuv_to_rgb(ya, ub, vb) if mode == 5 else yuv_to_rgb(yb, ua, va)
        unchanged = np.zeros(base.shape, bool)
    blended = (ba << 24) | (r << 16) | (g << 8) | b
    return np.where(unchanged, base, blended)


# The forward matrix of the YUV conversion; its inverse in double precision.
YUV = np.array([[0.299, 0.587, 0.114], [-0.147, -0.289, 0.436], [0.615, -0.515, -0.1]])


def component_double(mode, base, blend):
    import colorsys
    ca = np.stack([((base >> s) & 255) / 255.0 for s in (16, 8, 0)])
    cb = np.stack([((blend >> s) & 255) / 255.0 for s in (16, 8, 0)])
    if mode in (5, 6):
        ya, ua, va = YUV @ ca
        yb, ub, vb = YUV @ cb
        rgb = np.linalg.inv(YUV) @ (np.stack([ya, ub, vb]) if mode == 5 else np.stack([yb, ua, va]))
        unchanged = np.zeros(base.shape, bool)
    else:
        rgb = np.empty_like(ca)
        unchanged = np.zeros(base.shape, bool)
        for i in range(base.shape[0]):
            ha, la, sa = colorsys.rgb_to_hls(*ca[:, i])
            hb, lb, sb = colorsys.rgb_to_hls(*cb[:, i])
            unchanged[i] = (sb if mode == 3 else sa) == 0
            rgb[:, i] = colorsys.hls_to_rgb(hb, la, sa) if mode == 3 else colorsys.hls_to_rgb(ha, la, sb)
    c = np.clip(np.floor(rgb * 255.0 + 0.5), 0, 255).astype(np.int64)
    blended = (blend & 0xFF000000) | (c[0] << 16) | (c[1] << 8) | c[2]
    return np.where(unchanged, base, blended)


def component(mode, pairs_path):
    words = np.fromfile(pairs_path, dtype='<u4').astype(np.int64).reshape(-1, 2)
    base, blend = words[:, 0], words[:, 1]
    results = []
    for model in (component_single, component_double):
        r = model(mode, base, blend)
        # The frame every mode shares: a clear layer leaves the base, a
        # clear base takes the layer.
        r = np.where((blend >> 24) == 0, base, np.where((base >> 24) == 0, blend, r))
        results.append(' '.join('%08X' % w for w in r.tolist()))
    return '\n'.join(results) + '\n'


def main():
    if sys.argv[1] == 'component':
        open(sys.argv[4], 'w').write(component(int(sys.argv[2]), sys.argv[3]))
        return
    if sys.argv[1] == 'formula':
        r = formula(int(sys.argv[2]))
    else:
        r = chops(sys.argv[2])
    if r.min() < 0 or r.max() > 255:
        # Out-of-range results are reported, not wrapped.
        sys.stdout.write('range %d %d\n' % (r.min(), r.max()))
        r = np.clip(r, 0, 255)
    open(sys.argv[3], 'wb').write(r.astype(np.uint8).tobytes())


if __name__ == '__main__':
    main()
