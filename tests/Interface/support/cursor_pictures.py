#!/usr/bin/env python3
"""Reads the built cursor pictures with Pillow. Usage: cursor_pictures.py
<folder> <x> <y> for each cursor id 30..41 prints one line:
"<id> <width> <height> <mode> <has bKGD> <opaque> <clear> <alpha at x,y> <grey at x,y>"
where opaque and clear count the pixels of alpha 255 and 0."""
import sys

from PIL import Image


def main():
    folder, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    for cid in range(30, 42):
        image = Image.open(f"{folder}/cursor{cid}.png")
        background = "bkgd" in {k.lower() for k in image.info} or "background" in image.info
        rgba = image.convert("RGBA")
        alphas = [p[3] for p in rgba.getdata()]
        r, g, b, a = rgba.getpixel((x, y))
        print(cid, image.width, image.height, image.mode, int(background), alphas.count(255), alphas.count(0), a,
              (r + g + b) // 3)


main()
