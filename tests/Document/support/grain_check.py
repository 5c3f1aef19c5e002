#!/usr/bin/env python3
"""Checks a paper grain with Pillow and NumPy and prints what it found:
mode, size, whether it carries transparency, its spread of values, how
much the wrap-around seams differ from the image's ordinary neighbours, and
the spread of its finest detail: the standard deviation, in grey levels, of
what its spectrum holds above 0.35 cycles per pixel along either axis
(white noise a pixel apart puts much of its spread there, tooth drawn over a
few pixels next to none).

  grain_check.py IN.png
"""
import sys

import numpy as np
from PIL import Image

img = Image.open(sys.argv[1])
a = np.asarray(img).astype(np.float64)
inner_rows = np.abs(np.diff(a, axis=0)).mean()
inner_cols = np.abs(np.diff(a, axis=1)).mean()
seam_rows = np.abs(a[0, :] - a[-1, :]).mean()
seam_cols = np.abs(a[:, 0] - a[:, -1]).mean()
power = np.abs(np.fft.fft2(a - a.mean())) ** 2
fx, fy = np.meshgrid(np.fft.fftfreq(a.shape[1]), np.fft.fftfreq(a.shape[0]))
fine = np.sqrt(power[np.maximum(np.abs(fx), np.abs(fy)) > 0.35].sum()) / a.size
print(img.mode, img.size[0], img.size[1], int('transparency' in img.info),
      '%.3f' % a.std(), '%.3f' % (seam_rows / max(inner_rows, 1e-9)), '%.3f' % (seam_cols / max(inner_cols, 1e-9)),
      '%.3f' % fine)
print(img.tobytes().hex())
