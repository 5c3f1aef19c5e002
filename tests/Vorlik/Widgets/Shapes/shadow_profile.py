# The soft shadow's alpha at opacity 255, computed in NumPy float32 from the
# fall-off rules: argv = width height sides radius. Prints one row of
# alphas per line.
import sys
import numpy as np

f = np.float32


def gauss(v):
    v = f(v)
    return np.exp(-(v * v) / f(2))


def profile(count, near, far, radius):
    out = [f(1)] * count
    if not near and not far:
        return out
    if radius < 0:
        if count == 1:
            return out
        step = f(3.5) / f(count - 1)
        for i in range(count):
            if near and far:
                out[i] = gauss(f(i) * f(2) * step - f(3.5))
            elif far:
                out[i] = gauss(f(i) * step)
            else:
                out[count - 1 - i] = gauss(f(i) * step)
        return out
    reach = f(radius) * f(3.5)
    step = f(7) if reach <= f(0.5) else f(3.5) / reach
    n = int(reach + f(0.5)) if reach > 0 else int(reach - f(0.5))
    if near and far:
        n = min(n, (count >> 1) + (count & 1))
        for i in range(n):
            out[n - 1 - i] = gauss(f(i) * step)
            out[count - n + i] = gauss(f(i) * step)
        return out
    n = min(n, count)
    for i in range(n):
        if far:
            out[count - n + i] = gauss(f(i) * step)
        else:
            out[n - 1 - i] = gauss(f(i) * step)
    return out


w, h, sides, radius = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
horizontal = profile(w, sides & 4, sides & 8, radius)
vertical = profile(h, sides & 1, sides & 2, radius)
with np.errstate(all="ignore"):
    for y in range(h):
        row = f(255) * vertical[y]
        line = []
        for x in range(w):
            v = row * horizontal[x]
            line.append(str(int(v + f(0.5)) & 255 if v > 0 else int(v - f(0.5)) & 255))
        print(" ".join(line))
