#!/usr/bin/python3
"""Times Pillow's box resize of the photograph the paste benchmark wrote.

Usage: pillow_paste.py FOLDER. The folder holds photo.raw (6000 x 4000,
32-bit pixels in memory order B, G, R, A). Prints one line: the name and
the best time in milliseconds of resizing it to 4000 x 3000 with BOX.
"""
import sys

from PIL import Image

from pillow_timing import best_ms


def main():
    folder = sys.argv[1]
    with open(f"{folder}/photo.raw", "rb") as f:
        data = f.read()
    image = Image.frombytes("RGBA", (6000, 4000), data, "raw", "BGRA")
    print("resize_box", best_ms(lambda: image.resize((4000, 3000), Image.BOX), 3))


main()
