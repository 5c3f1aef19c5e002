#!/usr/bin/python3
"""Times Pillow on the images the resampling benchmark wrote.

Usage: pillow_resample.py FOLDER. The folder holds big.raw (4096 x 4096) and
screen.raw (1024 x 768), 32-bit pixels in memory order B, G, R, A. Prints one
line per operation: name and the best time in milliseconds.
"""
import sys

from PIL import Image

from pillow_timing import best_ms

REPEATS = 7


def load(folder, name, size):
    with open(f"{folder}/{name}", "rb") as f:
        data = f.read()
    rgba = Image.frombytes("RGBA", size, data, "raw", "BGRA")
    rgbx = Image.frombytes("RGB", size, data, "raw", "BGRX")
    return rgba, rgbx


def main():
    folder = sys.argv[1]
    big_rgba, big_rgb = load(folder, "big.raw", (4096, 4096))
    screen_rgba, screen_rgb = load(folder, "screen.raw", (1024, 768))
    timings = [
        ("reduce4_RGBA", lambda: big_rgba.reduce(4)),
        ("reduce4_RGB", lambda: big_rgb.reduce(4)),
        ("box_1024_RGBA", lambda: big_rgba.resize((1024, 1024), Image.BOX)),
        ("box_1024_RGB", lambda: big_rgb.resize((1024, 1024), Image.BOX)),
        ("bilinear_512x384_RGBA", lambda: screen_rgba.resize((512, 384), Image.BILINEAR)),
        ("bilinear_512x384_RGB", lambda: screen_rgb.resize((512, 384), Image.BILINEAR)),
        ("bilinear_512x384_RGB_nogap", lambda: screen_rgb.resize((512, 384), Image.BILINEAR, reducing_gap=None)),
    ]
    for name, action in timings:
        print(f"{name} {best_ms(action, REPEATS):.3f}")


if __name__ == "__main__":
    main()
