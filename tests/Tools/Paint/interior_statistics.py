#!/usr/bin/env python3
"""The interior of a straight stroke of every paint tool, from the cells the
stroke replay program writes, against the numbers of each tool's own rules.

  interior_statistics.py STROKEREPLAY FOLDER [TOOL ...]

For each tool (all of them when none is named), at three sizes and two
pressures, a straight stroke across a 320 x 256 canvas with no paper is
written as a recording and replayed by the real tool; the tools that move
or remove paint stroke through a ground of even paint laid first. The
cells of the stroke's middle (away from the ramp at its start and the
closing dabs) and of the middle half of the band it painted are the
interior, on which each check runs:

  thickness  every interior cell within the bounds the tool's rules give
             at that pressure (below)
  colour     the colour of every painted interior cell is the one colour
             the load carries (glitter: the colour scaled by one factor)
  streaks    oil only: thickness changes along the stroke at most a
             quarter as much as across it, and the lit render's blue
             channel lies within a band of 60 levels over 95 % of the
             interior (with no paper)

One line per check: "<tool> <size> <pressure> <check> ok|FAIL <detail>";
the exit status is 1 when any check failed, 2 when a replay did not run.
"""
import os
import subprocess
import sys

import numpy as np

WIDTH, HEIGHT = 320, 256
ROW = 128
START, END = 30.0, 290.0
# Columns of the stroke's middle: past the oil brush's ramp-in (50 cells of
# travel) and its head, and short of the closing dabs.
MIDDLE = (120, 221)
COLOUR = 0xFF336699
PRESSURES = (0.45, 0.9)

# The ground the tools that work on paint stroke through: even, opaque,
# wet paint.
GROUND_COLOUR = 0xFFC08040
GROUND_THICKNESS = 600


