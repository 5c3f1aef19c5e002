"""The parts of velmora_session.py about how the view shows the painting:
wide strokes on a large painting seen zoomed out (zoomedout).

Each part takes the Session that session_support.run_session made for it;
velmora_session.py's PARTS names them."""

import os
import time

from session_support import (check, run, xdotool, window_origin, capture, shows_root, quit_without_saving,
                             start_and_wait, wait_for, ORACLE_PYTHON, create_sized)


# The canvas where the strokes cross, in window coordinates, with every
# pane hidden.
STROKES_REGION = (20, 220, 760, 360)
# Each stroke runs across the region's middle at one of these heights.
STROKE_ROWS = (280, 400, 520)

# The columns of the region whose pixels differ between two captures, as
# runs "first-last", and the number of differing pixels.
DIFFERING_COLUMNS = """
import sys
import numpy
from PIL import Image
a = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
b = numpy.asarray(Image.open(sys.argv[2]).convert("RGB")).astype(int)
wrong = (a != b).any(axis=2)
columns = [int(x) for x in numpy.nonzero(wrong.any(axis=0))[0]]
runs = []
for x in columns:
    if runs and runs[-1][1] == x - 1:
        runs[-1][1] = x
    else:
        runs.append([x, x])
print(int(wrong.sum()), " ".join("%d-%d" % (s, e) for s, e in runs))
"""

# How many pixels of a capture are the strokes' blue, not the paper.
BLUE_PIXELS = """
import sys
import numpy
from PIL import Image
p = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
print(int(((p[..., 2] - p[..., 0] > 60) & (p[..., 2] > 150)).sum()))
"""


def window_bar(window):
    """The height of the window's own menu bar above its 1024 x 768 content."""
    info = run(["xwininfo", "-id", window]).stdout
    return int(info.split("Height:")[1].split()[0]) - 768


def horizontal_stroke(origin, y, x0=40, x1=760, moves=20):
    xdotool("mousemove", str(origin[0] + x0), str(origin[1] + y))
    time.sleep(0.1)
    xdotool("mousedown", "1")
    for i in range(1, moves + 1):
        xdotool("mousemove", str(origin[0] + x0 + (x1 - x0) * i // moves), str(origin[1] + y))
        time.sleep(0.02)
    xdotool("mouseup", "1")
    time.sleep(0.3)


def blue_pixels(path):
    out = run([ORACLE_PYTHON, "-c", BLUE_PIXELS, path])
    check(out.returncode == 0, "the capture could not be read: " + out.stderr)
    return int(out.stdout)


def more_blue_than(session, origin, least):
    """The blue pixels of a capture of the region when more than `least`."""
    count = blue_pixels(capture(session.shot(), origin, STROKES_REGION))
    return count if count > least else None


def differing_columns(a, b):
    out = run([ORACLE_PYTHON, "-c", DIFFERING_COLUMNS, a, b])
    check(out.returncode == 0, "the captures could not be compared: " + out.stderr)
    count, _, runs = out.stdout.strip().partition(" ")
    return int(count), runs


def changed_from(session, origin, before):
    """A capture of the region when most of the strokes moved from where
    `before` shows them, else None."""
    now = capture(session.shot(), origin, STROKES_REGION)
    return now if differing_columns(now, before)[0] > 10000 else None


def zoomedout_part(session):
    """A new 8000 x 6000 painting opens at 13 %, the zoom that fits it to
    the window. Three wide oil strokes across it (key 1, the brush raised
    thirty steps with Right, every pane hidden with Return) reach the screen
    step by step as the program drew them (the capture equals the root's own
    picture) and as a whole redraw of the same view shows them: holding h
    mirrors the view and letting it go draws the view whole again, and the
    capture after it equals the one before, so no column of view pixels
    inside a stroke kept an earlier step's paint."""
    places = os.path.join(session.folder, "places")
    session.env["VELMORA_WIDGET_PLACES"] = places
    program, window = start_and_wait(session)
    origin = window_origin(window)
    bar = window_bar(window)
    session.pointer_away()

    session.keys(window, "ctrl+n")
    time.sleep(1.0)
    create_sized(8000, 6000)
    session.pointer_away()
    session.keys(window, "1", *["Right"] * 30, "Return")
    session.pointer_away()
    session.settled_capture(origin, STROKES_REGION)
    check(program.poll() is None, "the new painting ended the program: " + session.output(program))

    # Each stroke is at least 500 x 8 view pixels of paint at this zoom, and
    # is waited for before the next is begun: a busy program may sit still
    # for longer than the captures that find a window settled are apart.
    blue = 0
    for k, y in enumerate(STROKE_ROWS):
        horizontal_stroke(origin, y)
        session.pointer_away()
        before = blue
        blue = wait_for(lambda: more_blue_than(session, origin, before + 500 * 8), 30, "stroke %d to show" % k)
    shows_root(session, places, (origin[0], origin[1] + bar))
    painted = session.settled_capture(origin, STROKES_REGION)

    # Each way the view is waited for until it has turned over, which a
    # loaded machine may take a while to draw.
    session.focus(window)
    xdotool("keydown", "h")
    mirrored = wait_for(lambda: changed_from(session, origin, painted), 15, "holding h to mirror the view")
    xdotool("keyup", "h")
    wait_for(lambda: changed_from(session, origin, mirrored), 15, "letting h go to turn the view back")
    session.pointer_away()
    whole = session.settled_capture(origin, STROKES_REGION)
    count, runs = differing_columns(painted, whole)
    check(count == 0, "%d pixels of the strokes as painted differ from a whole redraw, in the region's columns %s "
          "(%s against %s)" % (count, runs, painted, whole))
    quit_without_saving(session, program, window)
