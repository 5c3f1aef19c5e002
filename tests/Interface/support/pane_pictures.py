#!/usr/bin/env python3
"""Reads the built pane pictures with Pillow. Usage: pane_pictures.py
<folder> <file>... prints for each file one line:
"<file> <width> <height> <mode> <has bKGD> <columns> <rows> <corner alpha>
<centre alpha> <sum>" where columns (rows) is 1 when every column (row) of
the middle third equals the middle third's first, corner alpha is the top
left pixel's and sum adds every byte (to tell pictures apart)."""
import sys

from PIL import Image


def same_columns(image, w, h):
    first = [image.getpixel((w // 3, y)) for y in range(h)]
    return all([image.getpixel((x, y)) for y in range(h)] == first for x in range(w // 3, w - w // 3))


def same_rows(image, w, h):
    first = [image.getpixel((x, h // 3)) for x in range(w)]
    return all([image.getpixel((x, y)) for x in range(w)] == first for y in range(h // 3, h - h // 3))


def main():
    folder = sys.argv[1]
    for name in sys.argv[2:]:
        image = Image.open(f"{folder}/{name}")
        background = "bkgd" in {k.lower() for k in image.info} or "background" in image.info
        rgba = image.convert("RGBA")
        w, h = rgba.size
        total = sum(sum(p) for p in rgba.getdata())
        print(name, w, h, image.mode, int(background), int(same_columns(rgba, w, h)), int(same_rows(rgba, w, h)),
              rgba.getpixel((0, 0))[3], rgba.getpixel((w // 2, h // 2))[3], total)


main()
