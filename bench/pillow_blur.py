#!/usr/bin/python3
"""Times Pillow's Gaussian blur on the image the blur benchmark wrote.

Usage: pillow_blur.py FOLDER RADIUS... The folder holds noise.raw (600 x
400), 32-bit pixels in memory order B, G, R, A. The blur of radius r spreads
about as far as a Gaussian of sigma 0.79 r, so Pillow blurs at that sigma.
Prints one line per radius and mode: name and the best time in milliseconds.
"""
import sys

from PIL import Image, ImageFilter

from pillow_timing import best_ms

REPEATS = 9


def main():
    folder = sys.argv[1]
    with open(f"{folder}/noise.raw", "rb") as f:
        data = f.read()
    rgba = Image.frombytes("RGBA", (600, 400), data, "raw", "BGRA")
    rgb = Image.frombytes("RGB", (600, 400), data, "raw", "BGRX")
    for radius in sys.argv[2:]:
        blur = ImageFilter.GaussianBlur(0.79 * float(radius))
        print(f"gaussian_RGB_{radius} {best_ms(lambda: rgb.filter(blur), REPEATS):.3f}")
        print(f"gaussian_RGBA_{radius} {best_ms(lambda: rgba.filter(blur), REPEATS):.3f}")


main()
