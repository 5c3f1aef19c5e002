#!/usr/bin/python3
"""Times Pillow's bilinear affine transform of the image the turning benchmark
wrote.

Usage: pillow_affine.py FOLDER. The folder holds turn.raw (600 x 500), 32-bit
pixels in memory order B, G, R, A. Prints one line: name and the best time in
milliseconds of turning it by 30 degrees into an image of the same size.
"""
import math
import sys

from PIL import Image

from pillow_timing import best_ms

REPEATS = 7


def main():
    with open(f"{sys.argv[1]}/turn.raw", "rb") as f:
        data = f.read()
    image = Image.frombytes("RGBA", (600, 500), data, "raw", "BGRA")
    angle = math.radians(30)
    cs, sn = math.cos(angle), math.sin(angle)
    # About the centre.
    coefficients = (cs, sn, 300 - 300 * cs - 250 * sn, -sn, cs, 250 + 300 * sn - 250 * cs)
    ms = best_ms(lambda: image.transform((600, 500), Image.Transform.AFFINE, coefficients,
                                         resample=Image.Resampling.BILINEAR), REPEATS)
    print(f"affine30_600x500_RGBA {ms:.3f}")


main()
