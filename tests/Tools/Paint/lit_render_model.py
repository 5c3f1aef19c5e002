#!/usr/bin/env python3
"""A lit render of one layer of paint cells, composed in NumPy from the
cells alone. With no paper showing, the layer's colour over nothing is the
cell's colour, a pixel's height is the cell's thickness times its alpha and
its gloss the cell's moved from zero by the alpha's weight. Over the
layer's own flat paper (opaque, colour 0xFFFFFFFA, gloss 0.2, value level
0), the cell's colour goes over the paper's in linear light (display gamma
1.7), the height is the thickness times 255 and the gloss moves from the
paper's to the cell's by the alpha's weight. The gradient is the difference
of the neighbours' heights across and down (the canvas edge repeating its
last row and column), and the lighting is the renderer's single-precision
model (tests/Document/support/light_oracle.py).

  lit_render_model.py CELLS RENDER MODEL_PNG RENDER_PNG [paper]
CELLS: i32 width, i32 height, then per cell (rows top down) u32 colour
0xAARRGGBB, u16 thickness, u8 gloss, u8 value level, little-endian.
RENDER: width × height u32 pixels of the program's render, the same order.
Writes both as RGBA PNG files for ImageMagick to compare, and prints the
number of pixels that differ in any channel, and by more than 2.
"""
import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ORACLE = os.path.join(HERE, '..', '..', 'Document', 'support', 'light_oracle.py')


def light_model():
    # The oracle's functions without its command line.
    source = open(ORACLE).read()
    source = source[:source.rindex('\nmain()')]
    space = {'__name__': 'light_oracle'}
    exec(compile(source, ORACLE, 'exec'), space)
    return space['normal'], space['shade']


def read_cells(path):
    data = open(path, 'rb').read()
    w, h = np.frombuffer(data[:8], dtype='<i4')
    cells = np.frombuffer(data[8:], dtype=np.dtype([('colour', '<u4'), ('thickness', '<u2'), ('gloss', 'u1'),
                                                  ('level', 'u1')])).reshape(h, w)
    return int(w), int(h), cells


PAPER = 0xFFFFFFFA
PAPER_GLOSS = 51
GAMMA = 1.7


def over_paper(colour):
    alpha = (colour >> 24).astype(np.float64) / 255.0
    out = np.full(colour.shape, 0xFF000000, dtype=np.int64)
    for shift in (16, 8, 0):
        c = ((colour >> shift) & 255).astype(np.float64) / 255.0
        p = ((PAPER >> shift) & 255) / 255.0
        lin = p ** GAMMA * (1.0 - alpha) + c ** GAMMA * alpha
        out |= np.rint(lin ** (1.0 / GAMMA) * 255.0).astype(np.int64) << shift
    return out


def model(cells, paper):
    colour = cells['colour'].astype(np.int64)
    alpha = colour >> 24
    height = cells['thickness'].astype(np.int64) * (255 if paper else alpha)
    padded = np.pad(height, 1, mode='edge')
    gx = padded[1:-1, :-2] - padded[1:-1, 2:]
    gy = padded[:-2, 1:-1] - padded[2:, 1:-1]
    a2 = (alpha * 257 + (alpha >> 1)) >> 8
    packed = (cells['gloss'].astype(np.int64) << 16) + cells['level'].astype(np.int64)
    if paper:
        ground = PAPER_GLOSS << 16
        aim = ((a2 * (packed - ground)) >> 8) + ground
        gloss = (((255 * aim) >> 8) & 0x00FF00FF) >> 16
        colour = over_paper(colour)
        alpha = colour >> 24
    else:
        aim = (a2 * packed) >> 8
        gloss = (((a2 * aim) >> 8) & 0x00FF00FF) >> 16
    normal, shade = light_model()
    out = np.zeros(colour.shape, dtype=np.int64)
    known = {}
    for y, x in zip(*np.nonzero(alpha)):
        key = (int(gx[y, x]), int(gy[y, x]), int(colour[y, x]), int(gloss[y, x]))
        if key not in known:
            known[key] = shade(normal(key[0], key[1]), key[2], key[3])
        out[y, x] = known[key]
    return out


def rgba(pixels):
    p = pixels.astype(np.uint32)
    return np.stack([(p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24], axis=2).astype(np.uint8)


def main():
    w, h, cells = read_cells(sys.argv[1])
    render = np.frombuffer(open(sys.argv[2], 'rb').read(), dtype='<u4').reshape(h, w)
    expected = model(cells, len(sys.argv) > 5 and sys.argv[5] == 'paper')
    a, b = rgba(expected), rgba(render)
    Image.fromarray(a, 'RGBA').save(sys.argv[3])
    Image.fromarray(b, 'RGBA').save(sys.argv[4])
    diff = np.abs(a.astype(int) - b.astype(int)).max(axis=2)
    print(int((diff > 0).sum()), int((diff > 2).sum()))


main()
