# Models of the wet-media and effect tools' cell rules (tube, roller,
# glitter, airbrush), written from the rules in single or double precision
# as the tools compute them. Imported by the tools' tests.
import math
import numpy as np
from PaintModels import F, nearest, sample_profile


def nearest_d(x):
    # Halves away from zero, in double precision.
    return int(math.trunc(x + 0.5 if x > 0 else x - 0.5))


def tube_size(size, p):
    size = F(size); p = F(p)
    f = ((F(1) - np.sqrt(F(1) - p * p)) * F(30) + F(20)) * size / F(50)
    return F(4) + f * F(71)


def tube_tip(size):
    s = tube_size(size, 1.0)
    m = min(s, F(110))
    n = nearest(m / F(10) * m / F(120))
    cov = [1.0] * 120
    for i in range(n):
        cov[i] = cov[119 - i] = i / n
    return [F(c) for c in cov]


def tube_bead():
    return [F(1.0 - (0.5 * math.cos(2 * math.pi * i / 119) + 0.5)) for i in range(120)]


def eased_range(pl, ph, cl, ch, u):
    u = F(u)
    sm = nearest(F(256) * u * u * (F(3) - F(2) * u))
    return pl + (((cl - pl) * sm) >> 8), ph + (((ch - ph) * sm) >> 8)


def linear_range(pl, ph, cl, ch, u):
    sm = nearest(F(256) * F(u))
    return pl + (((cl - pl) * sm) >> 8), ph + (((ch - ph) * sm) >> 8)


def tube_cell(tip, bead, load_alpha, e, u, vs, p0, p1, pl, ph, cl, ch, gr, th, wet):
    """Thickness, wetness and deposit alpha of one tube cell over a wide
    head (the interpolating sampler) with a uniform load."""
    pa = sample_profile(tip, vs, 240.0)
    cov = min(255, max(0, nearest(F(load_alpha) * F(e) * pa) >> 8))
    pu = F(p0) + (F(p1) - F(p0)) * F(u)
    h = nearest(F(512) * bead[min(119, max(0, nearest(F(119) * F(vs))))] * pu)
    glo, ghi = eased_range(pl, ph, cl, ch, u)
    if ghi >= glo:
        gr = min(max(gr, glo), ghi)
    rise = max(0, glo + h - gr - th)
    th2 = min(65535, th + ((rise * cov) >> 8))
    wet2 = 65535 if h > 10 else wet
    return th2, wet2, cov


def roller_tip():
    out = []
    for i in range(120):
        t = F(i) / F(5) * F(0.97) if i < 5 else (F(119 - i) / F(5) * F(0.97) if i > 115 else F(0.97))
        out.append((F(0.96) * t / (F(1) - F(0.97959185) * (F(1) - t)),
                    F(1) - F(0.94) * t / (F(1) - F(0.98989904) * (F(1) - t))))
    return out


def roller_cell(tip, load_alpha, load_th, e, u, vs, pl, ph, cl, ch, gr, th):
    """Thickness and deposit alpha of one roller cell over a wide head with
    a uniform load."""
    pa = sample_profile(tip, vs, 240.0)
    cov = min(255, max(0, nearest(F(load_alpha) * F(e) * pa) >> 8))
    if cov == 0:
        return th, 0
    glo, ghi = linear_range(pl, ph, cl, ch, u)
    depth = F(0)
    if ghi > glo:
        depth = F(ghi - min(max(gr, glo), ghi)) / F(ghi - glo)
    alpha = min(255, max(0, nearest(F(cov) * (F(1) - F(0.5) * depth))))
    return min(65535, th + ((load_th * cov) >> 8)), alpha


class Draws:
    """The two multiply-with-carry generators of a tool's random state."""
    def __init__(self, s1, s2):
        self.s1, self.s2 = s1, s2

    def next(self):
        self.s1 = (36969 * (self.s1 & 0xFFFF) + (self.s1 >> 16) + 214013) & 0xFFFFFFFF
        self.s2 = (18000 * (self.s2 & 0xFFFF) + (self.s2 >> 16) + 0x9E3779B9) & 0xFFFFFFFF
        return (self.s1 ^ self.s2) & 0xFFFF


def falloff_table():
    def weight(d):
        t = 3.5 * d / 120.0
        return math.exp(-0.5 * t * t)
    f0 = weight(99.995)
    return np.array([(weight(math.sqrt(k)) - f0) / (1.0 - f0) for k in range(10000)], dtype=np.float32)


def glitter_dab(cells, w, h, cx, cy, r, density, choice, colour, level, draws):
    """Drops one dab of flakes into cells, a dict (x, y) -> [argb, thickness,
    gloss, level]; answers the flake count."""
    side = choice + 1
    lift = 0.5 - side / 2.0
    n = max(1, nearest_d(density * math.pi * r * r / 16.0))
    for _ in range(n):
        d1, d2, d3 = draws.next(), draws.next(), draws.next()
        rho = r * math.sqrt(d1 / 65535.0)
        ang = 2.0 * math.pi * d2 / 65536.0
        k = 0.6 + 0.4 * d3 / 65535.0
        flake = 0xFF000000
        for shift in (0, 8, 16):
            flake |= min(255, nearest_d(((colour >> shift) & 255) * k)) << shift
        x0 = math.floor(cx + rho * math.cos(ang) + lift)
        y0 = math.floor(cy + rho * math.sin(ang) + lift)
        for y in range(y0, y0 + side):
            for x in range(x0, x0 + side):
                if 0 <= x < w and 0 <= y < h:
                    c = cells.setdefault((x, y), [0, 0, 0, 0])
                    c[0] = flake
                    c[1] = min(65535, c[1] + 8 + (d3 & 7))
                    c[2] = 255
                    c[3] = level
    return n


def spray_alphas(w, h, cx, cy, r, p, tilt, direction, table, draws):
    """The alpha each cell of one airbrush dab receives, row by row over the
    cells whose band measure lies inside the falloff table."""
    turn = (1.5 - direction) * 2.0 * math.pi
    ct, st = math.cos(turn), math.sin(turn)
    shift = 1.2 * (1.0 - tilt) * r
    widen = 1.5 - 0.5 * tilt
    squash = 0.0625 * tilt + 0.9375
    scale = 10000.0 / (r * r)
    out = {}
    reach = int(3 * r) + 4
    for y in range(max(0, int(cy) - reach), min(h, int(cy) + reach)):
        for x in range(max(0, int(cx) - reach), min(w, int(cx) + reach)):
            dx, dy = x - cx, y - cy
            along = dx * ct + dy * st - shift
            across = (-dx * st + dy * ct) * widen
            k = nearest_d((across * across + along * along * squash) * scale)
            if k > 9999:
                continue
            d = draws.next()
            out[(x, y)] = min(255, nearest_d(16.0 * float(table[k]) * p * (0.5 + d / 65536.0)))
    return out
