"""One painter's session with the real program, driven from outside as a
person would, on the sessions of session_support.py (own D-Bus session,
temporary home and XDG folders, xdotool, ImageMagick), every program run
with G_DEBUG=fatal-criticals.

Usage: painter_session.py --exe <velmora> --title <name of a new painting>
                          --out <folder for the captures>
Widgets are found by their resource ids under their pane's root: the
program, started with VELMORA_WIDGET_PLACES, writes where its shown widgets
stand when asked (Interface/CWidgetPlaceTrace.h); pen strokes with pressure
go through its pen feed, VELMORA_PEN_EVENTS
(Vorlik/Platform/Backends/vPenEventFeedGtk.h). Every step acts through
clicks, keys, menus and the pen only, leaves a capture "<nn>-<step>.png" of the
window in the out folder and, at the end or at the first failing step, a
contact sheet "contact-sheet.png" of the captures in order with their
names. A failing step names itself and its capture; the steps after it do
not run. The program's resident set and its peak after each step are
printed at the end. Exits 0 when every step holds."""

import argparse
import colorsys
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import canvaspicker_session as cs  # noqa: E402
import menus_session as ms  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Update", "e2e"))
import update_session as us  # noqa: E402
import session_support as ss  # noqa: E402

try:
    import numpy
    from PIL import Image, ImageDraw
except ImportError:  # re-run below under the interpreter that has Pillow
    Image = None
try:
    from PIL import ImageGrab as GRAB
except ImportError:
    GRAB = None

# Panes' roots and the widgets clicked, by resource id.
TOOL_PICKER = 100700
TOOL_BUTTONS = [("oil", 100731), ("pencil", 100732), ("knife", 100733), ("tube", 100734),
                ("chalk", 100735), ("glitter", 100736), ("airbrush", 100737), ("roller", 100738),
                ("sampler", 100739), ("pen", 100740), ("crayon", 100741), ("eraser", 100742)]
TOOL_PREVIEW = 100770
SIZE_UP = 100775
TOOL_CONTROLS = 100800
RADIAL_CONTROL = 4140
# Where the GTK menus open: the window's top part, below and beside the bar.
MENU_AREA = (0, 0, 1024, 700)
COLOUR_PICKER = 5000
COLOUR_DISC = 5015
COLOUR_SWATCH = 5030
NEW_PAINTING = 2000
NEW_WIDTH_FIELD = 2105
NEW_HEIGHT_FIELD = 2106
NEW_PRESET_PANEL = 100720
PRESET_CELL_BUTTON = 100746
NEW_GRAIN_BUTTON = 100757
NEW_BUTTON_BAR = 100510
NEW_CREATE = 100512
GRAIN_PICKER = 100950
GRAIN_CHOICE_ROUGH = 100961
ABOUT_PANE = 1100
SAVE_PROMPT = 1000
SAVE_BUTTON = 1031
MENU_BAR = 8000
SWATCH_PANE = 100850
SWATCH_SLOT = 100859
MENU_BAR_ZOOM_IN = 8063
TOGGLE = 4160
CLEAN_BRUSH = 900
CLEAN_BRUSH_PICTURE = 910
FLOATING_COLOUR = 100600
FLOATING_PALETTE = 100622
PAPER_COLOUR_BUTTON = 100755
PAPER_COLOUR_SWATCH = 100759

# The keys that reach a tool, and the button of the same tool.
TOOL_KEYS = [("0", "pen"), ("1", "oil"), ("2", "pencil"), ("3", "knife"), ("5", "chalk"), ("9", "sampler")]
PAINT_TOOLS = ["oil", "pencil", "tube", "chalk", "glitter", "airbrush", "roller", "pen", "crayon"]
NEW_SIZE = (800, 600)


class Places:
    """The shown widgets as the program wrote them: (depth, id, rect)."""

    def __init__(self, text):
        self.rows = []
        for line in text.splitlines():
            depth, ident, left, top, right, bottom = (int(v) for v in line.split())
            self.rows.append((depth, ident, (left, top, right, bottom)))

    def under(self, root_id, ident, nth=0):
        """The rectangle of the nth widget `ident` below the first shown
        widget `root_id` (or None)."""
        inside = None
        found = 0
        for depth, i, rect in self.rows:
            if inside is not None and depth <= inside:
                break
            if inside is None:
                if i == root_id:
                    inside = depth
                    if ident == root_id:
                        return rect
                continue
            if i == ident:
                if found == nth:
                    return rect
                found += 1
        return None

    def all_under(self, root_id, ident):
        """The rectangles of every widget `ident` below `root_id`."""
        out = []
        while True:
            rect = self.under(root_id, ident, len(out))
            if rect is None:
                return out
            out.append(rect)


