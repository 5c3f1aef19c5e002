"""Reference pictures for the widget effects, made without the program.

Usage: effect_models.py COMMAND ARGS...

Images are raw 32-bit little-endian words 0xAARRGGBB, row by row. Every
command writes its answer to the last argument.

  rect_shadow W H RADIUS OX OY OPACITY COLOUR BG MARGIN INSIDE OUTSIDE ALPHA_OUT IMAGE_OUT
      A NumPy float32 model of the two falloff profiles and the soft
      rectangle: ALPHA_OUT holds the alpha drawn at each pixel (0xFFFFFFFF
      where nothing is drawn), IMAGE_OUT the picture with the colour laid
      over BG by plain "over" arithmetic in floating point.
  rect_glow W H RADIUS OX OY OPACITY COLOUR BG MARGIN OUTSIDE OUT
      The glow of a plain widget: the same profiles, the light added to a
      background dark enough that no channel overflows.
  silhouette KIND PNG RADIUS OX OY OPACITY COLOUR BG SIGMA OUTSIDE MARGIN OUT
      KIND is shadow, glow or cutout: the effect's steps on the PNG's alpha
      with Pillow's GaussianBlur at SIGMA standing in for the box-blur
      cascade.
  border W H MARGIN OPACITY BG TOP LEFT RIGHT BOTTOM OUT
      cairo fills the four one-pixel edges with OVER in the order left,
      top, right, bottom.
  gradient_index TYPE ANGLE CX CY W H DRAWING OUT
      The table index of every pixel by the linear, radial and angular
      formulas (i32 words, before they are pulled onto the table).
  gradient_cairo TYPE ANGLE CX CY W H OUT
      cairo's linear or radial black-to-white pattern painted over black.
  compose MODE W H ALPHA BEFORE SOURCE OUT
      MODE 1 to 3: ImageMagick's Multiply, Screen and Overlay of SOURCE over
      BEFORE. Modes 0, 4, 5, 6: the integer formulas in NumPy.
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

F32 = np.float32


def read_raw(path, w, h):
    return np.fromfile(path, dtype='<u4').reshape(h, w)


def write_raw(path, words):
    np.asarray(words, dtype='<u4').tofile(path)


def channels(words):
    words = np.asarray(words, dtype=np.uint32)
    return [((words >> s) & 0xFF).astype(np.int64) for s in (16, 8, 0)]


def pack(alpha, r, g, b):
    return ((np.asarray(alpha, dtype=np.uint32) << 24) | (np.asarray(r, dtype=np.uint32) << 16)
            | (np.asarray(g, dtype=np.uint32) << 8) | np.asarray(b, dtype=np.uint32))


def grow(radius):
    return int(F32(2.2) * F32(radius))


def half_away(v):
    return np.where(v > 0, np.trunc(v + 0.5), np.trunc(v - 0.5))


def profile(length, radius):
    s = F32(3.5) * F32(radius)
    step = F32(3.5) / s if s > F32(0.5) else F32(7.0)
    ramp = int(half_away(np.array([s]))[0])
    k = np.ones(length, dtype=F32)
    n = min(ramp, (length + 1) // 2)
    for i in range(n):
        t = F32(i) * step
        v = np.exp(-(t * t) * F32(0.5), dtype=F32)
        k[n - 1 - i] = v
        k[length - n + i] = v
    return k


def over_float(bg, colour, alpha):
    """Plain "over" of an opaque colour at alpha (0..255) onto bg."""
    br, bgc, bb = channels(bg)
    cr, cg, cb = [(colour >> s) & 0xFF for s in (16, 8, 0)]
    t = alpha / 255.0
    out = [np.rint(b * (1 - t) + c * t).astype(np.int64) for b, c in ((br, cr), (bgc, cg), (bb, cb))]
    return pack((np.asarray(bg, dtype=np.uint32) >> 24), *out)


def rect_shadow(a):
    w, h = int(a[0]), int(a[1])
    radius = F32(float(a[2]))
    ox, oy, opacity = int(a[3]), int(a[4]), int(a[5])
    colour, bg, margin = int(a[6], 0), int(a[7], 0), int(a[8])
    inside, outside = int(a[9]), int(a[10])
    d = grow(radius)
    kx = profile(w + 2 * d, radius)
    ky = profile(h + 2 * d, radius)
    left, top, right, bottom = ox - d, oy - d, ox + w + d, oy + h + d
    if inside:
        left, top, right, bottom = max(left, 0), max(top, 0), min(right, w), min(bottom, h)
    tw, th = w + 2 * margin, h + 2 * margin
    alpha = np.full((th, tw), 0xFFFFFFFF, dtype=np.uint64)
    amount = F32(opacity + 1)
    for ty in range(th):
        y = ty - margin
        if y < top or y >= bottom:
            continue
        r = amount * ky[y + d - oy]
        for tx in range(tw):
            x = tx - margin
            if x < left or x >= right:
                continue
            if outside and 0 <= x < w and 0 <= y < h:
                continue
            v = F32(r * kx[x + d - ox])
            alpha[ty, tx] = min(int(half_away(np.array([v], dtype=np.float64))[0]), 255)
    write_raw(a[11], alpha.astype(np.uint32))
    drawn = np.where(alpha == 0xFFFFFFFF, 0, alpha).astype(np.float64)
    write_raw(a[12], over_float(np.full((th, tw), bg, dtype=np.uint32), colour, drawn))


def rect_glow(a):
    w, h = int(a[0]), int(a[1])
    radius = F32(float(a[2]))
    ox, oy, opacity = int(a[3]), int(a[4]), int(a[5])
    colour, bg, margin, outside = int(a[6], 0), int(a[7], 0), int(a[8]), int(a[9])
    d = grow(radius)
    kx = profile(w + 2 * d, radius)
    ky = profile(h + 2 * d, radius)
    tw, th = w + 2 * margin, h + 2 * margin
    amount = np.zeros((th, tw))
    scale = F32(2 * opacity + 2)
    for ty in range(th):
        y = ty - margin
        if not (0 <= y + d - oy < h + 2 * d):
            continue
        r = F32(scale * ky[y + d - oy])
        for tx in range(tw):
            x = tx - margin
            if not (0 <= x + d - ox < w + 2 * d):
                continue
            if outside and 0 <= x < w and 0 <= y < h:
                continue
            amount[ty, tx] = half_away(np.array([float(F32(r * kx[x + d - ox]))]))[0]
    ca = (colour >> 24) & 0xFF
    target = np.full((th, tw), bg, dtype=np.uint32)
    res = []
    for b, c in zip(channels(target), [(colour >> s_) & 0xFF for s_ in (16, 8, 0)]):
        res.append(b + np.floor(c * ca * amount / 65536).astype(np.int64))
    write_raw(a[10], pack(np.full((th, tw), 0xFF), *res))


def gaussian(plane, sigma, pad):
    """Pillow's GaussianBlur of a 0..255 plane, with room around it."""
    from PIL import Image, ImageFilter
    big = np.pad(plane, pad)
    image = Image.fromarray(np.clip(np.rint(big), 0, 255).astype(np.uint8), 'L')
    blurred = np.asarray(image.filter(ImageFilter.GaussianBlur(sigma)), dtype=np.float64)
    return blurred[pad:pad + plane.shape[0], pad:pad + plane.shape[1]]


