#!/usr/bin/env python3
"""Checks a paper grain with Pillow and NumPy and prints what it found:
mode, size, whether it carries transparency, its spread of values, and how
much the wrap-around seams differ from the image's ordinary neighbours.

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
print(img.mode, img.size[0], img.size[1], int('transparency' in img.info),
      '%.3f' % a.std(), '%.3f' % (seam_rows / max(inner_rows, 1e-9)), '%.3f' % (seam_cols / max(inner_cols, 1e-9)))
print(img.tobytes().hex())
