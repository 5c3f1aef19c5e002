#!/usr/bin/env python3
"""Writes a JPEG file whose frame header claims more than its data holds,
from the file layout alone: Pillow makes a small progressive file of noise,
then the frame header's height and width fields (big-endian, after the
segment length and the sample precision) are overwritten.

  damaged_jpeg.py OUT [WIDTH HEIGHT [PICTURE_WIDTH PICTURE_HEIGHT]]

The defaults claim 11585 x 11585, inside a budget of 2^27 pixels, for a
45 x 33 picture: about a kilobyte.
"""
import io
import random
import struct
import sys

from PIL import Image

# Start-of-frame markers: 0xC0 to 0xCF less DHT (C4), JPG (C8) and DAC (CC).
FRAME_MARKERS = set(range(0xC0, 0xD0)) - {0xC4, 0xC8, 0xCC}


def progressive(width, height):
    noise = random.Random(11)
    picture = Image.frombytes('RGB', (width, height), noise.randbytes(width * height * 3))
    out = io.BytesIO()
    picture.save(out, 'JPEG', progressive=True, quality=75)
    return bytearray(out.getvalue())


def claim(data, width, height):
    """Overwrites the size in the first frame header."""
    at = 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            raise SystemExit('no marker at %d' % at)
        marker = data[at + 1]
        length, = struct.unpack_from('>H', data, at + 2)
        if marker in FRAME_MARKERS:
            struct.pack_into('>HH', data, at + 5, height, width)
            return data
        at += 2 + length
    raise SystemExit('no frame header')


def main():
    out = sys.argv[1]
    width, height = (int(v) for v in sys.argv[2:4]) if len(sys.argv) >= 4 else (11585, 11585)
    real = (int(v) for v in sys.argv[4:6]) if len(sys.argv) >= 6 else (45, 33)
    data = claim(progressive(*real), width, height)
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
