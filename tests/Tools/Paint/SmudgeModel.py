# NumPy model of the smudge tool and palette knife, written from the
# formulas in single precision as the tool computes them: the tip, what an
# entry gathers and lays down, and what one cell becomes.
import math

from PaintModels import F, nearest, gauss


def bias(s, k):
    return s / ((F(1) / k - F(2)) * (F(1) - s) + F(1))


def smudge_tip(size, wedge):
    a, b = [], []
    for i in range(120):
        if wedge:
            w = F(i) * F(0.008333334)
            m = F(0.95) * w * w
            b.append(F(0.95) - m)
            a.append(F(0.95) * m * m / ((F(1) - m * m) * F(-0.88888884) + F(1)))
        else:
            x = F(0.94) * (F(i) - F(59.5)) / F(59.5)
            s = F(0.9025) - x * x
            b.append(F(1) - F(0.95) * bias(s, F(0.12) * min(F(size), F(1)) + F(0.85)))
            a.append(s / ((F(1) - s) * F(-0.9361702) + F(1)))
    return a, b


def smudge_gather(has, p, a, b, level, reserve, ae, palpha, pthick, pwet):
    """The entry's reserve and laid amount afterwards, and its alpha (-1 where
    it is whatever the gamma blend made of it)."""
    p, a, b = F(p), F(a), F(b)
    R = 20 * reserve
    f = F(0.7) + F(0.15) * (F(level) / F(255))
    cap = p * F(2000) * F(0.79999995)

    def dep(x):
        return nearest(min(cap, min(cap, F(x) * b) * f * (p * f + F(0.5))))

    if not has:
        M = dep(R)
        R2 = max(0, R - M)
        return min(R2 // 20, 65535), M, (255 if R2 > 0 and ae != 0 else ae)
    wk = 256 if pwet else 0
    W = pthick * wk // 3
    pickB = nearest(b * F(palpha) * F(0.7))
    if W == 0 and palpha > 251:
        W = nearest(F(palpha) * a * p * F(0.125))
    if W == 0:
        wk = 256
    if R > W:
        M = dep(R - W)
        R2 = max(0, R - M)
    else:
        M = dep(R + W)
        R2 = R + max(0, W - M)
    high = min(R2 // 20, 65535)
    if high == 0 and (M & 0xFFFF) == 0:
        pickB = nearest(F(palpha) * F(0.5) * p)
    ea = ae
    if pickB != 0:
        if W == 0:
            d = pickB // 2
        elif R < W:
            d = pickB - ((pickB * R) // W) // 2
        else:
            d = pickB - (pickB * W // (R + W)) // 2
        d = min(max(d, 0), 255)
        ea = d if ae == 0 else -1
    if M > 0 and ea != 0:
        alpha = 255
    elif pickB < ae:
        alpha = (min(max(math.floor(0.9 * ae + 0.1 * pickB + 0.5), 0), 255) * wk) >> 8
    else:
        alpha = ea
    return high, M, alpha


def smudge_cell(pa, la, lth, kind, u, v, wd, n, e, gr, pl, ph, cl, ch, p0, p1, t0, wet, calpha):
    """Thickness, wetness, the deposit's coverage and the cell's alpha before
    the deposit."""
    u, v, pa, e = F(u), F(v), F(pa), F(e)
    if kind != -1:
        along = F(1) - u if kind in (0, 3) else u
        sh = F(0.475) * (F(n) / F(65535)) + gauss(along)
        if sh <= F(0.5):
            pa = F(0)
        elif sh < F(0.73):
            pa = pa * (sh - F(0.5)) / F(0.23)
    cov = nearest(F(la) * e * pa) >> 8
    w = wet != 0
    sm = nearest(F(256) * u * u * (F(3) - F(2) * u))
    glo = pl + (((cl - pl) * sm) >> 8)
    ghi = ph + (((ch - ph) * sm) >> 8)
    if ghi >= glo:
        gr = min(max(gr, glo), ghi)
    surface = gr + (0 if w else t0 // 2)
    lt = nearest(F(0.99) * F(lth))
    x = min(max(glo + (cov * lt) // 1900 - surface, 0), 65535)
    pu = F(p0) + (F(p1) - F(p0)) * u
    pp = F(1) if pu >= F(1) else pu * pu
    s = nearest(pp * pa * F(cov) * e * F(t0 + 280) / F(65536)) if w else 0
    t1 = t0 - min(max(s, 0), max(0, t0 - 5))
    y = x - (t1 if w else 0)
    th = min(65535, t1 + ((y * cov) >> 8)) if y > 0 else t1
    wetness = wet
    alpha = calpha
    if lt > 32:
        wetness = 65535
    else:
        w4 = F(lt) / F(32)
        c1 = F(cov) + F(256 - cov) * w4
        D = ghi - glo if ghi > surface else surface - glo
        D = max(D, 1)
        r = F(surface - glo) / F(D)
        cov = nearest((c1 * w4 + c1 * r * (F(1) - w4)) * F(cov)) >> 8
        if th == 0 and lt == 0 and calpha != 0:
            kk = nearest(pu * e * pa / F(20))
            alpha = min(max(calpha + ((la - calpha + 1) * kk) // 256, 0), 255)
    return th, wetness, min(max(cov, 0), 255), alpha
