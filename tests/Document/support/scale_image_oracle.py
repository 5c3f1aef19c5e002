#!/usr/bin/env python3
"""An opaque image rescaled bilinearly from the rescaling rules alone.

  scale_image_oracle.py IN.png DW DH OUT
OUT receives DW*DH pixels as R, G, B bytes. Steps are 16.16,
(S << 16) // D, both below 2.0; the first sample sits at -(0x10000 - step)
for a step above 0.5, else at -0.5; fractions are bits 8..15 of the
position; a position before the first or on or past the last index uses that
index twice; each mix is a + floor((b - a) * f / 256), across then down.
"""
import sys

from PIL import Image


def main():
    img = Image.open(sys.argv[1]).convert('RGB')
    sw, sh = img.size
    dw, dh = int(sys.argv[2]), int(sys.argv[3])
    px = img.load()
    step_x, step_y = (sw << 16) // dw, (sh << 16) // dh
    start = lambda step: -(0x10000 - step) if step > 32767 else -32768

    def span(pos, n):
        if pos < 0:
            return 0, 0
        whole = pos >> 16
        if whole >= n - 1:
            return n - 1, n - 1
        return whole, whole + 1

    def lerp(a, b, f):
        return a + (((b - a) * f) >> 8)

    out = bytearray()
    for y in range(dh):
        py = start(step_y) + y * step_y
        ya, yb = span(py, sh)
        fy = (py >> 8) & 255
        for x in range(dw):
            qx = start(step_x) + x * step_x
            xa, xb = span(qx, sw)
            fx = (qx >> 8) & 255
            for k in range(3):
                top = lerp(px[xa, ya][k], px[xb, ya][k], fx)
                bottom = lerp(px[xa, yb][k], px[xb, yb][k], fx)
                out.append(lerp(top, bottom, fy))
    open(sys.argv[4], 'wb').write(bytes(out))


if __name__ == '__main__':
    main()
