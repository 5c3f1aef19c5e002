"""Where the real program's panes stand in its window, on the sessions of
session_support.py (own D-Bus session, temporary home and XDG folders,
xdotool, ImageMagick), on an Xvfb display of its own (1920 x 1200, no window
manager), large enough for every window size tried. Every program runs with
G_DEBUG=fatal-criticals.

Usage: pane_layout_session.py --exe <velmora> --title <name of a new painting>
                              [--out <folder for the captures>]
Started with a new painting, then with a wide one (2400 x 360, made by the
independent fixture script, so the canvas picker's thumbnail is at its
widest), the window's content is made 1024 x 768 and 1600 x 1000 in turn.
Then each is started again on a short screen, one Xvfb each, just the
window's menu bar higher than 722, 754 and 579 rows (what a laptop's
1366 x 768 and 1280 x 800, and a 1024 x 600 screen, leave under a window
manager's title bar and panel): the window, which the user cannot resize,
fits itself to the screen, its content 1024 x 722, 1024 x 754 and
1022 x 579. Last, the new painting on a 1920 x 1080 screen at a doubled
scale (GDK_SCALE=2): the window's content is about 960 x 517 of the
program's own pixels, each drawn as four of the screen's.
At each size, once the window shows the root's picture (the capture equals
the root's offscreen image the program writes through
VELMORA_WIDGET_PLACES; at the doubled scale, that image enlarged by cairo
as GTK enlarges it):
  the canvas picker and the in-window menu bar stand centred on the width;
  no pane covers another: each shown pane's rectangle, the union of the
    rectangles of the widgets of its tree that draw (each clipped to the
    widgets round it and to the window; a plain 'wdgt' draws nothing, nor a
    colour widget of colour alpha 0, as the resource files give them),
    meets no other pane's.
At 1022 x 579 and at the doubled scale, with the oil (the first tool, the
tallest tool controls), a click on its Dry Deposit and Auto Reload
switches and a drag up of its Loading dial's value button change the
control's part of the root's picture and leave the swatches' part as it
was: the pointer reaches the tool controls, not a swatch. At the doubled
scale, key 0 then chooses the ink pen, whose tool controls are shorter
than the oil's: the window shows the root's picture, with no trace of the
oil's taller pane left at the edges of what was redrawn.
The captures are kept in the --out folder, when one is given, to be looked
at. Exits 0 when every check holds; prints what failed otherwise."""

import argparse
import contextlib
import glob
import itertools
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus_session as ms  # noqa: E402
import session_support as ss  # noqa: E402

SCREEN = (1920, 1200)
SIZES = [(1024, 768), (1600, 1000)]
# Contents the program is made to fit by a screen this short.
SHORT_SIZES = [(1024, 722), (1024, 754), (1022, 579)]
# Where the oil's controls are clicked: the swatches once lay over them.
CLICKED_SIZE = (1022, 579)
# The screen of the doubled scale.
SCALED_SCREEN = (1920, 1080)
# The canvas, the root's child under every pane: not a pane.
CANVAS = 5
CANVAS_PICKER = 7000
MENU_BAR = 8000
TOOL_CONTROLS = 100800
SWATCHES = 100850
# The tool controls' dial and switch templates, and the dial's value
# button.
DIAL = 4140
SWITCH = 4160
VALUE_BUTTON = 4141
NAMES = {900: "clean brush", 5000: "colour picker", 7000: "canvas picker", 8000: "menu bar",
         100700: "tool picker", 100800: "tool controls", 100850: "swatches"}
RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "resources")
WIDE = (2400, 360)


