#!/usr/bin/env python3
"""Reference colour conversions from Python's colorsys, written to stdout as
little-endian float32 records for the imaging tests.

  colorsys_reference.py rgb-to-hls
      For every 24-bit colour, red slowest and blue fastest: h, l, s.
  colorsys_reference.py hls-to-rgb
      For a grid of (h, l, s): the three inputs (already rounded to float32,
      so both sides start from the same values), then r, g, b in 0..1.
"""
import colorsys
import multiprocessing
import struct
import sys
from array import array


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def rgb_plane(red):
    out = array('f')
    r = red / 255.0
    for g in range(256):
        gf = g / 255.0
        for b in range(256):
            out.extend(colorsys.rgb_to_hls(r, gf, b / 255.0))
    if sys.byteorder != 'little':
        out.byteswap()
    return out.tobytes()


def hls_row(h):
    out = array('f')
    units = [f32(k / 50.0) for k in range(51)]
    for l in units:
        for s in units:
            out.extend((h, l, s))
            out.extend(colorsys.hls_to_rgb(h, l, s))
    if sys.byteorder != 'little':
        out.byteswap()
    return out.tobytes()


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else ''
    sink = sys.stdout.buffer
    with multiprocessing.Pool() as pool:
        if mode == 'rgb-to-hls':
            for chunk in pool.imap(rgb_plane, range(256)):
                sink.write(chunk)
        elif mode == 'hls-to-rgb':
            for chunk in pool.imap(hls_row, [f32(k / 120.0) for k in range(120)]):
                sink.write(chunk)
        else:
            sys.stderr.write('usage: colorsys_reference.py rgb-to-hls|hls-to-rgb\n')
            return 2
    sink.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main())
