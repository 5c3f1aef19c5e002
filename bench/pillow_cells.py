#!/usr/bin/python3
"""Times Pillow's reduce(4) on the image the cell benchmark wrote.

Usage: pillow_cells.py RAW WIDTH HEIGHT (32-bit pixels in memory order
B, G, R, A). Prints the best time in milliseconds.
"""
import sys

from PIL import Image

from pillow_timing import best_ms


def main():
    width, height = int(sys.argv[2]), int(sys.argv[3])
    with open(sys.argv[1], "rb") as f:
        image = Image.frombytes("RGBA", (width, height), f.read(), "raw", "BGRA")
    print(f"{best_ms(lambda: image.reduce(4), 7):.3f}")


if __name__ == "__main__":
    main()
