#!/usr/bin/env python3
"""Straight-alpha source-over mixed in linear light (display gamma 1.7),
in NumPy double precision.

  over_oracle.py IN OUT
IN holds lines "below above" (0xAARRGGBB pixels in decimal); OUT receives
the composite of each line, one decimal pixel per line.
"""
import sys

import numpy as np

GAMMA = 1.7

pairs = np.loadtxt(sys.argv[1], dtype=np.uint64, ndmin=2)
below, above = pairs[:, 0], pairs[:, 1]


def split(p):
    a = ((p >> 24) & 255).astype(np.float64) / 255.0
    rgb = np.stack([((p >> s) & 255).astype(np.float64) / 255.0 for s in (16, 8, 0)], axis=1)
    return a, rgb ** GAMMA


ab, cb = split(below)
aa, ca = split(above)
out_a = aa + ab * (1.0 - aa)
safe = np.where(out_a > 0, out_a, 1.0)
lin = (ca * aa[:, None] + cb * (ab * (1.0 - aa))[:, None]) / safe[:, None]
rgb = np.rint(np.clip(lin, 0, 1) ** (1.0 / GAMMA) * 255.0).astype(np.uint64)
alpha = np.rint(out_a * 255.0).astype(np.uint64)
result = (alpha << 24) | (rgb[:, 0] << 16) | (rgb[:, 1] << 8) | rgb[:, 2]
result = np.where(out_a > 0, result, 0)
np.savetxt(sys.argv[2], result, fmt='%d')
