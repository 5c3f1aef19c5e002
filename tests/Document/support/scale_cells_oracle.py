#!/usr/bin/env python3
"""Rescaled cell amounts computed from the rescaling rules alone.

  scale_cells_oracle.py IN SW SH DW DH LINEAR OUT
IN holds SW*SH records of four u16 (thickness, wetness, gloss, level); OUT
receives DW*DH such records. Steps are 16.16: (S << 16) // D. Below 2.0
both ways the cells are mixed bilinearly from a first sample at
-(0x10000 - step) (step above 0.5) or -0.5, with 8-bit fractions (linear)
or the smoothstep of the 16-bit fraction; a position before the first or on
or past the last index uses that index twice. Otherwise each cell is the
floor mean over its box [x0, x1) with x0 = x*step >> 16 and
x1 = max(x0 + 1, (x + 1)*step >> 16).
"""
import struct
import sys


def main():
    path, sw, sh, dw, dh, linear, out = sys.argv[1], *map(int, sys.argv[2:7]), sys.argv[7]
    data = open(path, 'rb').read()
    cells = [struct.unpack_from('<4H', data, i * 8) for i in range(sw * sh)]
    step_x, step_y = (sw << 16) // dw, (sh << 16) // dh
    result = []

    def span(pos, n):
        if pos < 0:
            return 0, 0
        whole = pos >> 16
        if whole >= n - 1:
            return n - 1, n - 1
        return whole, whole + 1

    def fraction(pos):
        if pos < 0:
            return 0
        if linear:
            return (pos >> 8) & 255
        f = pos & 0xFFFF
        return (((f * f) >> 16) * (0x30000 - 2 * f)) >> 24

    def lerp(a, b, f):
        return a + (((b - a) * f) >> 8)

    def start(step):
        return -(0x10000 - step) if step > 32767 else -32768

    if step_x < 0x20000 and step_y < 0x20000:
        for y in range(dh):
            py = start(step_y) + y * step_y
            ya, yb = span(py, sh)
            fy = fraction(py)
            for x in range(dw):
                px = start(step_x) + x * step_x
                xa, xb = span(px, sw)
                fx = fraction(px)
                tl, tr = cells[ya * sw + xa], cells[ya * sw + xb]
                bl, br = cells[yb * sw + xa], cells[yb * sw + xb]
                result.append([lerp(lerp(tl[k], tr[k], fx) & 0xFFFF, lerp(bl[k], br[k], fx) & 0xFFFF, fy)
                               for k in range(4)])
    else:
        def box(i, step, n):
            x0 = (i * step) >> 16
            x1 = max(x0 + 1, ((i + 1) * step) >> 16)
            return x0, min(x1, n)
        for y in range(dh):
            y0, y1 = box(y, step_y, sh)
            for x in range(dw):
                x0, x1 = box(x, step_x, sw)
                area = (x1 - x0) * (y1 - y0)
                sums = [0, 0, 0, 0]
                for yy in range(y0, y1):
                    for xx in range(x0, x1):
                        for k in range(4):
                            sums[k] += cells[yy * sw + xx][k]
                result.append([s // area for s in sums])
    with open(out, 'wb') as f:
        for r in result:
            f.write(struct.pack('<4H', *[v & 0xFFFF for v in r]))


if __name__ == '__main__':
    main()
