"""Writes the pixels of an image file as Pillow decodes them.

Usage: pillow_pixels.py IMAGE MODE OUTPUT

MODE is a Pillow mode ('RGBA' or 'L'); OUTPUT gets width and height as two
little-endian u32 and then the raw rows of that mode.
"""
import struct
import sys

from PIL import Image

image = Image.open(sys.argv[1]).convert(sys.argv[2])
with open(sys.argv[3], 'wb') as out:
    out.write(struct.pack('<II', image.width, image.height) + image.tobytes())
