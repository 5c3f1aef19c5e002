#!/usr/bin/env python3
"""Pillow's side of the cell-filling tests.

  pillow_cells.py make OUT.png W H SEED    an opaque RGBA image with smooth
                                          gradients and noise
  pillow_cells.py rgba IN OUT.raw          the image as RGBA bytes
  pillow_cells.py reduce IN F OUT.raw      Image.reduce(F) of the RGBA image
"""
import random
import sys

from PIL import Image


def make(path, w, h, seed):
    rnd = random.Random(seed)
    img = Image.new('RGBA', (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            r = (x * 255 // max(1, w - 1) + rnd.randrange(40)) % 256
            g = (y * 255 // max(1, h - 1) + rnd.randrange(40)) % 256
            b = rnd.randrange(256)
            px[x, y] = (r, g, b, 255)
    img.save(path)


def main():
    cmd = sys.argv[1]
    if cmd == 'make':
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    elif cmd == 'rgba':
        img = Image.open(sys.argv[2]).convert('RGBA')
        sys.stdout.write('%d %d\n' % img.size)
        open(sys.argv[3], 'wb').write(img.tobytes())
    elif cmd == 'reduce':
        img = Image.open(sys.argv[2]).convert('RGBA').reduce(int(sys.argv[3]))
        sys.stdout.write('%d %d\n' % img.size)
        open(sys.argv[4], 'wb').write(img.tobytes())
    else:
        sys.exit(2)


if __name__ == '__main__':
    main()