def own_display(screen=SCREEN):
    """An Xvfb of its own, answered by the display number it chose."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % screen,
                               "-nolisten", "tcp"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read, "rb") as answer:
        number = answer.readline().strip()
    if not number.isdigit():
        server.kill()
        server.wait()
        raise ss.Failure("Xvfb gave no display number")
    os.environ["DISPLAY"] = ":" + number.decode()
    return server


def widget_drawing():
    """For each widget resource id of the resource files, whether a widget
    of that id draws anything of its own: not a plain 'wdgt', not a colour
    widget whose colour has alpha 0. Ids that repeat between trees draw
    when any of them does; an id no file holds (a widget the code makes)
    counts as drawing."""
    draws = {}
    header = re.compile(r"^(\w{4}) (\d+) \S+ \{$")
    for path in glob.glob(os.path.join(RESOURCES, "**", "*.vrs"), recursive=True):
        kind = ident = None
        colour = None
        with open(path, encoding="utf-8") as text:
            for line in text:
                line = line.strip()
                found = header.match(line)
                if found:
                    kind, ident, colour = found.group(1), int(found.group(2)), None
                    continue
                if ident is None:
                    continue
                if line.startswith("colr "):
                    colour = int(line.split()[1], 16)
                elif line == "}":
                    own = kind != "wdgt" and not (kind == "cowg" and (colour or 0) >> 24 == 0)
                    draws[ident] = draws.get(ident, False) or own
                    ident = None
    return draws


def clip(a, b):
    return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


def empty(r):
    return r[0] >= r[2] or r[1] >= r[3]


def union(a, b):
    if a is None or empty(a):
        return b
    if empty(b):
        return a
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def pane_rectangles(rows, draws):
    """{pane root id: rectangle} for every shown root child but the canvas,
    from the rows of the places file."""
    panes = {}
    clips = []
    pane = None
    for depth, ident, rect in rows:
        while clips and clips[-1][0] >= depth:
            clips.pop()
        shown = clip(rect, clips[-1][1]) if clips else rect
        clips.append((depth, shown))
        if depth == 1:
            pane = ident if ident != CANVAS else None
            if pane is not None:
                panes.setdefault(pane, None)
        if depth == 0 or pane is None or not draws.get(ident, True) or empty(shown):
            continue
        panes[pane] = union(panes[pane], shown)
    return {ident: r for ident, r in panes.items() if r is not None and not empty(r)}


def name(ident):
    return NAMES.get(ident, "pane %d" % ident)


def places_of(path):
    ask = path + ".ask"
    open(ask, "w").close()
    ss.wait_for(lambda: not os.path.exists(ask), 30, "the program to say where its widgets are")
    rows = []
    with open(path) as text:
        for line in text.read().splitlines():
            depth, ident, left, top, right, bottom = (int(v) for v in line.split())
            rows.append((depth, ident, (left, top, right, bottom)))
    return rows


def resize(session, window, bar, size):
    """The window at the screen's corner, its content `size`."""
    ss.xdotool("windowmove", "--sync", window, "0", "0")
    ss.xdotool("windowsize", window, str(size[0]), str(size[1] + bar))
    places = session.env["VELMORA_WIDGET_PLACES"]

    def taken():
        rows = places_of(places)
        return rows and rows[0][2] == (0, 0) + size
    ss.wait_for(taken, 60, "the root to take the size %d x %d" % size)
    ss.wait_for(lambda: ss.window_origin(window) == (0, 0), 30, "the window to stand at the corner")


# Compares a capture of the window's content with the root's picture as a
# window at a scale above 1 shows it: enlarged by cairo with its default
# filter, as GTK draws the window's surface, each screen pixel a blend of
# the picture's nearest pixels. Prints how many pixels differ, -1 when the
# sizes do.
COMPARE_ENLARGED = """
import sys
import cairo
import numpy
from PIL import Image
shot = numpy.asarray(Image.open(sys.argv[1]).convert("RGB"))
picture = Image.open(sys.argv[2]).convert("RGBA")
scale = int(sys.argv[3])
width, height = picture.size
pixels = numpy.ascontiguousarray(numpy.asarray(picture)[:, :, [2, 1, 0, 3]])
source = cairo.ImageSurface.create_for_data(memoryview(pixels), cairo.FORMAT_ARGB32, width, height)
screen = cairo.ImageSurface(cairo.FORMAT_ARGB32, width * scale, height * scale)
cr = cairo.Context(screen)
cr.scale(scale, scale)
cr.set_operator(cairo.OPERATOR_SOURCE)
cr.set_source_surface(source, 0, 0)
cr.paint()
screen.flush()
shown = numpy.ndarray((height * scale, screen.get_stride() // 4, 4), numpy.uint8, screen.get_data())
shown = shown[:, :width * scale, [2, 1, 0]]
print(int((shot != shown).any(axis=2).sum()) if shot.shape == shown.shape else -1)
"""


