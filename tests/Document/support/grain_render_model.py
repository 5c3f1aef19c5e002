#!/usr/bin/env python3
"""The lit render of a canvas whose only layer holds no paint, over its own
grained paper, worked out from the renderer's description alone.

The layer is an opaque normal base (opacity and paper opacity 1), so every
pixel is the paper colour, lit. Its relief is the grain alone: for height
row r and column x the paper's 8-bit image is sampled bilinearly at the
16.16 position (x * k, r * k), both wrapping around the image (the
neighbour of its last row or column is its first), k = round(65536 / z),
z the zoom of the grain scale s (q = s * s; z = 2q + 0.5 below q = 0.25,
else (q - 0.25) / 0.75 * 3 + 1). With D = the depth * 512 rounded half
away from zero, t = the sample (minus 255 when D < 0) and the layer's
height weight w = 255, the grain entry is ((D * t + 1) * w) >> 8. The
gradient is the difference of the neighbours' entries across and down (the
edges repeat their own), and the light is the single-precision model of
light_oracle.py with the paper's gloss.

  grain_render_model.py PAPER PW PH WIDTH HEIGHT SCALE DEPTH COLOUR GLOSS OUT
PAPER: PW * PH bytes, rows top down. COLOUR: the paper colour 0xAARRGGBB in
decimal (opaque); GLOSS: the paper gloss 0..1. OUT receives WIDTH * HEIGHT
little-endian u32 pixels, rows top down. Prints the grain step and depth.
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def light_model():
    # The oracle's functions without its command line.
    path = os.path.join(HERE, 'light_oracle.py')
    source = open(path).read()
    source = source[:source.rindex('\nmain()')]
    space = {'__name__': 'light_oracle'}
    exec(compile(source, path, 'exec'), space)
    return space['normal'], space['shade']


def round_away(v):
    return int(v - 0.5) if v < 0 else int(v + 0.5)


def grain_step(scale):
    q = scale * scale
    zoom = 2 * q + 0.5 if q < 0.25 else (q - 0.25) / 0.75 * 3 + 1
    return round_away(65536 / zoom)


def grain_entries(paper, width, height, step, depth):
    ph, pw = paper.shape
    p = paper.astype(np.int64)
    rows = (np.arange(height, dtype=np.int64) * step) % (ph << 16)
    cols = (np.arange(width, dtype=np.int64) * step) % (pw << 16)
    r0, c0 = rows >> 16, cols >> 16
    r1, c1 = (r0 + 1) % ph, (c0 + 1) % pw
    fy = ((rows >> 8) & 255)[:, None]
    fx = ((cols >> 8) & 255)[None, :]
    top0, top1 = p[r0][:, c0], p[r0][:, c1]
    bottom0, bottom1 = p[r1][:, c0], p[r1][:, c1]
    upper = top0 + (((top1 - top0) * fx) >> 8)
    lower = bottom0 + (((bottom1 - bottom0) * fx) >> 8)
    t = (upper + (((lower - upper) * fy) >> 8)) & 255
    if depth < 0:
        t = t - 255
    return ((depth * t + 1) * 255) >> 8


def main():
    paper_path, pw, ph, width, height = sys.argv[1], *(int(a) for a in sys.argv[2:6])
    scale, depth_fraction = float(sys.argv[6]), float(sys.argv[7])
    colour, gloss_fraction, out = int(sys.argv[8]), float(sys.argv[9]), sys.argv[10]
    paper = np.frombuffer(open(paper_path, 'rb').read(), dtype=np.uint8).reshape(ph, pw)
    step = grain_step(scale)
    depth = round_away(depth_fraction * 512)
    e = grain_entries(paper, width, height, step, depth)
    padded = np.pad(e, 1, mode='edge')
    gx = padded[1:-1, :-2] - padded[1:-1, 2:]
    gy = padded[:-2, 1:-1] - padded[2:, 1:-1]
    # The gloss entry moved from nothing towards the paper's (gloss, level)
    # pair by the paper's 255 parts in 256; its gloss byte lights the pixel.
    paper_pair = round_away(gloss_fraction * 255) << 16
    gloss = (((255 * paper_pair) >> 8) & 0x00FF00FF) >> 16
    normal, shade = light_model()
    known = {}
    pixels = np.zeros((height, width), dtype='<u4')
    for y in range(height):
        for x in range(width):
            key = (int(gx[y, x]), int(gy[y, x]))
            if key not in known:
                known[key] = shade(normal(key[0], key[1]), colour, gloss)
            pixels[y, x] = known[key]
    open(out, 'wb').write(pixels.tobytes())
    print(step, depth)


main()
