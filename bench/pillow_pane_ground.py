#!/usr/bin/python3
"""Times Pillow softening a window picture as the full-window panes do.

Usage: pillow_pane_ground.py FOLDER W H. The folder holds window.raw, W x H
32-bit pixels in memory order B, G, R, A. Pillow reduces it by area to
(W / 2, H / 3), blurs that with a Gaussian of sigma 0.72 x 40 (the spread of
the program's radius-40 blur) and stretches it bilinearly back to W x H, on
the RGBA picture. Prints "ground_WxH" and the best time in milliseconds.
"""
import sys

from PIL import Image, ImageFilter

from pillow_timing import best_ms

REPEATS = 9


def main():
    folder = sys.argv[1]
    w, h = int(sys.argv[2]), int(sys.argv[3])
    with open(f"{folder}/window.raw", "rb") as f:
        window = Image.frombytes("RGBA", (w, h), f.read(), "raw", "BGRA")
    blur = ImageFilter.GaussianBlur(0.72 * 40)

    def ground():
        reduced = window.resize((w // 2, h // 3), Image.BOX)
        return reduced.filter(blur).resize((w, h), Image.BILINEAR)

    print(f"ground_{w}x{h} {best_ms(ground, REPEATS):.3f}")


main()
