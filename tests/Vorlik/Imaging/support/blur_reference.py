#!/usr/bin/env python3
"""Impulse response of the toolkit's blur, computed independently with NumPy
as a floating-point convolution, for the imaging tests.

  blur_reference.py RADIUS SIZE [BLOCK]

Writes SIZE x SIZE little-endian float64 values, row by row, to stdout: the
response of a SIZE x SIZE image (SIZE odd) holding 1.0 in a centred
BLOCK x BLOCK square (BLOCK odd, 1 by default: the impulse response) and 0.0
elsewhere, after a blur along rows and then columns, as real numbers (no
integer truncation).

The blur of one line is a cascade of three-tap filters: one at the step
2^L with weights (w, 1 - 2w, w), w the fractional part of log2(x) + 1 over 4
(x the radius, mapped to r/2 + 1/2 below 1), then (1/4, 1/2, 1/4) at steps
2^(L-1), ..., 1. The image is large enough that the response never reaches
an edge, so the cascade is one convolution kernel, and the two directions
make it the outer product of that kernel with itself.
"""
import sys

import numpy as np


def parameters(radius):
    r = np.float32(radius)
    x = r if r >= np.float32(1.0) else r * np.float32(0.5) + np.float32(0.5)
    t = np.float32(np.log(np.float32(x))) / np.float32(0.6931472) + np.float32(1.0)
    level = int(t)
    fraction = float(t - np.float32(level))
    weight = (int(fraction * 65536.0) >> 2) / 65536.0
    return level, weight


def three_tap(step, outer):
    kernel = np.zeros(2 * step + 1)
    kernel[0] = outer
    kernel[step] = 1.0 - 2.0 * outer
    kernel[2 * step] = outer
    return kernel


def line_kernel(radius):
    level, weight = parameters(radius)
    step = 1 << level
    kernel = three_tap(step, weight)
    step >>= 1
    while step >= 1:
        kernel = np.convolve(kernel, three_tap(step, 0.25))
        step >>= 1
    return kernel


def main():
    radius = float(sys.argv[1])
    size = int(sys.argv[2])
    block = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    kernel = np.convolve(line_kernel(radius), np.ones(block))
    if kernel.size > size:
        sys.stderr.write('image too small for this radius\n')
        return 2
    line = np.zeros(size)
    start = (size - kernel.size) // 2
    line[start:start + kernel.size] = kernel
    response = np.outer(line, line).astype('<f8')
    sys.stdout.buffer.write(response.tobytes())
    sys.stdout.buffer.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main())
