#!/usr/bin/python3
"""Times Pillow on the files the codec benchmark wrote.

Usage: pillow_codecs.py FOLDER. The folder holds photo.jpg, photo.png and
photo.raw (the pixels, memory order B, G, R, A). Prints one line per
operation: name and the best time in milliseconds.
"""
import io
import os
import sys

from PIL import Image

from pillow_timing import best_ms

REPEATS = 5


def main():
    folder = sys.argv[1]
    jpeg = open(os.path.join(folder, "photo.jpg"), "rb").read()
    png = open(os.path.join(folder, "photo.png"), "rb").read()
    size = Image.open(io.BytesIO(jpeg)).size
    raw = open(os.path.join(folder, "photo.raw"), "rb").read()
    rgba = Image.frombytes("RGBA", size, raw, "raw", "BGRA")
    rgb = rgba.convert("RGB")

    print("pillow_jpeg_load", best_ms(lambda: Image.open(io.BytesIO(jpeg)).load(), REPEATS))
    print("pillow_png_load", best_ms(lambda: Image.open(io.BytesIO(png)).load(), 3))
    print("pillow_jpeg_save", best_ms(lambda: rgb.save(io.BytesIO(), "JPEG", quality=75), REPEATS))
    print("pillow_png_save", best_ms(lambda: rgba.save(io.BytesIO(), "PNG"), 3))


if __name__ == "__main__":
    main()
