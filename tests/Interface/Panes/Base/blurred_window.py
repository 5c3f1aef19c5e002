#!/usr/bin/env python3
"""Softens a window's picture the way a full-window pane's ground is meant
to look, with Pillow alone, and compares it with the program's.

Usage: blurred_window.py WINDOW.raw OURS.raw W H MARGIN_X MARGIN_Y
Both files hold W x H 32-bit pixels in memory order B, G, R, A. Pillow
reduces the window by area to (W / 2, H / 3), blurs that with a Gaussian
of sigma 0.72 x 40 (the spread of the program's radius-40 blur, whose
passes of (1, 2, 1) come nearest to that Gaussian on a picture of hard
edges: at 0.64 or 0.79 the mean difference is twice as large or more) and
stretches it bilinearly back to W x H. Prints, over the pixels at least
MARGIN_X and MARGIN_Y from the edges (where the edge rules of the two blurs
do not reach), the mean and the largest difference of a channel, and the
number of pixels of ours that are not opaque."""
import sys

from PIL import Image, ImageChops, ImageFilter, ImageStat


def main():
    window_path, ours_path = sys.argv[1], sys.argv[2]
    w, h, mx, my = (int(v) for v in sys.argv[3:7])
    window = Image.frombytes("RGBA", (w, h), open(window_path, "rb").read(), "raw", "BGRA")
    ours = Image.frombytes("RGBA", (w, h), open(ours_path, "rb").read(), "raw", "BGRA")
    reduced = window.resize((w // 2, h // 3), Image.BOX)
    blurred = reduced.filter(ImageFilter.GaussianBlur(0.72 * 40))
    theirs = blurred.resize((w, h), Image.BILINEAR)
    box = (mx, my, w - mx, h - my)
    a = ours.convert("RGB").crop(box)
    b = theirs.convert("RGB").crop(box)
    difference = ImageChops.difference(a, b)
    mean = sum(ImageStat.Stat(difference).mean) / 3
    largest = max(high for low, high in difference.getextrema())
    clear = sum(1 for alpha in ours.getchannel("A").getdata() if alpha != 255)
    print(f"{mean:.3f} {largest} {clear}")


main()
