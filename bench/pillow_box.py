#!/usr/bin/python3
"""Times Pillow's BOX resize of the image the render benchmark wrote.

Usage: pillow_box.py RAW WIDTH HEIGHT OUT_WIDTH OUT_HEIGHT (32-bit pixels in
memory order B, G, R, A). Prints the best time in milliseconds.
"""
import sys

from PIL import Image

from pillow_timing import best_ms


def main():
    width, height, out_w, out_h = (int(v) for v in sys.argv[2:6])
    with open(sys.argv[1], "rb") as f:
        image = Image.frombytes("RGBA", (width, height), f.read(), "raw", "BGRA")
    print(f"{best_ms(lambda: image.resize((out_w, out_h), Image.Resampling.BOX), 7):.3f}")


if __name__ == "__main__":
    main()