class Painter:
    def __init__(self, session, out):
        self.session = session
        self.out = out
        self.places_path = os.path.join(session.folder, "places")
        session.env["VELMORA_WIDGET_PLACES"] = self.places_path
        # The program's pen feed (Vorlik/Platform/Backends/vPenEventFeedGtk.h).
        self.pen_path = os.path.join(session.folder, "pen")
        session.env["VELMORA_PEN_EVENTS"] = self.pen_path
        # (step, VmRSS kB, VmHWM kB) of the running program after each step.
        self.memory = []
        self.display = os.environ.get("DISPLAY")
        self.program = None
        self.window = None
        self.origin = None
        self.bar = 0
        self.documents = session.documents
        # The painting's size: a new window's own until the start step
        # makes one.
        self.size = (1024, 768)

    # ---- the program ----

    def start(self, *files, title=None):
        """Starts the program and waits for its window, titled `title` (a
        new painting's name by default) and usable."""
        options = self.session.options
        untitled = options.title
        options.title = title or untitled
        try:
            self.program, self.window = ss.start_and_wait(self.session, *files)
        finally:
            options.title = untitled
        self.origin = ss.window_origin(self.window)
        self.bar = ms.geometry(self.window)[1] - 768

    def places(self):
        ask = self.places_path + ".ask"
        open(ask, "w").close()
        ss.wait_for(lambda: not os.path.exists(ask), 20, "the program to say where its widgets are")
        with open(self.places_path) as text:
            return Places(text.read())

    def find(self, root_id, ident, nth=0, seconds=15):
        """Waits for the widget to be shown; its rectangle in window pixels."""
        r = ss.wait_for(lambda: self.places().under(root_id, ident, nth), seconds,
                        "widget %d under %d" % (ident, root_id))
        return (r[0], r[1] + self.bar, r[2], r[3] + self.bar)

    def gone(self, root_id, seconds=15):
        ss.wait_for(lambda: self.places().under(root_id, root_id) is None, seconds, "pane %d to go" % root_id)

    # ---- the pointer and keys, each gesture one run of xdotool ----

    def at(self, x, y):
        return ["mousemove", str(self.origin[0] + x), str(self.origin[1] + y)]

    def away_moves(self):
        return self.at(1010, self.bar + 400) + ["sleep", "0.2"]

    def click_at(self, x, y, away=True):
        ss.xdotool(*self.at(x, y), "sleep", "0.15", "click", "1", "sleep", "0.15",
                   *(self.away_moves() if away else []))

    def click(self, root_id, ident, nth=0, fx=0.5, fy=0.5, away=True):
        r = self.find(root_id, ident, nth)
        self.click_at(int(r[0] + (r[2] - r[0]) * fx), int(r[1] + (r[3] - r[1]) * fy), away)
        return r

    def keys(self, *keys):
        self.session.keys(self.window, *keys)

    def away(self):
        ss.xdotool(*self.away_moves())

    def drag(self, points, step_pause=0.02):
        moves = self.at(*points[0]) + ["sleep", "0.1", "mousedown", "1"]
        for x, y in points[1:]:
            moves += self.at(x, y) + ["sleep", str(step_pause)]
        moves += ["mouseup", "1", "sleep", "0.2"] + self.away_moves()
        ss.xdotool(*moves, timeout=120)

    def stroke(self, x0, y0, length=220, dy=0):
        steps = 22
        self.drag([(x0 + length * i // steps, y0 + dy * i // steps) for i in range(steps + 1)])

    def pen_stroke(self, x0, y0, length=220, dy=0, pressure=(0.1, 1.0), steps=44):
        """A stroke of an upright pen, its pressure rising evenly from the
        first value to the second, through the program's pen feed; the
        pointer then moves off the canvas, taking the brush outline along."""
        lines = []
        for i in range(steps + 1):
            x = x0 + length * i / steps
            y = y0 + dy * i / steps - self.bar
            force = pressure[0] + (pressure[1] - pressure[0]) * i / steps
            lines.append("%s %.2f %.2f %.4f 0 0" % ("motion" if i else "press", x, y, force))
        lines.append("release %.2f %.2f %.4f 0 0" % (x, y, pressure[1]))
        part = self.pen_path + ".part"
        with open(part, "w") as out:
            out.write("\n".join(lines) + "\n")
        os.rename(part, self.pen_path)
        ss.wait_for(lambda: not os.path.exists(self.pen_path), 20, "the program to take the pen's events")
        ss.xdotool(*self.at(990, self.bar + 420), "sleep", "0.1", *self.away_moves())

    def note_memory(self, step):
        """The running program's resident and peak resident set, in kB."""
        if self.program is None or self.program.poll() is not None:
            return None
        try:
            with open("/proc/%d/status" % self.program.pid) as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
        except OSError:
            return None
        row = (step, int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0]))
        self.memory.append(row)
        return row

    def menu(self, *moves):
        """Opens the GTK menu bar with F10 and walks it with the given keys,
        each key sent once the one before has changed what the menus show:
        on a loaded machine a key sent while GTK is still opening a menu is
        lost, and the walk ends in another menu."""
        self.session.focus(self.window)
        keys = ("F10",) + moves
        for index, key in enumerate(keys):
            last = index == len(keys) - 1
            before = None if last else self.region(*MENU_AREA)
            ss.xdotool("key", "--clearmodifiers", key)
            if not last:
                self.changed_from(MENU_AREA, before, 50, "the menus to follow the key %s (key %d of %s)"
                                  % (key, index + 1, " ".join(keys)))

    # ---- captures, in memory ----

    def grab(self, region):
        x, y, w, h = region
        ox, oy = self.origin
        return Image.open(ss.capture(os.path.join(self.session.folder, "grab.png"), self.origin, region)) \
            if not GRAB else GRAB.grab(bbox=(ox + x, oy + y, ox + x + w, oy + y + h), xdisplay=self.display).convert("RGB")

    def region(self, x, y, w, h, quiet=0.1):
        """A capture taken once two in a row, `quiet` seconds apart, agree:
        the window has drawn."""
        last = self.grab((x, y, w, h))
        for _ in range(int(6 / quiet)):
            time.sleep(quiet)
            now = self.grab((x, y, w, h))
            if differing(last, now) == 0:
                return now
            last = now
        raise ss.Failure("the window kept changing")

    def wait_equal(self, region, reference, seconds=20):
        return ss.wait_for(lambda: differing(self.grab(region), reference) == 0, seconds,
                           "the capture to come back as it was")

    def changed_from(self, region, reference, least, what, seconds=20, quiet=0.1):
        """Waits for a settled capture that differs from reference in more
        than `least` pixels."""
        return ss.wait_for(lambda: (lambda now: now if differing(now, reference) > least else None)(
            self.region(*region, quiet=quiet)), seconds, what)

    def window_capture(self, path):
        self.grab((0, 0, 1024, 768 + self.bar)).save(path)
        return path


def shape(box, inset=0):
    """A (left, top, right, bottom) box as (x, y, width, height), `inset`
    pixels in from each side."""
    return (box[0] + inset, box[1] + inset, box[2] - box[0] - 2 * inset, box[3] - box[1] - 2 * inset)


def centre(box):
    return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2


def differing(a, b, fuzz=0):
    """How many pixels differ by more than fuzz in some channel."""
    d = numpy.abs(numpy.asarray(a, dtype=numpy.int16) - numpy.asarray(b, dtype=numpy.int16))
    return int((d.max(axis=2) > fuzz).sum())


def changed_mask(before, after, threshold=40):
    d = numpy.abs(numpy.asarray(before, dtype=numpy.int16) - numpy.asarray(after, dtype=numpy.int16))
    return d.sum(axis=2) > threshold


def stroke_width(before, after):
    """The median over the columns the stroke crossed of how many rows
    changed."""
    counts = changed_mask(before, after).sum(axis=0)
    counts = counts[counts > 0]
    ss.check(counts.size, "the stroke changed nothing")
    return int(numpy.median(counts))


def interior_colour(before, after):
    """The median colour of the changed pixels whose neighbours two pixels
    away also changed: the stroke's flat inside, away from its edges."""
    mask = changed_mask(before, after)
    inside = mask.copy()
    for dy in (-2, 0, 2):
        for dx in (-2, 0, 2):
            inside &= numpy.roll(numpy.roll(mask, dy, axis=0), dx, axis=1)
    inside[:2, :] = inside[-2:, :] = False
    inside[:, :2] = inside[:, -2:] = False
    count = int(inside.sum())
    ss.check(count >= 30, "the stroke has no inside (%d pixels)" % count)
    return tuple(int(v) for v in numpy.median(numpy.asarray(after)[inside], axis=0))


def lit_from(expected, seen):
    """How far `seen` lies from `expected` once the light is divided out: the
    lighting scales each channel by one factor and adds one highlight,
    fitted here by least squares over the three channels; the largest
    remaining difference and the factor."""
    n = 3.0
    sx = sum(expected)
    sy = sum(seen)
    sxx = sum(e * e for e in expected)
    sxy = sum(e * s for e, s in zip(expected, seen))
    den = n * sxx - sx * sx
    ss.check(den > 0, "a grey colour cannot tell the light from the paint")
    k = (n * sxy - sx * sy) / den
    a = (sy - k * sx) / n
    return max(abs(k * e + a - s) for e, s in zip(expected, seen)), k


def capture_pixel(image, x, y):
    return image.getpixel((x, y))


# ---- the steps ----

def step_start(p):
    p.start()
    p.away()
    p.keys("ctrl+n")
    p.find(NEW_PAINTING, NEW_PAINTING, seconds=30)
    presets = p.places().all_under(NEW_PRESET_PANEL, PRESET_CELL_BUTTON)
    if presets:
        p.click(NEW_PRESET_PANEL, PRESET_CELL_BUTTON)
    p.click(NEW_PAINTING, NEW_GRAIN_BUTTON)
    p.find(GRAIN_PICKER, GRAIN_CHOICE_ROUGH)
    p.click(GRAIN_PICKER, GRAIN_CHOICE_ROUGH)
    p.gone(GRAIN_PICKER)
    for field, value in ((NEW_WIDTH_FIELD, NEW_SIZE[0]), (NEW_HEIGHT_FIELD, NEW_SIZE[1])):
        p.click(NEW_PAINTING, field)
        ss.xdotool("key", "--clearmodifiers", "ctrl+a")
        ss.xdotool("type", "--delay", "40", str(value))
    p.click(NEW_PAINTING, NEW_CREATE)
    p.gone(NEW_PAINTING, 60)
    p.away()
    # The painting's size, as an exported image shows it to Pillow.
    exported = os.path.join(p.documents, "size.bmp")
    p.keys("ctrl+e")
    ss.choose_by_path(p.session, p.program, p.window, exported, save=True)
    ss.wait_for(lambda: os.path.exists(exported) and os.path.getsize(exported) > 0, 30, "the export")
    time.sleep(0.5)
    size = Image.open(exported).size
    ss.check(size == NEW_SIZE, "the new painting is %s, not %s" % (size, NEW_SIZE))
    p.size = NEW_SIZE


def preview(p):
    r = p.find(TOOL_PICKER, TOOL_PREVIEW)
    return p.region(*shape(r))


def canvas_band(p, y, h=70):
    """A band across the canvas at window height y, clear of the panes at
    the sides."""
    return p.region(200, y, 560, h)


# The tools whose stroke is clearly wider where the pen presses harder (the
# pencil's line is a pixel or two whatever the pressure; the glitter and the
# roller scatter and lay their paint by other rules).
WIDENING_TOOLS = ["oil", "tube", "chalk", "airbrush", "pen", "crayon"]


def widths_along(before, after, start, end):
    """The median width (changed rows) of a stroke over the first and over
    the last fifth of the columns from start to end."""
    counts = changed_mask(before, after).sum(axis=0)
    fifth = (end - start) // 5
    return (int(numpy.median(counts[start + 4:start + fifth])),
            int(numpy.median(counts[end - fifth:end - 4])))


def check_pressure(name, before, after):
    # The band starts at window x 200, the stroke at 260 and ends at 480.
    light, firm = widths_along(before, after, 60, 280)
    print("  %s: %d px wide at pressure 0.1-0.3, %d px at 0.8-1.0" % (name, light, firm), flush=True)
    if name in WIDENING_TOOLS:
        ss.check(firm >= light + 5, "the %s's stroke is %d px wide where the pen pressed lightly and %d px where "
                 "it pressed hard" % (name, light, firm))


def step_tools(p):
    # Each button of the tool picker, clicked, shows its tool's sample (the
    # oil brush, the tool at the start, comes last).
    p.away()
    samples = {}
    last = preview(p)
    for name, ident in TOOL_BUTTONS[1:] + TOOL_BUTTONS[:1]:
        p.click(TOOL_PICKER, ident)
        p.away()
        samples[name] = preview(p)
        ss.check(differing(samples[name], last) > 0, "the %s button left the sample as it was" % name)
        last = samples[name]
    # The keys reach the same tools: the sample is the button's.
    for key, name in TOOL_KEYS:
        p.keys(key)
        p.away()
        shown = preview(p)
        ss.check(differing(shown, samples[name]) == 0, "the key %s did not show the %s's sample" % (key, name))
    # One pen stroke with each paint tool, each in a band of its own, its
    # pressure rising from 0.1 to 1.0.
    top = p.bar + 160
    for index, name in enumerate(PAINT_TOOLS):
        p.click(TOOL_PICKER, dict(TOOL_BUTTONS)[name])
        y = top + index * 50
        before = canvas_band(p, y - 25, 50)
        p.pen_stroke(260, y)
        after = p.region(200, y - 25, 560, 50, quiet=0.3)
        ss.check(differing(before, after, 8) > 200, "the %s's stroke changed too few pixels" % name)
        check_pressure(name, before, after)
    # The eraser across the first strokes takes paint away.
    p.click(TOOL_PICKER, dict(TOOL_BUTTONS)["eraser"])
    before = canvas_band(p, top - 25, 200)
    p.drag([(300, top - 20), (300, top + 170)])
    after = canvas_band(p, top - 25, 200)
    ss.check(differing(before, after, 8) > 100, "the eraser changed too few pixels")
    # The sampler takes the colour of the pen's stroke into the swatch.
    swatch = p.find(COLOUR_PICKER, COLOUR_SWATCH)
    swatch_region = shape(swatch, 2)
    p.keys("9")
    before = p.region(*swatch_region)
    p.click_at(400, top + PAINT_TOOLS.index("oil") * 50)
    after = p.region(*swatch_region)
    ss.check(differing(before, after) > 0, "the sampler left the colour as it was")
    # Zoom in from the menu bar's button, and back with the fit key.
    whole = p.region(200, p.bar + 150, 560, 450)
    p.click(MENU_BAR, MENU_BAR_ZOOM_IN)
    p.away()
    zoomed = p.region(200, p.bar + 150, 560, 450)
    ss.check(differing(whole, zoomed, 8) > 5000, "zooming in changed too little")
    # The move tool drags the view, the rotate tool turns it.
    for key in ("m", "r"):
        p.keys(key)
        before = p.region(200, p.bar + 150, 560, 450)
        p.drag([(500 + 10 * i, p.bar + 380 + 6 * i) for i in range(12)])
        after = p.region(200, p.bar + 150, 560, 450)
        ss.check(differing(before, after, 8) > 5000, "the %s tool changed too little" % key)
    p.keys("d")
    p.keys("2")


def swatch_colour(p):
    """The colour the colour picker's swatch shows, from its middle."""
    r = p.find(COLOUR_PICKER, COLOUR_SWATCH)
    shot = p.region(*shape(r, 3))
    return shot.getpixel((shot.size[0] // 2, shot.size[1] // 2))


def near(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def pen_stroke_colour(p, y):
    """A stroke of the ink pen across the band at window height y; the
    colour of its flat inside."""
    p.keys("0")
    before = right_band(p, y)
    p.stroke(580, y, 260)
    after = right_band(p, y)
    return interior_colour(before, after)


def hue(colour):
    return colorsys.rgb_to_hsv(*(c / 255.0 for c in colour))[0] * 360.0


def same_hue(a, b, degrees=12):
    d = abs(hue(a) - hue(b)) % 360.0
    return min(d, 360.0 - d) <= degrees


def pick_on_disc(p, disc, fx, fy):
    """A click on the disc; the colour the swatch then shows, whose hue is
    the disc's at the point clicked (the slider beside the disc gives its
    lightness)."""
    at = (disc[0] + int((disc[2] - disc[0]) * fx), disc[1] + int((disc[3] - disc[1]) * fy))
    under = p.region(at[0] - 2, at[1] - 2, 5, 5).getpixel((2, 2))
    before = swatch_colour(p)
    p.click_at(*at)
    picked = ss.wait_for(lambda: (lambda c: c if c != before else None)(swatch_colour(p)), 10,
                         "the swatch to change")
    ss.check(same_hue(picked, under), "the swatch's %s has not the hue of the disc's %s" % (picked, under))
    return picked


def check_lit(seen, expected, what):
    off, k = lit_from(expected, seen)
    ss.check(off <= 6 and 0.5 <= k <= 1.5, "%s: the stroke's %s is not %s under light (off by %.1f, factor %.2f)"
             % (what, seen, expected, off, k))


def step_colour(p, slot=0):
    p.away()
    disc = p.find(COLOUR_PICKER, COLOUR_DISC)
    first = pick_on_disc(p, disc, 0.45, 0.70)
    check_lit(pen_stroke_colour(p, p.bar + 340), first, "the disc's colour")
    # Kept in an empty swatch, another colour taken, the swatch brings it
    # back.
    p.click(SWATCH_PANE, SWATCH_SLOT, slot)
    second = pick_on_disc(p, disc, 0.75, 0.40)
    ss.check(not near(second, first, 30), "the two points of the disc gave one colour")
    p.click(SWATCH_PANE, SWATCH_SLOT, slot)
    ss.wait_for(lambda: near(swatch_colour(p), first), 10,
                "the kept swatch to bring back %s (the swatch shows %s)" % (first, swatch_colour(p)))
    check_lit(pen_stroke_colour(p, p.bar + 420), first, "the swatch's colour")


def step_clean_brush(p):
    # With Auto Reload off (the oil's second switch) the brush keeps the
    # paint it picks up: dragged down through the tools' strokes it is
    # dirty, and the clean brush rises at the bottom edge. A click on it
    # loads the brush afresh: the next stroke is the paint colour.
    p.keys("1")
    type_size(p, 30)
    paint = swatch_colour(p)
    auto_reload(p)
    p.drag([(350, p.bar + 150 + 12 * i) for i in range(36)])
    ss.xdotool(*p.at(512, p.bar + 380))
    brush = p.find(CLEAN_BRUSH, CLEAN_BRUSH_PICTURE, seconds=30)
    area = shape(brush)
    risen = p.region(*area)
    p.click_at(*centre(brush), away=False)
    ss.xdotool(*p.at(512, p.bar + 380))
    p.changed_from(area, risen, 20, "the clean brush to take the click")
    y = p.bar + 620
    before = right_band(p, y)
    p.stroke(580, y, 260)
    check_lit(interior_colour(before, right_band(p, y)), paint, "the cleaned brush")
    auto_reload(p)


def auto_reload(p):
    """Clicks the oil's Auto Reload switch, the lower of its two."""
    p.find(TOOL_CONTROLS, TOGGLE)
    toggles = p.places().all_under(TOOL_CONTROLS, TOGGLE)
    ss.check(len(toggles) == 2, "the oil's controls show %d switches" % len(toggles))
    r = max(toggles, key=lambda r: r[1])
    x, y = centre(r)
    p.click_at(x, y + p.bar)


def right_band(p, y, h=70):
    """A band of the canvas right of the tool strokes, clear of the panes."""
    return p.region(540, y - h // 2, 360, h)


def pen_stroke_widths(p, y):
    """A pen stroke across the right band at window height y, its pressure
    rising from 0.1 to 1.0: its widths where the pen pressed lightly and
    where it pressed hard."""
    before = right_band(p, y, 50)
    p.pen_stroke(580, y, 260)
    after = p.region(540, y - 25, 360, 50, quiet=0.3)
    # The band starts at window x 540, the stroke at 580 and ends at 840.
    return widths_along(before, after, 40, 300)


def step_tool_controls(p):
    # The oil brush's stroke before and after a drag to the left across the
    # tool picker's sample, which slides the size down.
    p.keys("1")
    y = p.bar + 150
    before = right_band(p, y)
    p.stroke(580, y, 260)
    wide = stroke_width(before, right_band(p, y))
    sample = p.find(TOOL_PICKER, TOOL_PREVIEW)
    cx, cy = centre(sample)
    p.drag([(cx - dx, cy) for dx in range(0, 50, 10)], step_pause=0.1)
    y += 90
    before = right_band(p, y)
    p.stroke(580, y, 260)
    narrow = stroke_width(before, right_band(p, y))
    ss.check(wide >= narrow * 1.2 + 1, "the stroke after the size slid down is %d px wide, before %d"
             % (narrow, wide))
    # The ink pen's pressure dial, dragged upwards, shows another response,
    # and the next pen stroke, its pressure rising as before, answers it
    # otherwise.
    p.keys("0")
    light, firm = pen_stroke_widths(p, p.bar + 500)
    # The pressure dial is the pane's top one.
    p.find(TOOL_CONTROLS, RADIAL_CONTROL)
    top = min(p.places().all_under(TOOL_CONTROLS, RADIAL_CONTROL), key=lambda r: r[1])
    dial = (top[0], top[1] + p.bar, top[2], top[3] + p.bar)
    before = p.region(*shape(dial))
    cx, cy = centre(dial)
    p.drag([(cx, cy), (cx, cy - 10), (cx, cy - 20), (cx, cy - 30)], step_pause=0.1)
    after = p.region(*shape(dial))
    ss.check(differing(before, after) > 20, "dragging the pressure dial left it as it was")
    light_after, firm_after = pen_stroke_widths(p, p.bar + 565)
    print("  ink pen before the dial: %d px at pressure 0.1-0.3, %d px at 0.8-1.0; after: %d and %d px"
          % (light, firm, light_after, firm_after), flush=True)
    ss.check(abs(light_after - light) + abs(firm_after - firm) >= 3,
             "the pen stroke after the pressure dial was dragged is %d to %d px wide, before %d to %d"
             % (light_after, firm_after, light, firm))


def open_menus(p):
    """The GTK menu bar's menus, one after the other from F10: each shows
    something over the window that the one before did not."""
    whole = (0, 0, 1024, 400)
    closed = p.region(*whole)
    p.session.focus(p.window)
    ss.xdotool("key", "--clearmodifiers", "F10")
    last = closed
    for index in range(6):
        if index:
            ss.xdotool("key", "--clearmodifiers", "Right")
        last = p.changed_from(whole, last, 100, "menu %d of the menu bar to open" % (index + 1))
    ss.xdotool("key", "--clearmodifiers", "Escape", "sleep", "0.2", "key", "--clearmodifiers", "Escape")
    p.away()
    p.wait_equal(whole, closed)


def step_menus(p):
    open_menus(p)
    # Undo and Redo from the Edit menu bring back the captures exactly.
    p.keys("2")
    area = (200, p.bar + 120, 560, 160)
    before = p.region(*area)
    p.stroke(300, p.bar + 200, 260, 30)
    after = p.region(*area)
    ss.check(differing(before, after) > 200, "the stroke changed too few pixels")
    p.menu("Right", "Right", "Down", "Return")
    p.away()
    p.wait_equal(area, before)
    p.menu("Right", "Right", "Down", "Down", "Return")
    p.away()
    p.wait_equal(area, after)


def step_files(p):
    # File > Save, then File > Export Image (the type menu starts at BMP).
    painting = os.path.join(p.documents, "session.vlmr")
    p.menu("Right", "Down", "Down", "Down", "Return")
    ss.choose_by_path(p.session, p.program, p.window, painting, save=True)
    ss.wait_for(lambda: os.path.exists(painting), 30, "the saved painting")
    ss.wait_for(lambda: ss.window_name(p.window) == "session", 10, "the title to name the file")
    exported = os.path.join(p.documents, "session.bmp")
    p.menu("Right", "Down", "Down", "Down", "Down", "Down", "Return")
    ss.choose_by_path(p.session, p.program, p.window, exported, save=True)
    ss.wait_for(lambda: os.path.exists(exported) and os.path.getsize(exported) > 0, 30, "the exported image")
    time.sleep(0.5)
    image = Image.open(exported)
    ss.check(image.format == "BMP" and image.size == p.size, "the export is a %s of %s" % (image.format, image.size))
    # One more stroke, then Quit from the menu: the save prompt's Yes saves.
    saved = open(painting, "rb").read()
    p.keys("1")
    p.stroke(300, p.bar + 560, 300, -40)
    area = (200, p.bar + 150, 560, 450)
    last = p.region(*area)
    p.menu("Down", "Return")
    p.click(SAVE_PROMPT, SAVE_BUTTON)
    ss.check(p.session.ended(p.program) == 0, "the quit did not end with 0")
    p.session.no_sanitizer_report(p.program)
    ss.check(open(painting, "rb").read() != saved, "the save prompt's Yes did not save")
    # The painting, opened at the start, shows as it was.
    p.start(painting, title="session")
    p.away()
    p.wait_equal(area, last)


# ---- the paper, the tracing image and the canvas picker ----

PAPER_GRAIN_BUTTON = 100757
PAPER_DEPTH_DIAL = 100751
GRAIN_CHOICE_WEAVE = 100962
TRACING_SCALE_BUTTON = 100341
PICKER_THUMBNAIL = 7031
PLACED = 3
SHOW_TRACING_ENTRY = 2


def round_dial(p, dial, turns, arrived, what):
    """A drag round a dial's disc through the given points of its turn (0 at
    the top, clockwise), held at its end until `arrived`."""
    cx, cy = (dial[0] + dial[2]) // 2, dial[1] + cs.DIAL_TOP + cs.DIAL_RADIUS
    r = cs.DIAL_RADIUS - 7
    points = [(cx + int(round(r * numpy.sin(2 * numpy.pi * t))), cy - int(round(r * numpy.cos(2 * numpy.pi * t))))
              for t in turns]
    cs.held_drag(p, points, arrived, what)


def step_paper_tracing(p):
    # The paper, from the canvas picker's menu: the canvas grain from the
    # grain picker and a deeper grain on the depth dial, given to the layer
    # with Return.
    p.away()
    area = (200, p.bar + 150, 560, 450)
    before = p.region(*area)
    p.click(cs.CANVAS_PICKER, cs.PICKER_MENU_BUTTON)
    cs.choose(p, cs.PICKER_MENU_ITEMS, cs.PAPER_ENTRY)
    p.click(cs.PAPER_CONTROLS, PAPER_GRAIN_BUTTON)
    p.find(GRAIN_PICKER, GRAIN_CHOICE_WEAVE)
    p.click(GRAIN_PICKER, GRAIN_CHOICE_WEAVE)
    p.gone(GRAIN_PICKER)
    dial = p.find(cs.PAPER_CONTROLS, PAPER_DEPTH_DIAL)
    dial_area = shape(dial)
    shown = p.region(*dial_area)
    round_dial(p, dial, [0.25, 0.4, 0.5, 0.6, 0.75, 0.85, 0.9],
               lambda: differing(p.region(*dial_area), shown) > 20, "the depth dial to show the deeper grain")
    # The paper's colour from the floating colour pane: a click on the
    # colour button pins its palette, a click on the palette picks, Return
    # keeps the colour.
    swatch = p.find(cs.PAPER_CONTROLS, PAPER_COLOUR_SWATCH)
    swatch_shape = shape(swatch, 2)
    white = p.region(*swatch_shape)
    p.click(cs.PAPER_CONTROLS, PAPER_COLOUR_BUTTON, away=False)
    p.click(FLOATING_COLOUR, FLOATING_PALETTE, fx=0.3, fy=0.6, away=False)
    p.keys("Return")
    p.gone(FLOATING_COLOUR)
    tinted = p.changed_from(swatch_shape, white, 20, "the paper colour to take the palette's")
    paper = tinted.getpixel((tinted.size[0] // 2, tinted.size[1] // 2))
    p.keys("Return")
    p.gone(cs.PAPER_CONTROLS, 30)
    p.away()
    papered = p.changed_from(area, before, 5000, "the new paper to show", seconds=30)
    # The canvas shows the paper's colour under the light, at a point no
    # stroke has reached.
    corner = numpy.asarray(p.region(870, p.bar + 100, 16, 16)).reshape(-1, 3)
    check_lit(tuple(int(v) for v in numpy.median(corner, axis=0)), paper, "the paper")

    # The tracing image: the canvas picker's tracing button loads one when
    # there is none, and then brings up the tracing controls; placed, it
    # moves and grows under drags on the canvas, away from the pointer's
    # rest, where the brush outline stands while the docked panes are away.
    tracing = os.path.join(p.documents, "tracing.png")
    cs.draw_tracing(tracing)
    unloaded = cs.label_width(p)
    p.click(cs.CANVAS_PICKER, cs.PICKER_TRACING_BUTTON)
    ss.choose_by_path(p.session, p.program, p.window, tracing)
    p.away()
    cs.wait_for_tracing(p, unloaded)
    p.changed_from(area, papered, 5000, "the tracing image to show", seconds=60)
    p.click(cs.CANVAS_PICKER, cs.PICKER_TRACING_BUTTON)
    p.find(cs.TRACING_CONTROLS, cs.TRACING_CONTROLS, seconds=30)
    clear = (380, p.bar + 200, 520, 400)
    fitted = p.region(*clear)
    p.click(cs.TRACING_CONTROLS, cs.TRACING_MODE_BUTTON)
    cs.choose(p, cs.MODE_MENU_ITEMS, PLACED)
    p.away()
    placed = p.changed_from(clear, fitted, 2000, "the placed tracing image", seconds=30)
    middle = (640, p.bar + 400)
    cs.held_drag(p, [(middle[0] + 5 * i, middle[1] + 3 * i) for i in range(11)],
                 lambda: differing(p.grab(clear), placed) > 2000, "the drag to move the tracing image")
    moved = p.region(*clear)
    p.click(cs.TRACING_CONTROLS, TRACING_SCALE_BUTTON)
    cs.held_drag(p, [(middle[0] + 15 * i, middle[1]) for i in range(11)],
                 lambda: differing(p.grab(clear), moved) > 2000, "the drag to scale the tracing image")
    p.keys("Escape")
    p.gone(cs.TRACING_CONTROLS, 30)
    # Hidden from the canvas picker's menu, the image leaves the canvas as
    # the paper showed it.
    p.find(cs.CANVAS_PICKER, cs.PICKER_MENU_BUTTON, seconds=30)
    p.click(cs.CANVAS_PICKER, cs.PICKER_MENU_BUTTON)
    cs.choose(p, cs.PICKER_MENU_ITEMS, SHOW_TRACING_ENTRY)
    p.away()
    p.wait_equal(area, papered, 30)


def thumbnail_width(p):
    r = p.places().under(cs.CANVAS_PICKER, PICKER_THUMBNAIL)
    return r[2] - r[0] if r else None


def open_from_menu(p, path, title):
    """File > Open, the painting chosen in the dialog by its path."""
    p.menu("Right", "Down", "Down", "Return")
    ss.choose_by_path(p.session, p.program, p.window, path)
    ss.wait_for(lambda: ss.window_name(p.window) == title, 60, "the window to show " + title)
    p.away()


def step_canvas_picker(p):
    # Another painting, 1200 x 400 (made by the independent fixture script),
    # opened from the File menu: the canvas picker's thumbnail takes its
    # proportions, 180 x 60; the session's painting opened again brings back
    # its 80 x 60 thumbnail, the picker and the canvas as they were.
    other = os.path.join(p.documents, "other.vlmr")
    made = ss.run([ss.ORACLE_PYTHON, ss.FIXTURE, "older-large", other, "1200", "400"], timeout=120)
    ss.check(made.returncode == 0, "the other painting could not be made: " + made.stderr)
    painting = os.path.join(p.documents, "session.vlmr")
    p.away()
    ss.wait_for(lambda: thumbnail_width(p) == 80, 30, "the thumbnail of the 800 x 600 painting")
    picker = p.find(cs.CANVAS_PICKER, cs.CANVAS_PICKER)
    picker_area = shape(picker)
    area = (200, p.bar + 150, 560, 450)
    ours = p.region(*area)
    ours_picker = p.region(*picker_area)
    open_from_menu(p, other, "other")
    ss.wait_for(lambda: thumbnail_width(p) == 180, 30, "the thumbnail of the 1200 x 400 painting")
    p.changed_from(area, ours, 5000, "the other painting to show", seconds=30)
    open_from_menu(p, painting, "session")
    ss.wait_for(lambda: thumbnail_width(p) == 80, 30, "the thumbnail of the session's painting again")
    p.wait_equal(area, ours, 30)
    p.wait_equal(picker_area, ours_picker, 30)


SOUNDS_TAG = 0xFF003013
TRANSITIONS_TAG = 0xFF003094
MENU_BAR_PLACE_TAG = 0xFF00309D
# From F10 (the application menu): File, Edit, then Edit's last item and
# the one above it, Options, whichever of Undo and Redo are enabled; Right
# opens the options and takes the first, Interface Sounds.
OPTIONS_KEYS = ("Right", "Right", "Up", "Up")
# Where the in-window menu bar is taken for a drag, from its root's
# top-left corner: on the bar, left of its buttons.
MENU_BAR_GRIP = (32, 31)
MENU_BAR_SLIDE = 200


def preferences_file(p):
    return os.path.join(p.session.env["XDG_CONFIG_HOME"], "Quillmoor", "Velmora", "Velmora.prs")


def close_menus():
    for _ in range(3):
        ss.xdotool("key", "--clearmodifiers", "Escape", "sleep", "0.2")


def options_submenu(p, box=None):
    """Edit > Options opened by the keys and closed again: the submenu as it
    showed within `box` (by default the box where it came over the Edit
    menu), and that box."""
    whole = (0, 0, 1024, 500)
    p.away()
    closed = p.region(*whole)
    p.menu(*OPTIONS_KEYS)
    edit = p.changed_from(whole, closed, 100, "the Edit menu to open", quiet=0.5)
    ss.xdotool("key", "--clearmodifiers", "Right")
    shown = p.changed_from(whole, edit, 100, "the options to open", quiet=0.5)
    if box is None:
        rows, columns = numpy.nonzero(changed_mask(edit, shown, 0))
        box = (int(columns.min()), int(rows.min()), int(columns.max()) + 1, int(rows.max()) + 1)
    close_menus()
    p.away()
    p.wait_equal(whole, closed)
    return shown.crop(box), box


def toggle_option(p, downs):
    p.menu(*OPTIONS_KEYS, "Right", *(["Down"] * downs), "Return")
    p.away()


def step_preferences(p):
    # Interface Sounds and Pane Transitions turned off from the options by
    # keys: their ticks go.
    prefs = preferences_file(p)
    ss.check(ms.value(prefs, SOUNDS_TAG) == 1 and ms.value(prefs, TRANSITIONS_TAG) == 1,
             "the sounds and transitions were off before the session turned them off")
    ticked, box = options_submenu(p)
    toggle_option(p, 0)
    toggle_option(p, 1)
    unticked, _ = options_submenu(p, box)
    ss.check(differing(ticked, unticked) > 10, "the options show their ticks as they were")
    # The in-window menu bar, dragged along the top of the window.
    bar = p.find(MENU_BAR, MENU_BAR)
    x, y = bar[0] + MENU_BAR_GRIP[0], bar[1] + MENU_BAR_GRIP[1]
    p.drag([(x + MENU_BAR_SLIDE * i // 10, y) for i in range(11)], step_pause=0.05)
    moved = ss.wait_for(lambda: (lambda r: r if r[0] > bar[0] + MENU_BAR_SLIDE // 2 else None)(
        p.find(MENU_BAR, MENU_BAR)), 15, "the menu bar to slide")
    p.keys("ctrl+q")
    ss.check(p.session.ended(p.program) == 0, "quitting an unchanged painting did not end with 0")
    p.session.no_sanitizer_report(p.program)
    ss.check(ms.value(prefs, SOUNDS_TAG) == 0 and ms.value(prefs, TRANSITIONS_TAG) == 0,
             "the quit kept the sounds at %d and the transitions at %d"
             % (ms.value(prefs, SOUNDS_TAG), ms.value(prefs, TRANSITIONS_TAG)))
    centre = ms.value(prefs, MENU_BAR_PLACE_TAG, "<f")
    ss.check(abs(centre * 1024 - (moved[0] + moved[2]) / 2) <= 1, "the quit kept the menu bar at %f" % centre)
    # The next start has them all back.
    p.start(os.path.join(p.documents, "session.vlmr"), title="session")
    p.away()
    ss.check(p.find(MENU_BAR, MENU_BAR) == moved, "the menu bar came back at %s, not %s"
             % (p.find(MENU_BAR, MENU_BAR), moved))
    again, _ = options_submenu(p, box)
    if differing(again, unticked) != 0:
        unticked.save(os.path.join(p.out, "options-before-restart.png"))
        again.save(os.path.join(p.out, "options-after-restart.png"))
        raise ss.Failure("the options lost their ticks (options-before/after-restart.png)")


def step_about(p):
    # Ctrl+1 and Help > About bring the about pane; Escape takes it away.
    p.keys("ctrl+1")
    p.find(ABOUT_PANE, ABOUT_PANE)
    p.keys("Escape")
    p.gone(ABOUT_PANE)
    p.menu("Right", "Right", "Right", "Right", "Right", "Down", "Down", "Return")
    p.find(ABOUT_PANE, ABOUT_PANE)
    p.keys("Escape")
    p.gone(ABOUT_PANE)


def step_update(p):
    """The update check against a loopback server (as update_session.py
    does it): a program started from a copy of the bundle whose string
    table names the server, with the painting; Ctrl+U shows the checking
    pane, then the answer, whose download link goes to the desktop's
    handler; Escape takes the pane away."""
    body = (b"Results:[UPTODATE:no,LATESTVER:2.5,UPDATEURL:https://a.test/get%%]News:["
            + us.news_item("Read {https://a.test/x}") + us.news_item("Nothing to open here.") + b"]")
    server = us.CheckServer(body)
    try:
        record = us.install_handler(p.session)
        exe = us.bundle_copy(p.session, server.port)
        p.keys("ctrl+q")
        ss.check(p.session.ended(p.program) == 0, "quitting an unchanged painting did not end with 0")
        p.session.no_sanitizer_report(p.program)
        options = p.session.options
        built = options.exe
        options.exe = exe
        try:
            p.start(os.path.join(p.documents, "session.vlmr"), title="session")
        finally:
            options.exe = built
        p.away()
        content = (0, p.bar, 1024, 768)
        before = p.region(*content)
        p.keys("ctrl+u")
        ss.wait_for(lambda: server.requests, 20, "the check's request")
        ss.check(server.requests[0].startswith("/check?lang="), "the request was " + server.requests[0])
        checking = p.changed_from(content, before, 20000, "the checking pane")
        answer = p.changed_from(content, checking, 2000, "the answer", seconds=us.HOLD_SECONDS + 20)
        left, top, right, bottom = pane_box(before, answer)
        ss.check(right - left > 300 and bottom - top > 200, "the pane's box %r" % ((left, top, right, bottom),))
        p.click_at(left + us.LINK_AT[0], p.bar + top + us.LINK_AT[1])
        ss.wait_for(lambda: "https://a.test/get" in us.launched(record), 20, "the download address at the handler")
        # Escape: where the pane stood shows as before (the pointer, away at
        # the right edge, may have opened a docked pane there).
        p.keys("Escape")
        p.away()
        left, top, right, bottom = left - 8, top - 8, right + 8, bottom + 8
        p.wait_equal((left, p.bar + top, right - left, bottom - top), before.crop((left, top, right, bottom)))
        ss.check(len(server.requests) == 1, "%d requests" % len(server.requests))
    finally:
        server.stop()


def pane_box(a, b, margin=100):
    """Where two captures of the content differ, the edges left out (a
    pane is centred; the pointer may stand at an edge)."""
    mask = changed_mask(a, b, 0)[margin:-margin, margin:-margin]
    rows, columns = numpy.nonzero(mask)
    ss.check(rows.size, "the captures are the same")
    return (int(columns.min()) + margin, int(rows.min()) + margin, int(columns.max()) + 1 + margin,
            int(rows.max()) + 1 + margin)


def step_quit(p):
    p.keys("ctrl+q")
    time.sleep(1.0)
    if p.program.poll() is None:
        p.keys("n")
    ss.check(p.session.ended(p.program) == 0, "quitting did not end with 0")


# The canvas picker's step goes back to the painting the files step saved.
STEPS = [("start", step_start), ("tools", step_tools), ("tool-controls", step_tool_controls),
         ("colour", step_colour), ("clean-brush", step_clean_brush), ("paper-tracing", step_paper_tracing), ("menus", step_menus),
         ("files", step_files), ("canvas-picker", step_canvas_picker), ("preferences", step_preferences),
         ("about", step_about), ("update", step_update), ("quit", step_quit)]


def contact_sheet(out, shots):
    """The captures in order, a row of four, each named under it."""
    thumb = (300, 240)
    columns = 4
    rows = (len(shots) + columns - 1) // columns
    sheet = Image.new("RGB", (columns * (thumb[0] + 10) + 10, rows * (thumb[1] + 30) + 10), (40, 40, 40))
    draw = ImageDraw.Draw(sheet)
    for index, (name, path) in enumerate(shots):
        x = 10 + (index % columns) * (thumb[0] + 10)
        y = 10 + (index // columns) * (thumb[1] + 30)
        if os.path.exists(path):
            picture = Image.open(path).convert("RGB")
            picture.thumbnail(thumb)
            sheet.paste(picture, (x, y))
        draw.text((x, y + thumb[1] + 6), name, fill=(240, 240, 240))
    path = os.path.join(out, "contact-sheet.png")
    sheet.save(path)
    return path


# What a second pass repeats, after the first pass's colour step, when asked
# (--again): the program's memory after it may grow by 5 % at most. The
# first pass's swatch is kept, so the second keeps its colour in the next;
# the second pass paints in the colour the first left.
AGAIN = [(name, step) for name, step in STEPS if name in ("tools", "tool-controls")] + [
    ("colour", lambda p: step_colour(p, slot=1))]
AGAIN_GROWTH = 0.05


def type_size(p, percent):
    """The current tool's size typed into the prompt a click on the tool
    picker's sample opens."""
    before = p.region(*MENU_AREA)
    p.click(TOOL_PICKER, TOOL_PREVIEW)
    p.changed_from(MENU_AREA, before, 100, "the size prompt")
    ss.xdotool("key", "--clearmodifiers", "ctrl+a")
    ss.xdotool("type", "--delay", "40", str(percent))
    prompt = p.region(*MENU_AREA)
    ss.xdotool("key", "--clearmodifiers", "Return")
    p.changed_from(MENU_AREA, prompt, 100, "the size prompt to close")


def fresh_start(p):
    """Puts the ink pen's settings back (View > Reset Tool Settings), the
    oil brush's size back to 50 % (typed into the prompt a click on the tool
    picker's sample opens) and clears the layer (View > Layer > Clear Layer,
    the last item of the last item), as the first pass found them."""
    p.keys("0")
    p.menu("Right", "Right", "Right", "Down", "Return")
    p.keys("1")
    type_size(p, 50)
    before = canvas_band(p, p.bar + 135, 400)
    p.menu("Right", "Right", "Right", "Up", "Right", "Up", "Return")
    p.changed_from((200, p.bar + 135, 560, 400), before, 100, "the layer to clear")
    p.keys("1")


def run_step(painter, out, shots, label, step):
    """One step, its capture added to shots; a failure's text, or None."""
    failed = None
    started = time.monotonic()
    try:
        step(painter)
        path = os.path.join(out, label + ".png")
    except (ss.Failure, subprocess.TimeoutExpired, OSError) as failure:
        path = os.path.join(out, label + "-failed.png")
        failed = "step %s failed: %s (capture %s)" % (label, failure, path)
    if painter.origin is not None:
        # A capture that cannot be taken must not hide why the step failed.
        try:
            painter.window_capture(path)
        except (ss.Failure, OSError) as failure:
            print("%s: no capture: %s" % (label, failure), flush=True)
    shots.append((label, path))
    print("%s: %.1f s" % (label, time.monotonic() - started), flush=True)
    return failed


def second_pass(painter, out, shots):
    """Steps 2 to 4 once more, from the tools' settings of the first; a
    failure's text, or None."""
    fresh_start(painter)
    first = painter.note_memory("first pass")
    for index, (name, step) in enumerate(AGAIN, start=2):
        failed = run_step(painter, out, shots, "%02d-%s-again" % (index, name), step)
        if failed:
            return failed
    second = painter.note_memory("second pass")
    if first is None or second is None:
        return "the program ended during the second pass"
    growth = (second[1] - first[1]) / first[1]
    print("resident set after the first pass %.1f MiB, after the second %.1f MiB (%+.1f %%)"
          % (first[1] / 1024.0, second[1] / 1024.0, 100 * growth), flush=True)
    if growth > AGAIN_GROWTH:
        return "the second pass of steps 2-4 grew the resident set by %.1f %%" % (100 * growth)
    return None


def run_steps(painter, out, only, again=False):
    shots = []
    failed = None
    for index, (name, step) in enumerate(STEPS, start=1):
        if only and name not in only:
            continue
        if painter.program is None and name != "start":
            painter.start()
        failed = run_step(painter, out, shots, "%02d-%s" % (index, name), step)
        painter.note_memory(name)
        if not failed and again and name == "colour":
            failed = second_pass(painter, out, shots)
        if failed:
            break
    sheet = contact_sheet(out, shots)
    print("contact sheet:", sheet)
    return failed


def print_memory(rows):
    """The program's resident set and its peak after each step, in MiB."""
    print("memory (MiB): step, resident, peak")
    for step, rss, hwm in rows:
        print("  %-14s %8.1f %8.1f" % (step, rss / 1024.0, hwm / 1024.0))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", default="", help="the steps to run, by name, comma-separated (all by default)")
    parser.add_argument("--again", action="store_true",
                        help="after the colour step, repeat the tools, tool controls and colour steps and "
                             "fail if the resident set grew by more than 5 %%")
    options = parser.parse_args()
    if Image is None and os.path.realpath(ss.ORACLE_PYTHON) != os.path.realpath(sys.executable):
        return subprocess.call([ss.ORACLE_PYTHON, *sys.argv])
    again = ss.on_own_bus()
    if again is not None:
        return again
    shutil.rmtree(options.out, ignore_errors=True)
    os.makedirs(options.out)
    folder = tempfile.mkdtemp(prefix="velmora-painter-")
    session = ss.Session(options, folder)
    # The open dialogs (the tracing image, the other painting) leave GTK's
    # own allocations of their location bar behind.
    session.env = ss.gtk_leaks_allowed(session)
    painter = Painter(session, options.out)
    try:
        failed = run_steps(painter, options.out, [n for n in options.only.split(",") if n], options.again)
        if not failed:
            for program in session.programs:
                if program.poll() is None:
                    failed = "the program still runs after the last step"
                    break
                session.no_sanitizer_report(program)
    except (ss.Failure, OSError) as failure:
        failed = str(failure)
    finally:
        session.stop_all()
    print_memory(painter.memory)
    if failed:
        print("FAILED:", failed)
        ss.print_outputs(session)
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    print("passed: the painter's session")
    return 0


if __name__ == "__main__":
    sys.exit(main())
