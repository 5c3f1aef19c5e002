#!/usr/bin/env python3
"""Expected per-channel results of the separable layer blend modes over all
65536 (base, blend) pairs, from the formulas of the mode table, and Pillow's
ImageChops results for the modes it shares.

  blend_oracle.py formula MODE OUT   256×256 bytes: out[a*256 + b]
  blend_oracle.py chops NAME OUT     the same from ImageChops.NAME on opaque
                                     RGB images (base a, blend b)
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


def main():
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
