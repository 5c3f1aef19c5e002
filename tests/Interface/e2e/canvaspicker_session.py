"""The canvas picker and the paper and tracing panes it opens, in the real
program driven from outside as a person would, on the sessions of
session_support.py (own D-Bus session, temporary home and XDG folders,
xdotool), every program run with G_DEBUG=fatal-criticals. Widgets are found
by their resource ids through VELMORA_WIDGET_PLACES, as painter_session.py
finds them; captures are read with Pillow and NumPy.

Usage: canvaspicker_session.py --exe <velmora> --title <name of a new painting>
                               --part paper|tracing
Parts:
  paper: the canvas picker's menu button, then its "Paper Settings..."
    entry, bring up the paper controls (the menu, opened at the window's
    top, lies inside the window); a drag round the opacity dial from its
    right to its bottom sets half opacity, and Return gives it to the
    layer: the canvas changes. Saved through the file dialog, the file's
    layer record (read here with struct from the published layout) holds
    the paper opacity 128 / 255; quit and started again with the file, the
    canvas shows as it did.
  tracing: Ctrl+T loads a PNG drawn by Pillow through the GTK file dialog;
    the canvas picker's tracing button brings up the tracing controls and
    the docked panes go; the display menu's "Tiled" tiles the image, a drag
    on the canvas moves it by the drag (the captures differ, and the tiles
    of the capture before lie shifted by the drag in the capture after);
    "Fitted" again shows the image as before the drag, and Escape brings the
    docked panes back: the window equals its capture before the tracing
    controls came (the brush outline's box at the pointer left out).
Drags are held still at their end until the program has followed them, and
the pointer rests after the release until the program has heard it (see
held_drag). Exits 0 when every check of the part holds; prints what failed
otherwise, with the captures compared left in the session's folder."""

import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import painter_session as ps  # noqa: E402
import session_support as ss  # noqa: E402

try:
    import numpy
except ImportError:  # re-run below under the interpreter that has NumPy
    numpy = None

# The panes' roots and their widgets, by resource id.
CANVAS_PICKER = 7000
PICKER_TRACING_BUTTON = 7092
PICKER_MENU_BUTTON = 7095
PICKER_TRACING_LABEL = 7093
BUSY = 106000
PAPER_CONTROLS = 100500
PAPER_OPACITY_DIAL = 100753
TRACING_CONTROLS = 10000
TRACING_MODE_BUTTON = 100330
POPUP_ROOT = 6001
POPUP_ITEM = 6010
SAVE_PROMPT = 1000
# The docked panes a modal pane puts away: the tool picker, the canvas
# picker, the colour picker.
DOCKED = (100700, 7000, 5000)
# The canvas picker's menu: ten items (two separators make none); the paper
# entry is the seventh from the top. The display menu: five modes, then the
# reset.
PICKER_MENU_ITEMS = 10
PAPER_ENTRY = 6
MODE_MENU_ITEMS = 6
FITTED = 1
TILED = 4
# The opacity dial's disc: 50 pixels across, 14 below the dial's top,
# centred across it.
DIAL_TOP = 14
DIAL_RADIUS = 25
# The paper's opacity as the pane stores it: half, in 8 bits.
HALF_OPACITY = 128 / 255.0
# A canvas region clear of the docked panes, in content pixels.
CANVAS = (200, 150, 560, 450)
# The layer record's tags: the record, its properties (paper colour, then
# seven floats of which the last is the paper opacity).
LAYER_RECORD = 0xFF003086
LAYER_PROPERTIES = 0xFF003087
# The tracing image's drag on the canvas, in content pixels.
DRAG_FROM = (420, 330)
DRAG_BY = (60, 40)


# ---- what the program shows ----

def content(p, region):
    """A region given in content pixels, in window pixels (below the GTK
    menu bar)."""
    return (region[0], region[1] + p.bar, region[2], region[3])


def popup_items(p, count):
    """The open popup menu's items, top down, once it shows `count`."""
    def shown():
        items = p.places().all_under(POPUP_ROOT, POPUP_ITEM)
        return sorted(items, key=lambda r: r[1]) if len(items) == count else None
    return ss.wait_for(shown, 30, "a popup menu of %d items" % count)


