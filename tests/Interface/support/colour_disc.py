#!/usr/bin/env python3
"""The colour picker's disc and slider as the drawing rules give them,
computed with colorsys (h, l, s order) and math.atan2, compared with what
the program drew. Usage:
colour_disc.py <mode> <colour 0xAARRGGBB> <disc.raw> <disc shape.png>
               <slider.raw> <slider shape.png>
The .raw files hold the images' pixels as little-endian 32-bit ARGB words,
row by row, at the size of the shape pictures. Prints one line:
"<bad disc channels> <bad slider channels> <first mismatch or ->", a
channel counting as bad when it is more than 1 away."""
import colorsys
import math
import struct
import sys

from PIL import Image


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def byte(value):
    return int(math.floor(value * 255.0 + 0.5)) & 0xFF


def hls_bytes(h, l, s):
    return tuple(byte(c) for c in colorsys.hls_to_rgb(h, l, s))


def disc_rgb(mode, angle, radius, hue):
    if mode == 0:
        return hls_bytes(angle, radius, 1.0)
    if mode == 1:
        return hls_bytes(angle, 0.5, radius)
    if mode == 2:
        return hls_bytes(hue, angle, radius)
    if mode == 3:
        return (byte(angle), byte(radius), 0)
    if mode == 4:
        return (byte(angle), 0, byte(radius))
    return (0, byte(radius), byte(angle))


def slider_rgb(mode, v, h, l, s):
    if mode == 0:
        return hls_bytes(h, l, v)
    if mode == 1:
        return hls_bytes(h, v, s)
    if mode == 2:
        return hls_bytes(v, 0.5, 1.0)
    if mode == 3:
        return (0, 0, byte(v))
    if mode == 4:
        return (0, byte(v), 0)
    return (byte(v), 0, 0)


def words(path, count):
    with open(path, "rb") as f:
        data = f.read()
    return struct.unpack("<%dI" % count, data[: count * 4])


def channels(word):
    return ((word >> 24) & 255, (word >> 16) & 255, (word >> 8) & 255, word & 255)


def compare(got, want, where, first):
    bad = sum(1 for g, w in zip(got, want) if abs(g - w) > 1)
    if bad and first[0] is None:
        first[0] = "%s got %s want %s" % (where, got, want)
    return bad


def main():
    mode = int(sys.argv[1])
    colour = int(sys.argv[2], 16)
    _, r, g, b = channels(colour)
    h, l, s = colorsys.rgb_to_hls(r / 255.0, g / 255.0, b / 255.0)
    first = [None]

    shape = Image.open(sys.argv[4]).convert("RGBA")
    w, hgt = shape.size
    disc = words(sys.argv[3], w * hgt)
    bad_disc = 0
    for y in range(hgt):
        for x in range(w):
            dx, dy = w - 1 - x, hgt - 1 - y
            d2 = dx * dx + dy * dy
            if d2 > w * w:
                continue
            radius = max((math.sqrt(d2) - 24.0) / (w - 24.0), 0.0)
            angle = f32(math.atan2(dy, dx)) / f32(math.pi) * 2.0
            want = (shape.getpixel((x, y))[3],) + disc_rgb(mode, angle, radius, h)
            bad_disc += compare(channels(disc[y * w + x]), want, "disc (%d, %d)" % (x, y), first)

    bar = Image.open(sys.argv[6]).convert("RGBA")
    sw, sh = bar.size
    slider = words(sys.argv[5], sw * sh)
    bad_slider = 0
    for i in range(sh):
        v = 1.0 - i * (1.0 / sh)
        rgb = slider_rgb(mode, v, h, l, s)
        for x in range(sw):
            want = (bar.getpixel((x, i))[3],) + rgb
            bad_slider += compare(channels(slider[i * sw + x]), want, "slider (%d, %d)" % (x, i), first)

    print(bad_disc, bad_slider, first[0] or "-")


main()
