#!/usr/bin/env python3
"""Reads back a one-page PDF through poppler and Pillow.

  printed_page.py PDF RAW WIDTH HEIGHT X Y W H BLOCK

RAW holds the printed image: WIDTH x HEIGHT straight-alpha 0xAARRGGBB words,
little-endian, rows packed, made of BLOCK x BLOCK squares of one colour each.
The image is expected at (X, Y) with size W x H points.

Prints:
  page <width> <height>           the page size pdfinfo reports, in points
  box <left> <top> <right> <bottom>  the pixels pdftoppm at 72 dpi draws
                                  darker than the white paper ("box none")
  colours <max difference> <samples>  at each square's centre, the page's
                                  colour against the square's colour laid
                                  over white paper
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops


def page_size(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    found = re.search(r"^Page size:\s+([0-9.]+) x ([0-9.]+) pts", info, re.M)
    return float(found.group(1)), float(found.group(2))


def raster(pdf, folder):
    stem = os.path.join(folder, "page")
    subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", pdf, stem], check=True)
    return Image.open(stem + ".png").convert("RGB")


def dark_box(page):
    # The paper is white; anything drawn is darker somewhere.
    channels = [c.point(lambda v: 255 if v < 250 else 0) for c in page.split()]
    union = channels[0]
    for c in channels[1:]:
        union = ImageChops.lighter(union, c)
    return union.getbbox()


def over_white(word):
    a = word >> 24
    straight = [(word >> 16) & 255, (word >> 8) & 255, word & 255]
    return [c * a / 255 + (255 - a) for c in straight]


def main():
    pdf, raw = sys.argv[1], sys.argv[2]
    width, height = int(sys.argv[3]), int(sys.argv[4])
    x, y, w, h = (float(v) for v in sys.argv[5:9])
    block = int(sys.argv[9])
    data = open(raw, "rb").read()
    words = struct.unpack("<%dI" % (width * height), data)

    pw, ph = page_size(pdf)
    print("page %.3f %.3f" % (pw, ph))
    with tempfile.TemporaryDirectory() as folder:
        page = raster(pdf, folder)
    box = dark_box(page)
    print("box none" if box is None else "box %d %d %d %d" % box)

    worst, samples = 0.0, 0
    for by in range(height // block):
        for bx in range(width // block):
            cx, cy = (bx + 0.5) * block, (by + 0.5) * block
            px = int(x + cx * w / width)
            py = int(y + cy * h / height)
            if not (0 <= px < page.width and 0 <= py < page.height):
                continue
            expected = over_white(words[int(cy) * width + int(cx)])
            got = page.getpixel((px, py))
            worst = max(worst, max(abs(g - e) for g, e in zip(got, expected)))
            samples += 1
    print("colours %.2f %d" % (worst, samples))


main()