def shows_root_enlarged(session, places_path, content, scale, what, seconds=60):
    """Waits until a capture of the window's content equals the root's
    picture, taken just before it, enlarged `scale` times; the last capture."""
    last = []

    def same():
        picture = ss.root_picture(places_path, session.shot().replace(".png", ".ppm"))
        width, height = ss.picture_size(picture)
        shot = ss.capture(session.shot(), content, (0, 0, width * scale, height * scale))
        out = ss.run([ss.ORACLE_PYTHON, "-c", COMPARE_ENLARGED, shot, picture, str(scale)])
        ss.check(out.returncode == 0, "the capture could not be compared: " + out.stderr)
        last[:] = [int(out.stdout), shot, picture]
        return last[0] == 0
    try:
        ss.wait_for(same, seconds, "the window to show the root's picture")
    except ss.Failure:
        raise ss.Failure("%s: the window does not show the root's picture enlarged %d times: %d pixels differ "
                         "(%s against %s)" % (what, scale, last[0], last[1], last[2]))
    return last[1]


def check_layout(session, window, bar, size, draws, label, out, scale=1):
    places_path = session.env["VELMORA_WIDGET_PLACES"]
    session.pointer_away()
    origin = ss.window_origin(window)
    content = (origin[0], origin[1] + bar)
    if scale == 1:
        ss.shows_root(session, places_path, content)
        shot = ss.capture(session.shot(), content, (0, 0) + size)
    else:
        shot = shows_root_enlarged(session, places_path, content, scale, "%s, %d x %d" % ((label,) + size))
    if out:
        shutil.copyfile(shot, os.path.join(out, "%s-%dx%d.png" % ((label,) + size)))
    places = places_of(places_path)
    panes = pane_rectangles(places, draws)
    where = ", ".join("%s %s" % (name(i), r) for i, r in sorted(panes.items()))
    for ident in (CANVAS_PICKER, MENU_BAR):
        root = next((r for d, i, r in places if d == 1 and i == ident), None)
        ss.check(root is not None, "%s, %d x %d: the %s is not shown" % ((label,) + size + (name(ident),)))
        middle = (root[0] + root[2]) // 2
        ss.check(abs(middle - size[0] // 2) <= 1, "%s, %d x %d: the %s's middle stands at %d, not at %d"
                 % ((label,) + size + (name(ident), middle, size[0] // 2)))
    ss.check(CANVAS_PICKER in panes and MENU_BAR in panes, "%s: the panes shown: %s" % (label, where))
    for a, b in itertools.combinations(sorted(panes), 2):
        met = clip(panes[a], panes[b])
        ss.check(empty(met), "%s, %d x %d: the %s and the %s meet over %s (%s)"
                 % ((label,) + size + (name(a), name(b), met, where)))
    print("%s, %d x %d: %s" % ((label,) + size + (where,)))


REGION_CHANGES = """
import sys
import numpy
from PIL import Image
before = numpy.asarray(Image.open(sys.argv[1]).convert("RGB"))
after = numpy.asarray(Image.open(sys.argv[2]).convert("RGB"))
for box in sys.argv[3:]:
    left, top, right, bottom = (int(v) for v in box.split(","))
    print(int((before[top:bottom, left:right] != after[top:bottom, left:right]).any(axis=2).sum()))
"""


def changes(before, after, boxes):
    """How many pixels of each box differ between two pictures."""
    out = ss.run([ss.ORACLE_PYTHON, "-c", REGION_CHANGES, before, after]
                 + [",".join(str(v) for v in box) for box in boxes])
    ss.check(out.returncode == 0, "the pictures could not be compared: " + out.stderr)
    return [int(v) for v in out.stdout.split()]


def settled_picture(session):
    """The root's picture once two taken a second apart agree: fades under
    the pointer have ended."""
    places_path = session.env["VELMORA_WIDGET_PLACES"]
    last = ss.root_picture(places_path, session.shot().replace(".png", ".ppm"))
    for _ in range(20):
        time.sleep(1.0)
        now = ss.root_picture(places_path, session.shot().replace(".png", ".ppm"))
        if changes(last, now, [(0, 0) + ss.picture_size(now)])[0] == 0:
            return now
        last = now
    raise ss.Failure("the root's picture kept changing")


def oil_controls(places):
    """The rectangles of the tool controls' dials and switches in the
    order of the tool's properties (column by column from the right, each
    from the top), and of the dials' value buttons."""
    controls, buttons = [], []
    pane = None
    for depth, ident, rect in places:
        if depth == 1:
            pane = ident
        elif pane == TOOL_CONTROLS and depth == 2 and ident in (DIAL, SWITCH):
            controls.append(rect)
        elif pane == TOOL_CONTROLS and depth == 3 and ident == VALUE_BUTTON:
            buttons.append(rect)
    controls.sort(key=lambda r: (-r[2], r[1]))
    return controls, buttons


def middle(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


def clicks_reach_the_tool_controls(session, window, bar, draws, label, scale=1):
    """The oil's Dry Deposit and Auto Reload switches clicked and its
    Loading dial's value button dragged up, each at its middle: the
    control's part of the root's picture changes, the swatches' does not."""
    places = places_of(session.env["VELMORA_WIDGET_PLACES"])
    swatches = pane_rectangles(places, draws).get(SWATCHES)
    ss.check(swatches is not None, "%s: the swatches are not shown" % label)
    controls, buttons = oil_controls(places)
    ss.check(len(controls) == 5, "%s: the oil's tool controls show %d dials and switches, not 5"
             % (label, len(controls)))
    loading, dry, reload_ = controls[2], controls[3], controls[4]
    value = next((b for b in buttons if clip(b, loading) == b), None)
    ss.check(value is not None, "%s: the Loading dial has no value button" % label)
    origin = ss.window_origin(window)
    content = (origin[0], origin[1] + bar)

    def at(point):
        return [str(content[0] + point[0] * scale), str(content[1] + point[1] * scale)]

    def press(point, path):
        ss.xdotool("mousemove", *at(point))
        time.sleep(0.2)
        ss.xdotool("mousedown", "1")
        for step in path:
            time.sleep(0.05)
            ss.xdotool("mousemove", *at(step))
        time.sleep(0.1)
        ss.xdotool("mouseup", "1")
        time.sleep(0.3)
        session.pointer_away()

    grip = middle(value)
    actions = (("Dry Deposit", dry, middle(dry), []),
               ("Auto Reload", reload_, middle(reload_), []),
               ("Loading", loading, grip, [(grip[0], grip[1] - 5 * k) for k in range(1, 7)]))
    for what, rect, point, path in actions:
        session.pointer_away()
        before = settled_picture(session)
        press(point, path)
        after = settled_picture(session)
        control, swatch = changes(before, after, [rect, swatches])
        ss.check(control > 0, "%s: pressing the %s control at %s changed nothing of it" % (label, what, point))
        ss.check(swatch == 0, "%s: pressing the %s control at %s changed %d pixels of the swatches"
                 % (label, what, point, swatch))
    print("%s: the oil's Dry Deposit, Auto Reload and Loading controls took their presses" % label)


def shorter_tool_controls_leave_no_trace(session, window, bar, draws, label, scale):
    """Key 0 changes the oil for the ink pen, whose tool controls are
    shorter: where the oil's pane reached is drawn again, the screen
    pixels along its edges too, each of which the enlarging blended with
    the pane's own edge."""
    places_path = session.env["VELMORA_WIDGET_PLACES"]

    def tool_controls():
        return pane_rectangles(places_of(places_path), draws).get(TOOL_CONTROLS)
    oil = tool_controls()
    ss.check(oil is not None, "%s: the tool controls are not shown" % label)
    session.keys(window, "0")
    ss.wait_for(lambda: (tool_controls() or oil)[3] < oil[3], 30, "the ink pen's shorter tool controls")
    session.pointer_away()
    origin = ss.window_origin(window)
    shows_root_enlarged(session, places_path, (origin[0], origin[1] + bar), scale,
                        "%s, the ink pen after the oil" % label)
    print("%s: the ink pen's shorter tool controls left no trace of the oil's" % label)


@contextlib.contextmanager
def short_screen(session, screen):
    """The session's programs, xdotool and ImageMagick on an Xvfb of
    `screen`, back on the first display after."""
    first = os.environ["DISPLAY"]
    server = own_display(screen)
    session.env["DISPLAY"] = os.environ["DISPLAY"]
    try:
        yield
    finally:
        os.environ["DISPLAY"] = session.env["DISPLAY"] = first
        server.terminate()
        server.wait()


def start(session, title, files):
    untitled = session.options.title
    session.options.title = title
    try:
        return ss.start_and_wait(session, *files)
    finally:
        session.options.title = untitled


def quit_program(session, program, window):
    session.keys(window, "ctrl+q")
    ss.check(session.ended(program) == 0, "quitting did not end with 0: " + session.output(program))
    session.no_sanitizer_report(program)


def run_short(session, label, files, title, bar, draws, out):
    """The window opened on screens a menu bar higher than the contents of
    SHORT_SIZES."""
    places = session.env["VELMORA_WIDGET_PLACES"]
    for size in SHORT_SIZES:
        with short_screen(session, (size[0], size[1] + bar)):
            program, window = start(session, title, files)
            ss.wait_for(lambda: places_of(places)[0][2] == (0, 0) + size, 60,
                        "the root to take the size %d x %d of the short screen" % size)
            ss.check(ms.geometry(window)[1] - size[1] == bar, "%s, %d x %d: the menu bar's height changed"
                     % ((label,) + size))
            check_layout(session, window, bar, size, draws, label, out)
            if size == CLICKED_SIZE and label == "new":
                clicks_reach_the_tool_controls(session, window, bar, draws, "%s, %d x %d" % ((label,) + size))
            quit_program(session, program, window)


def run_scaled(session, title, draws, out):
    """The new painting at a doubled scale on a 1920 x 1080 screen."""
    places = session.env["VELMORA_WIDGET_PLACES"]
    session.env["GDK_SCALE"] = "2"
    try:
        with short_screen(session, SCALED_SCREEN):
            program, window = start(session, title, ())
            half = (SCALED_SCREEN[0] // 2, SCALED_SCREEN[1] // 2)

            def fitted():
                root = places_of(places)[0][2]
                return root if half[0] - 40 <= root[2] <= half[0] and half[1] - 80 <= root[3] < half[1] else None
            root = ss.wait_for(fitted, 60, "the root to fit the screen at half its size")
            size = (root[2], root[3])
            bar = ms.geometry(window)[1] - size[1] * 2
            ss.check(bar > 0, "scaled, %d x %d: no menu bar above the content" % size)
            label = "scaled"
            check_layout(session, window, bar, size, draws, label, out, scale=2)
            clicks_reach_the_tool_controls(session, window, bar, draws, "%s, %d x %d" % ((label,) + size), scale=2)
            shorter_tool_controls_leave_no_trace(session, window, bar, draws, "%s, %d x %d" % ((label,) + size),
                                                 scale=2)
            quit_program(session, program, window)
    finally:
        del session.env["GDK_SCALE"]


def run_layout(session, out):
    session.env["VELMORA_WIDGET_PLACES"] = os.path.join(session.folder, "places")
    draws = widget_drawing()
    ss.check(draws.get(CANVAS_PICKER) is False and draws.get(7001) is True,
             "the resource files were not read from " + RESOURCES)
    wide = os.path.join(session.documents, "wide.vlmr")
    made = ss.run([ss.ORACLE_PYTHON, ss.FIXTURE, "older-large", wide] + [str(v) for v in WIDE], timeout=120)
    ss.check(made.returncode == 0, "the wide painting could not be made: " + made.stderr)
    runs = (("new", (), session.options.title), ("wide", (wide,), "wide"))
    bars = {}
    for label, files, title in runs:
        program, window = start(session, title, files)
        bars[label] = bar = ms.geometry(window)[1] - 768
        for size in SIZES:
            resize(session, window, bar, size)
            check_layout(session, window, bar, size, draws, label, out)
        quit_program(session, program, window)
    # Last: the window's size a short screen leaves is kept for the next start.
    for label, files, title in runs:
        run_short(session, label, files, title, bars[label], draws, out)
    run_scaled(session, session.options.title, draws, out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--out")
    options = parser.parse_args()
    missing = [tool for tool in ("Xvfb", "xdotool", "xwininfo", "import", "compare") if not shutil.which(tool)]
    if missing:
        print("FAILED: missing " + " ".join(missing))
        return 1
    again = ss.on_own_bus()
    if again is not None:
        return again
    if options.out:
        os.makedirs(options.out, exist_ok=True)
    try:
        server = own_display()
    except ss.Failure as failure:
        print("FAILED:", failure)
        return 1
    try:
        return ss.run_session(options, "velmora-panes-", "pane layout", lambda s: run_layout(s, options.out),
                              fatal_criticals=True)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
