#!/usr/bin/env python3
"""The box reduction of a raw RGB image by Pillow.

  thumb_oracle.py IN WIDTH HEIGHT FACTOR OUT
IN holds WIDTH × HEIGHT × 3 bytes; OUT receives the reduced image's bytes.
"""
import sys

from PIL import Image

width, height, factor = (int(v) for v in sys.argv[2:5])
with open(sys.argv[1], 'rb') as f:
    image = Image.frombytes('RGB', (width, height), f.read())
with open(sys.argv[5], 'wb') as f:
    f.write(image.reduce(factor).tobytes())