def silhouette(a):
    from PIL import Image
    kind, png = a[0], a[1]
    radius = F32(float(a[2]))
    ox, oy, opacity = int(a[3]), int(a[4]), int(a[5])
    colour, bg = int(a[6], 0), int(a[7], 0)
    sigma, outside, margin, out = float(a[8]), int(a[9]), int(a[10]), a[11]
    alpha = np.asarray(Image.open(png).convert('RGBA'), dtype=np.float64)[:, :, 3]
    h, w = alpha.shape
    d = grow(radius)
    pad = int(4 * sigma) + 4
    tw, th = w + 2 * margin, h + 2 * margin
    target = np.full((th, tw), bg, dtype=np.uint32)
    amount = np.zeros((th, tw))
    if kind in ('shadow', 'glow'):
        work = np.zeros((h + 2 * d, w + 2 * d))
        work[d:d + h, d:d + w] = alpha
        blurred = gaussian(work, sigma, pad) if sigma > 0 else work
        for ty in range(th):
            for tx in range(tw):
                x, y = tx - margin, ty - margin
                mx, my = x + d - ox, y + d - oy
                if not (0 <= mx < w + 2 * d and 0 <= my < h + 2 * d):
                    continue
                m = blurred[my, mx]
                if kind == 'shadow' and outside and 0 <= x < w and 0 <= y < h:
                    m = m * (256 - alpha[y, x]) / 256
                if kind == 'glow' and outside and 0 <= x < w and 0 <= y < h:
                    continue
                scale = opacity + 1 if kind == 'shadow' else 2 * opacity + 2
                amount[ty, tx] = scale * m / 256
    else:
        work = np.zeros((h + 2 * d, w + 2 * d))
        work[d:d + h, d:d + w] = alpha
        blurred = (gaussian(work, sigma, pad) if sigma > 0 else work) / 255.0
        for y in range(h):
            for x in range(w):
                sx, sy = x - ox + d, y - oy + d
                if 0 <= sx < w + 2 * d and 0 <= sy < h + 2 * d:
                    cut = (alpha[y, x] + 1) * (1 - blurred[sy, sx])
                else:
                    cut = 255
                amount[y + margin, x + margin] = (opacity + 1) * cut / 256
    br, bgc, bb = channels(target)
    cols = [(colour >> s) & 0xFF for s in (16, 8, 0)]
    if kind == 'glow':
        ca = (colour >> 24) & 0xFF
        res = [b + c * ca * amount / 65536 for b, c in zip((br, bgc, bb), cols)]
    else:
        res = [b + (c - b) * amount / 256 for b, c in zip((br, bgc, bb), cols)]
    res = [np.clip(np.rint(v), 0, 255).astype(np.int64) for v in res]
    write_raw(out, pack(np.full((th, tw), (bg >> 24) & 0xFF), *res))


