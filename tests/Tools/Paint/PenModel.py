# NumPy model of the ink pen, written from the formulas in single precision
# as the tool computes them: the tip and what one cell becomes.
import numpy as np

from PaintModels import F, nearest, shape_edge


def bias(s, k):
    return s / ((F(1) / k - F(2)) * (F(1) - s) + F(1))


def pen_tip(size, flow, covering):
    a, b = [], []
    for i in range(120):
        if covering:
            x = F(0.97) * (F(i) - F(59.5)) / F(59.5)
            s = F(0.9409) - x * x
            # The pick-up bias is kept below 1 (sizes above 1 count as 1).
            b.append(F(1) - F(0.95) * bias(s, F(0.12) * min(F(size), F(1)) + F(0.84)))
        else:
            x = (F(i) - F(59.5)) / F(59.5)
            s = F(1) - x * x
            b.append(F(1) - F(0.95) * s / ((F(1) - s) * F(-0.75) + F(1)))
        a.append(bias(s, F(0.2) * F(flow) + F(0.6)))
    return a, b


def scale_alpha(colour, k):
    return (colour & 0xFFFFFF) | ((((colour >> 8) * k) >> 24) << 24)


def pen_cell(pa, kind, u, v, e, load, last, flow, cover, gr, pl, ph, cl, ch, p0, p1, t, wet, colour, under):
    """Thickness, wetness and colour of the cell before the deposit, then the
    deposit's alpha and channels."""
    u, e, flow = F(u), F(e), F(flow)
    pa = shape_edge(F(pa), kind, u, v)
    A = load >> 24
    lr, lg, lb = (load >> 16) & 255, (load >> 8) & 255, load & 255
    base = pa * e * F(A) / F(256)
    if F(last) < F(2.5):
        base = base * F(last) / F(2.5)
    cv = pa * e if cover else pa * e * F(A) / F(255)
    flat = min(cv, F(210))
    sm = nearest(F(256) * u)
    glo = pl + (((cl - pl) * sm) >> 8)
    ghi = ph + (((ch - ph) * sm) >> 8)
    above = gr - glo if ghi < glo else min(max(gr - glo, 0), ghi - glo)
    rel = F(above) / F(max(1, ghi - glo))
    pu = F(p0) + (F(p1) - F(p0)) * u
    q = min(F(1), F(1.2) * F(np.sqrt(max(F(0), pu))))
    fr = max(F(0), F(0.3) * q + rel + q * pa) / (F(0.3) * q + F(0.7))
    grainy = min(F(210), max(q, F(0.2)) * base * fr * fr)
    ink = grainy + flow * (flat - grainy)
    S = lr + lg + lb
    if not cover and S > 384:
        ink = ink * (F(1) - F(S - 384) / F(384))
    inkA = nearest(ink)
    d = nearest(F(t) * (q - F(0.5)) * F(0.8) * pa + F(0.5))
    th = t - min(max(d, 0), t)
    if th == 0:
        wet = wet - ((wet * max(inkA, 0)) >> 8)
        thin = nearest(F(70) * flow * pa / (F(3) - F(2) * pa))
        colour = scale_alpha(colour, min(max(256 - thin, 0), 256))
    s = nearest(F(256) * flow)

    def channel(i, w):
        if not cover or i < w:
            return min(i, w)
        return w + (((i - w) * (256 - s)) >> 8)

    ur, ug, ub = (under >> 16) & 255, (under >> 8) & 255, under & 255
    return th, wet, colour, inkA, channel(lr, ur), channel(lg, ug), channel(lb, ub)