def choose(p, count, index):
    """A click on the index-th item of the popup menu that shows `count`."""
    r = popup_items(p, count)[index]
    p.click_at((r[0] + r[2]) // 2, (r[1] + r[3]) // 2 + p.bar)
    ss.wait_for(lambda: not p.places().all_under(POPUP_ROOT, POPUP_ITEM), 30, "the popup menu to close")


def heard(p, times=2):
    """Returns once the program has answered `times` questions for its
    widgets' places one after the other: the pointer events sent before
    have reached it (each answer comes from a heartbeat, and the program
    takes in waiting events between two heartbeats)."""
    for _ in range(times):
        p.places()


def held_drag(p, points, arrived, what):
    """A drag that a person holds still at its end until `arrived` says the
    program has followed it, and whose pointer rests after the release
    until the program has heard it: a busy program tracks a press from the
    pointer it last heard of, and would otherwise start the drag late or
    carry it on to where the pointer went after the release."""
    ss.xdotool(*p.at(*points[0]), "sleep", "0.1", "mousedown", "1")
    heard(p)
    moves = []
    for x, y in points[1:]:
        moves += p.at(x, y) + ["sleep", "0.05"]
    ss.xdotool(*moves, timeout=120)
    try:
        ss.wait_for(arrived, 60, what)
    finally:
        ss.xdotool("mouseup", "1")
        heard(p)
        p.away()


def label_width(p):
    r = p.places().under(CANVAS_PICKER, PICKER_TRACING_LABEL)
    return r[2] - r[0] if r else None


def wait_for_tracing(p, unloaded_width):
    """Waits for a tracing image to be in: the canvas picker's tracing
    button says so (its label, fitted to its text, changes width) and the
    busy pane that the reading brought up has gone."""
    ss.wait_for(lambda: label_width(p) not in (None, unloaded_width)
                and p.places().under(BUSY, BUSY) is None, 60, "the tracing image to load")


def pointer_box(p):
    """Where the brush outline may stand while the pointer rests at the
    painter's place away from the canvas, in content pixels: left out of
    comparisons once the docked panes are gone from under it."""
    x, y = 1010, 400
    return (x - 90, y - 90, x + 90, y + 90)


def masked_difference(a, b, box):
    d = numpy.abs(numpy.asarray(a, dtype=numpy.int16) - numpy.asarray(b, dtype=numpy.int16)).max(axis=2) > 0
    left, top, right, bottom = box
    d[max(top, 0):max(bottom, 0), max(left, 0):max(right, 0)] = False
    return int(d.sum())


def settled_window(p, box, quiet=0.3):
    """The window's content once captures agree outside `box` for `quiet`
    seconds."""
    whole = (0, p.bar, 1024, 768)
    last = p.grab(whole)
    since = time.monotonic()

    def settled():
        nonlocal last, since
        now = p.grab(whole)
        if masked_difference(now, last, box) != 0:
            last, since = now, time.monotonic()
            return None
        return now if time.monotonic() - since >= quiet else None
    return ss.wait_for(settled, 30, "the window to settle")


def window_becomes(p, box, test, seconds, what, reference=None):
    """Waits for a settled capture of the window for which `test` holds; on
    failure the last capture (and the reference compared with, if given)
    stay in the session's folder."""
    last = []

    def holds():
        last[:] = [settled_window(p, box)]
        return last[0] if test(last[0]) else None
    try:
        return ss.wait_for(holds, seconds, what)
    except ss.Failure as failure:
        kept = os.path.join(p.session.folder, "failed-capture.png")
        if last:
            last[0].save(kept)
        if reference is not None:
            reference.save(os.path.join(p.session.folder, "failed-reference.png"))
        raise ss.Failure("%s (captures in %s)" % (failure, p.session.folder))


def docked_shown(p):
    places = p.places()
    return [root for root in DOCKED if places.under(root, root) is not None]


def mean_difference(a, b, shift, margin):
    """The mean difference of `a` laid `shift` pixels over `b`, over the
    middle that stays inside both."""
    dx, dy = shift
    h, w = a.shape
    moved = a[margin:h - margin, margin:w - margin]
    there = b[margin + dy:h - margin + dy, margin + dx:w - margin + dx]
    return float(numpy.abs(moved - there).mean())


def shift_along(before, after, drag, margin=90):
    """How far along the drag the picture moved: of the shifts from none to
    half as far again as the drag, in steps of a twelfth, and then the
    pixels round the best of them, the one that lays `before` best over
    `after`."""
    a = numpy.asarray(before, dtype=numpy.int16).sum(axis=2)
    b = numpy.asarray(after, dtype=numpy.int16).sum(axis=2)
    steps = [(drag[0] * i // 12, drag[1] * i // 12) for i in range(19)]
    best = min(steps, key=lambda s: mean_difference(a, b, s, margin))
    near = [(best[0] + dx, best[1] + dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
    return min(near, key=lambda s: mean_difference(a, b, s, margin))


# ---- the painting file ----

def paper_opacities(path):
    """The paper opacity of each layer record of a project file, read with
    struct: two text lines (LF CR), a u32 version, then fields {u32 tag,
    i64 length, payload}; a layer record's payload holds fields of the same
    form, its properties a u32 colour and seven f32s."""
    data = open(path, "rb").read()
    at = 0
    for _ in range(2):
        at = data.index(b"\n", at) + 1
        if data[at:at + 1] == b"\r":
            at += 1
    at += 4
    found = []
    while at + 12 <= len(data):
        tag, length = struct.unpack_from("<Iq", data, at)
        ss.check(length >= 0 and at + 12 + length <= len(data), "a field runs past the end of the file")
        if tag == LAYER_RECORD:
            inner, end = at + 12, at + 12 + length
            while inner + 12 <= end:
                sub, sublength = struct.unpack_from("<Iq", data, inner)
                if sub == LAYER_PROPERTIES:
                    found.append(struct.unpack_from("<7f", data, inner + 12 + 4)[6])
                inner += 12 + sublength
        at += 12 + length
    return found


# ---- the parts ----

def prompt_up(p):
    """Whether the save prompt shows; False once the program has ended,
    which may be before it answers the question."""
    ask = p.places_path + ".ask"
    open(ask, "w").close()
    ss.wait_for(lambda: not os.path.exists(ask) or p.program.poll() is not None, 20,
                "the program to say where its widgets are")
    if p.program.poll() is not None:
        return False
    with open(p.places_path) as text:
        return ps.Places(text.read()).under(SAVE_PROMPT, SAVE_PROMPT) is not None


def quit_program(p):
    """Ctrl+Q; a save prompt, should one come, answered No."""
    p.keys("ctrl+q")
    ss.wait_for(lambda: p.program.poll() is not None or prompt_up(p), 30, "the program to end or ask")
    if p.program.poll() is None:
        p.keys("n")
    ss.check(p.session.ended(p.program) == 0, "quitting did not end with 0")
    p.session.no_sanitizer_report(p.program)


def paper_part(session):
    p = ps.Painter(session, session.folder)
    p.start()
    p.away()
    canvas = content(p, CANVAS)
    before = p.region(*canvas)

    p.click(CANVAS_PICKER, PICKER_MENU_BUTTON)
    choose(p, PICKER_MENU_ITEMS, PAPER_ENTRY)
    dial = p.find(PAPER_CONTROLS, PAPER_OPACITY_DIAL, seconds=30)
    dial_shape = (dial[0], dial[1], dial[2] - dial[0], dial[3] - dial[1])
    full = p.region(*dial_shape)
    # Round the disc from its right (three quarters of the range) down to
    # its bottom (half).
    cx, cy = (dial[0] + dial[2]) // 2, dial[1] + DIAL_TOP + DIAL_RADIUS
    r = DIAL_RADIUS - 7
    held_drag(p, [(cx + r, cy), (cx + r - 2, cy + 8), (cx + 13, cy + 13), (cx + 8, cy + r - 2), (cx, cy + r)],
              lambda: ps.differing(p.region(*dial_shape), full) > 20, "the dial to show the new opacity")
    p.keys("Return")
    p.gone(PAPER_CONTROLS, 30)
    p.away()
    applied = p.changed_from(canvas, before, 5000, "the canvas to show the paper's new opacity", seconds=30)

    painting = os.path.join(p.documents, "paper.vlmr")
    p.keys("ctrl+s")
    ss.choose_by_path(session, p.program, p.window, painting, save=True)
    ss.wait_for(lambda: ss.window_name(p.window) == "paper", 30, "the title to name the saved file")
    opacities = paper_opacities(painting)
    ss.check(len(opacities) == 1 and abs(opacities[0] - HALF_OPACITY) < 1e-6,
             "the saved layer's paper opacity is %s, not %.6f" % (opacities, HALF_OPACITY))
    quit_program(p)

    p.start(painting, title="paper")
    p.away()
    p.wait_equal(canvas, applied, 30)
    quit_program(p)


def draw_tracing(path):
    """A 300 x 200 picture without repeats inside it: a dark disc and bar
    over a diagonal ramp, so a shift of its tiles shows as one."""
    from PIL import Image, ImageDraw
    y, x = numpy.mgrid[0:200, 0:300]
    ramp = numpy.dstack([80 + x * 170 // 299, 80 + y * 170 // 199, 250 - (x + y) * 120 // 498])
    image = Image.fromarray(ramp.astype(numpy.uint8), "RGB")
    draw = ImageDraw.Draw(image)
    draw.ellipse((40, 30, 130, 120), fill=(20, 20, 90))
    draw.rectangle((170, 120, 280, 150), fill=(120, 10, 10))
    image.save(path)


def tracing_part(session):
    tracing = os.path.join(session.documents, "tracing.png")
    draw_tracing(tracing)
    p = ps.Painter(session, session.folder)
    # The open dialog's location bar leaves GTK's own allocations behind.
    session.env = ss.gtk_leaks_allowed(session)
    p.start()
    p.away()
    box = pointer_box(p)
    canvas = content(p, CANVAS)
    blank = p.region(*canvas)
    unloaded = label_width(p)
    p.keys("ctrl+t")
    ss.choose_by_path(session, p.program, p.window, tracing)
    p.away()
    wait_for_tracing(p, unloaded)
    p.changed_from(canvas, blank, 5000, "the tracing image to show", seconds=60)
    docked = settled_window(p, box)

    p.click(CANVAS_PICKER, PICKER_TRACING_BUTTON)
    p.find(TRACING_CONTROLS, TRACING_CONTROLS, seconds=30)
    ss.wait_for(lambda: not docked_shown(p), 30, "the docked panes to go")
    alone = window_becomes(p, box, lambda now: masked_difference(now, docked, box) > 5000, 30,
                           "the window without its docked panes")

    p.click(TRACING_CONTROLS, TRACING_MODE_BUTTON)
    choose(p, MODE_MENU_ITEMS, TILED)
    p.away()
    tiled = window_becomes(p, box, lambda now: masked_difference(now, alone, box) > 5000, 30,
                           "the tiled tracing image")
    # The tiles follow the pointer: the canvas before, shifted by the drag,
    # lies over the canvas after; they stay there after the release.
    canvas_before = tiled.crop((CANVAS[0], CANVAS[1], CANVAS[0] + CANVAS[2], CANVAS[1] + CANVAS[3]))
    shifts = []

    def moved_by_drag():
        shifts.append(shift_along(canvas_before, p.grab(canvas), DRAG_BY))
        return abs(shifts[-1][0] - DRAG_BY[0]) <= 1 and abs(shifts[-1][1] - DRAG_BY[1]) <= 1
    start = (DRAG_FROM[0], DRAG_FROM[1] + p.bar)
    steps = 12
    try:
        held_drag(p, [(start[0] + DRAG_BY[0] * i // steps, start[1] + DRAG_BY[1] * i // steps)
                      for i in range(steps + 1)], moved_by_drag, "the tiles to move with the drag")
        window_becomes(p, box, lambda now: moved_by_drag(), 30, "the tiles to stay where the drag left them")
    except ss.Failure as failure:
        raise ss.Failure("%s: the tiles moved by %s, the drag by %s" % (failure, shifts[-1], DRAG_BY))

    p.click(TRACING_CONTROLS, TRACING_MODE_BUTTON)
    choose(p, MODE_MENU_ITEMS, FITTED)
    p.away()
    window_becomes(p, box, lambda now: masked_difference(now, alone, box) == 0, 30,
                   "the fitted image to show as before the drag", alone)
    p.keys("Escape")
    p.gone(TRACING_CONTROLS, 30)
    ss.wait_for(lambda: len(docked_shown(p)) == len(DOCKED), 30, "the docked panes to come back")
    p.away()
    window_becomes(p, box, lambda now: masked_difference(now, docked, box) == 0, 30,
                   "the window with its docked panes as before the tracing controls", docked)
    quit_program(p)


PARTS = {"paper": paper_part, "tracing": tracing_part}


def main():
    parser = ss.part_parser(PARTS)
    options = parser.parse_args()
    if (numpy is None or ps.Image is None) and os.path.realpath(ss.ORACLE_PYTHON) != os.path.realpath(sys.executable):
        return subprocess.call([ss.ORACLE_PYTHON, *sys.argv])
    return ss.run_session(options, "velmora-canvaspicker-", options.part, PARTS[options.part])


if __name__ == "__main__":
    sys.exit(main())