def border(a):
    import cairo
    w, h, margin, opacity = int(a[0]), int(a[1]), int(a[2]), int(a[3])
    bg = int(a[4], 0)
    top, left, right, bottom = (int(v, 0) for v in a[5:9])
    tw, th = w + 2 * margin, h + 2 * margin
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, tw, th)
    cr = cairo.Context(surface)

    def rgba(c, alpha):
        return ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha / 255.0

    cr.set_source_rgba(*rgba(bg, 255))
    cr.paint()
    a8 = opacity + 1
    for colour, (x, y, ww, hh) in ((left, (0, 0, 1, h)), (top, (0, 0, w, 1)), (right, (w - 1, 0, 1, h)),
                                   (bottom, (0, h - 1, w, 1))):
        scaled = (((colour >> 8) * a8) >> 24) & 0xFF
        cr.set_source_rgba(*rgba(colour, scaled))
        cr.rectangle(margin + x, margin + y, ww, hh)
        cr.fill()
    surface.flush()
    data = np.frombuffer(surface.get_data(), dtype='<u4').reshape(th, surface.get_stride() // 4)[:, :tw]
    write_raw(a[9], data)


def gradient_setup(kind, angle, cx, cy, w, h):
    return int(kind), F32(float(angle)), F32(float(cx)), F32(float(cy)), int(w), int(h)


def gradient_index(a):
    kind, angle, cx, cy, w, h = gradient_setup(*a[:6])
    drawing = int(a[6])
    ys, xs = np.mgrid[0:h, 0:w]
    two_pi = F32(6.2831855)
    if kind == 0:
        theta = F32(angle * two_pi)
        sn, cs = F32(math.sin(theta)), F32(math.cos(theta))
        length = F32(abs(F32(h) * cs) + abs(F32(w) * sn))
        dx = int(half_away(np.array([float(F32(-sn / length)) * 65535.0 * 4095.0]))[0])
        dy = int(half_away(np.array([float(F32(cs / length)) * 65535.0 * 4095.0]))[0])
        k = 0x7FF8000 if drawing else 0x7FF7001
        start = k - int(dx * w / 2) - int(dy * h / 2)
        value = (start + dx * xs.astype(np.int64) + dy * ys.astype(np.int64)) & 0xFFFFFFFF
        signed = np.where(value >= 2 ** 31, value - 2 ** 32, value)
        index = signed >> 16
    else:
        icx = int(half_away(np.array([float(F32(F32(w) * cx))]))[0])
        icy = int(half_away(np.array([float(F32(F32(h) * cy))]))[0])
        if kind == 1:
            fx = cx if cx > F32(0.5) else F32(1.0) - cx
            fy = cy if cy > F32(0.5) else F32(1.0) - cy
            rx, ry = float(F32(fx * F32(w))), float(F32(fy * F32(h)))
            scale = 4095.0 / math.sqrt(rx * rx + ry * ry)
            if drawing:
                scale = float(F32(scale))
            d2 = (xs - icx).astype(np.int64) ** 2 + (ys - icy).astype(np.int64) ** 2
            index = half_away(np.sqrt(d2.astype(np.float64)) * scale).astype(np.int64)
        else:
            phi = F32((F32(1.0) - angle - F32(0.25)) * two_pi)
            if phi > two_pi:
                phi = F32(phi - two_pi)
            elif phi < 0:
                phi = F32(phi + two_pi)
            phi = F32(float(phi) + math.pi)
            ang = (np.arctan2((ys - icy).astype(np.float64), (xs - icx).astype(np.float64)) + float(phi)).astype(F32)
            ang = np.where(ang > two_pi, (ang - two_pi).astype(F32), ang)
            index = half_away((ang * F32(651.7395)).astype(F32).astype(np.float64)).astype(np.int64)
    write_raw(a[7], (index & 0xFFFFFFFF).astype(np.uint32))


def gradient_cairo(a):
    import cairo
    kind, angle, cx, cy, w, h = gradient_setup(*a[:6])
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    cr = cairo.Context(surface)
    cr.set_source_rgb(0, 0, 0)
    cr.paint()
    if kind == 0:
        theta = float(angle) * 2 * math.pi
        sn, cs = math.sin(theta), math.cos(theta)
        length = abs(h * cs) + abs(w * sn)
        mx, my = w / 2 + 0.5, h / 2 + 0.5
        dx, dy = -sn * length / 2, cs * length / 2
        pattern = cairo.LinearGradient(mx - dx, my - dy, mx + dx, my + dy)
    else:
        icx, icy = round(w * float(cx)), round(h * float(cy))
        fx = float(cx) if cx > 0.5 else 1 - float(cx)
        fy = float(cy) if cy > 0.5 else 1 - float(cy)
        radius = math.hypot(fx * w, fy * h)
        pattern = cairo.RadialGradient(icx + 0.5, icy + 0.5, 0, icx + 0.5, icy + 0.5, radius)
    pattern.add_color_stop_rgb(0, 0, 0, 0)
    pattern.add_color_stop_rgb(1, 1, 1, 1)
    pattern.set_extend(cairo.EXTEND_PAD)
    cr.set_source(pattern)
    cr.paint()
    surface.flush()
    data = np.frombuffer(surface.get_data(), dtype='<u4').reshape(h, surface.get_stride() // 4)[:, :w]
    write_raw(a[6], data)


def magick(mode, before, source, w, h):
    from PIL import Image

    def to_png(words, path):
        r, g, b = channels(words)
        Image.fromarray(np.dstack([r, g, b]).astype(np.uint8), 'RGB').save(path)

    with tempfile.TemporaryDirectory() as folder:
        dst, src, out = (os.path.join(folder, n) for n in ('dst.png', 'src.png', 'out.png'))
        to_png(before, dst)
        to_png(source, src)
        op = {1: 'Multiply', 2: 'Screen', 3: 'Overlay'}[mode]
        subprocess.run(['convert', dst, src, '-compose', op, '-composite', out], check=True)
        rgb = np.asarray(Image.open(out).convert('RGB'), dtype=np.int64)
    return rgb[:, :, 0], rgb[:, :, 1], rgb[:, :, 2]


def compose(a):
    mode, w, h, alpha = int(a[0]), int(a[1]), int(a[2]), int(a[3])
    before = read_raw(a[4], w, h)
    source = read_raw(a[5], w, h)
    if mode in (1, 2, 3):
        res = magick(mode, before, source, w, h)
    else:
        res = []
        for d, s in zip(channels(before), channels(source)):
            if mode == 0:
                # Each channel moves toward the source: d + floor((s - d + 1) n / 256).
                v = d + np.floor_divide((s - d + 1) * alpha, 256) if alpha < 255 else s
            elif mode == 4:
                v = (d * 65536 + (256 - d) * (s + 1) * alpha) >> 16
            elif mode == 5:
                v = (d * 65536 - d * (256 - s) * alpha) >> 16
            else:
                t = (128 - s) * (alpha + 1) + 1
                q = d - (((d + 1) * d) >> 8)
                v = (d - np.floor_divide(t * q, 32768)) & 255
            res.append(v)
    write_raw(a[6], pack(before >> 24, *res))


COMMANDS = {
    'rect_shadow': rect_shadow,
    'rect_glow': rect_glow,
    'silhouette': silhouette,
    'border': border,
    'gradient_index': gradient_index,
    'gradient_cairo': gradient_cairo,
    'compose': compose,
}

if __name__ == '__main__':
    COMMANDS[sys.argv[1]](sys.argv[2:])
