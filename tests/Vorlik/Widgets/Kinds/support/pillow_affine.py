"""Turns a picture with Pillow's bilinear affine transform.

Usage: pillow_affine.py INPUT OUTPUT WIDTH HEIGHT A B C D E F

INPUT and OUTPUT hold width and height as two little-endian u32, then RGBA
rows. Each output pixel centre (x, y) samples the input at
(A x + B y + C, D x + E y + F), input pixel centres lying at i + 0.5.
"""
import struct
import sys

from PIL import Image

with open(sys.argv[1], 'rb') as source:
    data = source.read()
width, height = struct.unpack('<II', data[:8])
picture = Image.frombytes('RGBA', (width, height), data[8:])
size = (int(sys.argv[3]), int(sys.argv[4]))
coefficients = tuple(float(v) for v in sys.argv[5:11])
turned = picture.transform(size, Image.Transform.AFFINE, coefficients, resample=Image.Resampling.BILINEAR)
with open(sys.argv[2], 'wb') as out:
    out.write(struct.pack('<II', size[0], size[1]) + turned.tobytes())
