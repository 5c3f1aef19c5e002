#!/usr/bin/env python3
"""Checks a paper grain with Pillow and NumPy and prints what it found, on
its first line: mode, size, whether it carries transparency, its spread of
values, how much the wrap-around seams differ from the image's ordinary
neighbours, the spread of its finest detail (the standard deviation, in
grey levels, of what its spectrum holds above 0.35 cycles per pixel along
either axis: white noise a pixel apart puts much of its spread there, tooth
drawn over a few pixels next to none), and three measures of repetition:

- across: the largest autocorrelation of the picture (tiled, so taken round
  its edges) at a shift of 16 pixels or more both across and down: a weave
  with a period of its own shows it there;
- any: the largest at a shift of 16 pixels or more in any direction, up to
  half the picture's side: any period inside the picture;
- blob: the largest departure from the mean of the picture smoothed with a
  Gaussian of 32 pixels, in standard deviations of the picture itself: a
  patch some hundred pixels across that is lighter or darker than the rest,
  the kind of mark that shows where a tile repeats.

The second line holds the picture's grey levels in hexadecimal at every
third column of every fifth row, row by row.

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
centred = a - a.mean()
spectrum = np.fft.fft2(centred)
power = np.abs(spectrum) ** 2
fx, fy = np.meshgrid(np.fft.fftfreq(a.shape[1]), np.fft.fftfreq(a.shape[0]))
fine = np.sqrt(power[np.maximum(np.abs(fx), np.abs(fy)) > 0.35].sum()) / a.size
correlation = np.real(np.fft.ifft2(power)) / (centred ** 2).sum()
dy = np.minimum(np.arange(a.shape[0]), a.shape[0] - np.arange(a.shape[0]))[:, None]
dx = np.minimum(np.arange(a.shape[1]), a.shape[1] - np.arange(a.shape[1]))[None, :]
across = correlation[(dx >= 16) & (dy >= 16)].max()
anywhere = correlation[np.maximum(dx, dy) >= 16].max()
smooth = np.real(np.fft.ifft2(spectrum * np.exp(-2 * (np.pi * 32) ** 2 * (fx ** 2 + fy ** 2))))
blob = np.abs(smooth).max() / centred.std()
print(img.mode, img.size[0], img.size[1], int('transparency' in img.info),
      '%.3f' % a.std(), '%.3f' % (seam_rows / max(inner_rows, 1e-9)), '%.3f' % (seam_cols / max(inner_cols, 1e-9)),
      '%.3f' % fine, '%.3f' % across, '%.3f' % anywhere, '%.3f' % blob)
print(np.ascontiguousarray(np.asarray(img)[::5, ::3]).tobytes().hex())
