#!/usr/bin/env python3
"""Paper images made and read with Pillow.

  pillow_paper.py make OUT.png W H   an RGB image of distinct colours
  pillow_paper.py grey IN            the (r + g + b) // 3 of every pixel, hex
  pillow_paper.py rgb IN             0xFFrrggbb of every pixel, hex words
"""
import sys

from PIL import Image


def main():
    if sys.argv[1] == 'make':
        w, h = int(sys.argv[3]), int(sys.argv[4])
        img = Image.new('RGB', (w, h))
        img.putdata([((x * 37) % 256, (y * 53) % 256, (x * y) % 256) for y in range(h) for x in range(w)])
        img.save(sys.argv[2])
    elif sys.argv[1] == 'grey':
        img = Image.open(sys.argv[2]).convert('RGB')
        print(bytes((r + g + b) // 3 for r, g, b in img.getdata()).hex())
    elif sys.argv[1] == 'rgb':
        img = Image.open(sys.argv[2]).convert('RGB')
        print(' '.join('%08x' % (0xFF000000 | r << 16 | g << 8 | b) for r, g, b in img.getdata()))


if __name__ == '__main__':
    main()
