#!/usr/bin/env python3
"""Where a lit painting repeats, read from its autocorrelation with NumPy.

The picture's luminance (0.299 R + 0.587 G + 0.114 B), less its mean, is
correlated with itself at every shift (dx, dy) with |dx| and |dy| at most
three quarters of the picture's sides, each shift's sum divided by the
pixels it overlaps and by the variance: 1 where the picture repeats
exactly. Prints one line:

  period_x period_y floor_any floor_across

- period_x: the least shift of 16 or more straight across at which the
  correlation reaches 0.9 (the picture repeats there); 0 when none does.
  period_y likewise straight down.
- floor_any: the largest correlation at a shift that lies 16 pixels or
  more, across or down, from every shift by whole periods (no period
  counts as a period of 0): whatever repeats besides the tile.
- floor_across: the same over shifts 16 pixels or more from them both
  across and down.

  paper_repeat_check.py PIXELS WIDTH HEIGHT
PIXELS: WIDTH * HEIGHT little-endian u32 pixels 0xAARRGGBB, rows top down.
"""
import sys

import numpy as np

THRESHOLD = 0.9
LEAST = 16


def luminance(path, width, height):
    p = np.frombuffer(open(path, 'rb').read(), dtype='<u4').reshape(height, width).astype(np.int64)
    return 0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255)


def autocorrelation(y):
    h, w = y.shape
    c = y - y.mean()
    spectrum = np.fft.rfft2(c, s=(2 * h, 2 * w))
    sums = np.fft.irfft2(np.abs(spectrum) ** 2, s=(2 * h, 2 * w))
    dy = np.fft.fftfreq(2 * h, 1.0 / (2 * h)).astype(np.int64)[:, None]
    dx = np.fft.fftfreq(2 * w, 1.0 / (2 * w)).astype(np.int64)[None, :]
    overlap = np.maximum((h - np.abs(dy)) * (w - np.abs(dx)), 1)
    return sums / overlap / c.var(), dx, dy


def period(line, shifts, reach):
    for s in range(LEAST, reach + 1):
        if line[shifts == s].max() >= THRESHOLD:
            return s
    return 0


def from_periods(d, p):
    """How far each shift lies from the nearest whole number of periods."""
    if p == 0:
        return np.abs(d)
    r = np.mod(d, p)
    return np.minimum(r, p - r)


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    r, dx, dy = autocorrelation(luminance(path, width, height))
    reach_x, reach_y = 3 * width // 4, 3 * height // 4
    inside = (np.abs(dx) <= reach_x) & (np.abs(dy) <= reach_y)
    px = period(r[0, :], dx[0, :], reach_x)
    py = period(r[:, 0], dy[:, 0], reach_y)
    fx, fy = from_periods(dx, px), from_periods(dy, py)
    floor_any = r[inside & (np.maximum(fx, fy) >= LEAST)].max()
    floor_across = r[inside & (np.minimum(fx, fy) >= LEAST)].max()
    print(px, py, '%.3f' % floor_any, '%.3f' % floor_across)


main()