def nearest(x):
    return int(np.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def gauss(x):
    return np.exp(-(3.5 * x) ** 2 / 2)


def bias(s, k):
    return s / ((1 / k - 2) * (1 - s) + 1)


def oil_bounds(p):
    # Default oil: load amount 0.5 (reserve 13750, times 20 far above the
    # cap), dilution 0.25, colour value 0. An entry lays down
    # M = min(cap, cap * f * (p f + 0.5)) with cap = 2000 p (1.3 - 2 * 0.25)
    # and f from the streak noise n: f = n + 0.2 (1 - n), so 0.2 <= f <= 1.
    # The cell takes lt = nearest(0.6 M), and with full coverage (255) on no
    # paper its thickness is (255 lt) / 1900.
    cap = 2000 * p * 0.8
    low = cap * 0.2 * (p * 0.2 + 0.5)
    return (255 * nearest(0.6 * low)) // 1900, (255 * nearest(0.6 * cap)) // 1900


def smudge_top(p):
    # What the knife lays is at most its cap, p * 2000 * 0.8, taken as
    # lt = nearest(0.99 M); it raises a cell to (255 lt) / 1900 at most, or
    # leaves it scraped below its old thickness.
    return max(GROUND_THICKNESS, (255 * nearest(0.99 * 1600 * p)) // 1900)


def eraser_top(p):
    # n = nearest(p^2 pa e / 240 (T + 280)) with e = 256 inside the quad and
    # pa at least bias(Gauss(0.5), 0.75) in the middle half of the head.
    pa = bias(gauss(0.5), 0.75)
    n = nearest(p * p * pa * 256 / 240 * (GROUND_THICKNESS + 280))
    return max(0, GROUND_THICKNESS - n)


TOOLS = [
    # name, id, sizes, ground, thickness bounds (lo, hi) at pressure p
    ('oil', 4900, (0.25, 0.5, 0.75), False, oil_bounds),
    ('pencil', 4901, (0.25, 0.5, 0.75), False, lambda p: (0, 0)),
    ('crayon', 4902, (0.25, 0.5, 0.75), False, lambda p: (0, 0)),
    ('chalk', 4903, (0.25, 0.5, 0.75), False, lambda p: (0, 0)),
    ('pen', 4904, (0.25, 0.5, 0.75), False, lambda p: (0, 0)),
    ('knife', 4905, (0.25, 0.5, 0.75), True, lambda p: (5, smudge_top(p))),
    ('eraser', 4906, (0.25, 0.5, 0.75), True, lambda p: (0, eraser_top(p))),
    ('smudge', 4907, (0.25, 0.5, 0.75), True, lambda p: (5, smudge_top(p))),
    # The tube raises a bead of at most 512 p in its middle, at least half
    # that over the middle half of the head.
    ('tube', 4908, (0.25, 0.5, 0.75), False, lambda p: (nearest(0.45 * 512 * p), nearest(512 * p) + 1)),
    # Each flake raises its cells by 8 to 15; a few may land on one cell.
    ('glitter', 4913, (0.25, 0.5, 0.75), False, lambda p: (0, 60)),
    ('airbrush', 4914, (0.25, 0.5, 0.75), False, lambda p: (0, 0)),
    # The roller's load carries 0 to 3 of paint a pass; two quads may share
    # a cell.
    ('roller', 4915, (0.1, 0.2, 0.35), False, lambda p: (0, 6)),
]


def recording(tool_id, size, p):
    lines = ['velmora-stroke 1', 'tool %d' % tool_id, 'size %g' % size, 'response 0.5',
             'colour %08X' % COLOUR, 'zoom 1', 'canvas %d %d' % (WIDTH, HEIGHT), 'grain 0 65536', 'strokes 1']
    for k in range(3, 0, -1):
        lines.append('hover %d %.4f %.4f' % (100 - 10 * k, START - 2 * k, ROW))
    n = 75
    for i in range(n + 1):
        kind = 'down' if i == 0 else ('up' if i == n else 'move')
        x = START + (END - START) * i / n
        lines.append('%s %d %.4f %.4f %.4f 1.0000 0.0000 1' % (kind, 100 + 16 * i, x, ROW, p))
    return '\n'.join(lines) + '\n'


def cell_array(words):
    """A structured array over the replay program's cell file body."""
    kind = np.dtype([('colour', '<u4'), ('thickness', '<u2'), ('wetness', '<u2'), ('gloss', 'u1'), ('level', 'u1')])
    return np.frombuffer(words, dtype=kind)


def write_ground(path):
    cells = np.zeros(WIDTH * HEIGHT, dtype=cell_array(b'').dtype)
    cells['colour'] = GROUND_COLOUR
    cells['thickness'] = GROUND_THICKNESS
    cells['wetness'] = 65535
    cells['gloss'] = 200
    with open(path, 'wb') as f:
        f.write(np.array([WIDTH, HEIGHT], dtype='<u4').tobytes())
        f.write(cells.tobytes())


def read_cells(path):
    data = open(path, 'rb').read()
    w, h = np.frombuffer(data[:8], dtype='<u4')
    return cell_array(data[8:]).reshape(int(h), int(w))


def glitter_width(p, size):
    # The glitter's dab: 5 + ((1 - sqrt(1 - p^2)) 20 + 30) size / 50 (140 - 5).
    return 5 + ((1 - np.sqrt(1 - p * p)) * 20 + 30) * size / 50 * 135


def interior(name, size, p, before, after):
    """Rows and columns of the interior: the middle columns, and the middle
    half of the rows that the stroke changed in most of them (for the
    glitter, whose flakes leave most cells alone, of its dab's width)."""
    if name == 'glitter':
        half = glitter_width(p, size) / 2
        top, bottom = int(np.ceil(ROW - half)), int(np.floor(ROW + half))
    else:
        changed = (before != after)[:, MIDDLE[0]:MIDDLE[1]]
        rows = np.nonzero(changed.mean(axis=1) >= 0.5)[0]
        if rows.size == 0:
            return None
        top, bottom = rows.min(), rows.max()
    centre, half = (top + bottom) / 2.0, (bottom - top + 1) / 4.0
    inner = np.arange(int(np.ceil(centre - half)), int(np.floor(centre + half)) + 1)
    return inner, np.arange(*MIDDLE)


def rgb(colours):
    return np.stack([(colours >> s) & 255 for s in (16, 8, 0)], axis=-1).astype(np.int64)


def colour_check(name, cells, before):
    painted = cells[(cells['colour'] >> 24) != 0]
    if name in ('eraser', 'knife', 'smudge'):
        want = GROUND_COLOUR
    else:
        want = COLOUR
    if painted.size == 0:
        return False, 'nothing painted'
    got = rgb(painted['colour'])
    target = rgb(np.array([want], dtype=np.uint32))[0]
    if name == 'glitter':
        # Each flake is the colour brightened by one factor in 0.6..1.
        k = got[:, 2] / target[2]
        off = np.abs(got - np.round(target[None, :] * k[:, None])).max()
        ok = off <= 1 and k.min() >= 0.59 and k.max() <= 1.0
        return ok, 'factor %.2f..%.2f, off by %d' % (k.min(), k.max(), off)
    off = np.abs(got - target[None, :]).max()
    return off <= 1, 'off the colour by %d over %d cells' % (off, painted.size)


def streaks(thickness):
    t = thickness.astype(np.float64)
    along = np.abs(np.diff(t, axis=1)).mean()
    across = np.abs(np.diff(t, axis=0)).mean()
    return along <= across / 4 and across > 0, 'mean step along %.2f, across %.2f' % (along, across)


def lit_band(folder, rows, columns):
    from PIL import Image
    lit = np.asarray(Image.open(os.path.join(folder, 'lit.png')).convert('RGB')).astype(np.int64)
    blue = lit[rows[:, None], columns[None, :], 2].ravel()
    lo, hi = np.percentile(blue, [2.5, 97.5])
    return hi - lo <= 60, 'blue %d..%d (95 %% of %d pixels), whole range %d..%d' % (
        lo, hi, blue.size, blue.min(), blue.max())


def run_case(replay, folder, name, tool_id, size, p, ground, bounds):
    case = os.path.join(folder, '%s_%g_%g' % (name, size, p))
    os.makedirs(case, exist_ok=True)
    stroke = os.path.join(case, 'line.stroke')
    with open(stroke, 'w') as f:
        f.write(recording(tool_id, size, p))
    out = os.path.join(case, 'cells.bin')
    command = [replay, stroke, case, '--cells', out]
    if ground:
        ground_path = os.path.join(folder, 'ground.bin')
        if not os.path.exists(ground_path):
            write_ground(ground_path)
        command += ['--ground', ground_path]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        print('%s %g %g replay FAIL %s' % (name, size, p, (done.stdout + done.stderr).strip()))
        return None
    after = read_cells(out)
    if ground:
        before = np.zeros_like(after)
        before['colour'], before['thickness'], before['wetness'], before['gloss'] = (
            GROUND_COLOUR, GROUND_THICKNESS, 65535, 200)
    else:
        before = np.zeros_like(after)
    found = interior(name, size, p, before, after)
    results = []
    if found is None:
        results.append(('interior', False, 'the stroke changed no band of rows'))
    else:
        rows, columns = found
        inner = after[rows[:, None], columns[None, :]]
        t = inner['thickness'].astype(np.int64)
        lo, hi = bounds(p)
        # Spray tools leave cells untouched between their dots and flakes.
        if name == 'glitter':
            raised = t[t > 0]
            ok = raised.size == 0 or (raised.min() >= 8 and raised.max() <= hi)
        else:
            ok = t.min() >= lo and t.max() <= hi
        results.append(('thickness', ok, '%d..%d (mean %.1f) within %d..%d over %d x %d cells' % (
            t.min(), t.max(), t.mean(), lo, hi, rows.size, columns.size)))
        results.append(('colour',) + colour_check(name, inner, before))
        if name == 'oil':
            results.append(('streaks',) + streaks(inner['thickness']))
            results.append(('lit',) + lit_band(case, rows, columns))
    for check, ok, detail in results:
        print('%s %g %g %s %s %s' % (name, size, p, check, 'ok' if ok else 'FAIL', detail))
    return all(ok for _, ok, _ in results)


def main():
    replay, folder = sys.argv[1], sys.argv[2]
    wanted = set(sys.argv[3:])
    status = 0
    for name, tool_id, sizes, ground, bounds in TOOLS:
        if wanted and name not in wanted:
            continue
        for size in sizes:
            for p in PRESSURES:
                ok = run_case(replay, folder, name, tool_id, size, p, ground, bounds)
                if ok is None:
                    return 2
                if not ok:
                    status = 1
    return status


if __name__ == '__main__':
    sys.exit(main())
