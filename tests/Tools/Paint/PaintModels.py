# NumPy models of the dry-media tools' cell arithmetic, written from the
# formulas in single precision as the tools compute them.
import numpy as np

F = np.float32


def nearest(x):
    x = F(x)
    s = x + F(0.5) if x > 0 else x - F(0.5)
    return int(np.trunc(s))


def gauss(x):
    k = F(3.5) * F(x)
    return F(np.exp(-(k * k) / F(2)))


def shape_edge(pa, kind, u, v):
    u = F(u); v = F(v)
    lo, hi = F(0), F(0.3)
    if kind == 4:
        sh = gauss(u - F(0.5)) * gauss(v - F(0.5)); lo, hi = F(0.3), F(0.63)
    elif kind == 0:
        sh = gauss(v - F(0.5)) * gauss(min(F(1), max(F(0), F(1.35) - F(1.5) * u)))
    elif kind == 1:
        sh = gauss(v - F(0.5)) * gauss(max(F(0), F(1.5) * u - F(0.35)))
    elif kind == 3:
        sh = gauss(v - F(0.5)) * gauss(F(1) - u)
    elif kind == 2:
        sh = gauss(v - F(0.5)) * gauss(u)
    else:
        return F(pa)
    if sh <= lo:
        return F(0)
    if sh < hi:
        return F(pa) * (sh - lo) / (hi - lo)
    return F(pa)


def grain_depth(pl, ph, cl, ch, gr, u):
    sm = nearest(F(256) * F(u))
    glo = pl + (((cl - pl) * sm) >> 8)
    ghi = ph + (((ch - ph) * sm) >> 8)
    if ghi == glo:
        return F(0)
    if ghi > glo:
        gr = min(max(gr, glo), ghi)
    return F(1) - F(gr - glo) / F(ghi - glo)


def sample_profile(p, v, wd):
    # The head sampler for heads wide enough to interpolate (120 / wd <= 1.7).
    a = F(v) * F(119)
    k = nearest((a - F(0.5)) * F(256))
    if k < 0:
        return F(p[0])
    if k >= 119 * 256:
        return F(p[119])
    i = k // 256
    return F(p[i]) + (F(p[i + 1]) - F(p[i])) * F(k % 256) / F(255)
