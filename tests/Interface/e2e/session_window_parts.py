"""The parts of velmora_session.py about what the window shows: the splash,
a stroke, undo and redo and the save prompt (paint), the progress pane
while a large painting or a large image opens (progress, largeimage), the
keyboard alone with the docked panes and the guide (keys), F1 and the
update pane on a desktop without an application for HTML files (help), and
a colour picked on the disc, kept in a swatch and painted (colour); with
the helpers that read these from captures through Pillow.

Each part takes the Session that session_support.run_session made for it;
velmora_session.py's PARTS names them."""

import os
import pathlib
import re
import subprocess
import time

from session_support import (SPLASH_CLASS, SPLASH_HOLD_MS, REGION, CLEAR_REGION, PROMPT_REGION, check, run,
                             xdotool, wait_for, visible_windows, window_name, window_origin, capture,
                             differing, quit_without_saving, start_and_wait, stacked_above, gtk_leaks_allowed,
                             choose_by_path, FIXTURE, ORACLE_PYTHON, document_handler, create_sized)


def trace_times(text):
    times = {}
    for match in re.finditer(r"velmora-startup (\S+) mono_ms=([\d.]+)", text):
        times.setdefault(match.group(1), float(match.group(2)))
    return times


def splash_type(program):
    """The window type the splash window carries, found by its class while
    it is up."""
    splash = wait_for(lambda: (visible_windows(klass=SPLASH_CLASS) or [None])[0], 20, "the splash")
    return run(["xprop", "-id", splash, "_NET_WM_WINDOW_TYPE"]).stdout


def paint_part(session):
    # 1: the splash, a splash-screen window of its own class; the window; the
    # splash gone, held long enough after the painting.
    program = session.start(session.options.exe)
    kind = splash_type(program)
    check("_NET_WM_WINDOW_TYPE_SPLASH" in kind, "the splash is not a splash screen: " + kind)
    window = session.main_window(program)
    # Until it closes, the splash stays above the window that does not
    # answer yet.
    splash = visible_windows(klass=SPLASH_CLASS)
    check(splash, "the splash went before the main window came")
    check(stacked_above(splash[0], window), "the main window covers the splash")
    session.usable(program)
    wait_for(lambda: not visible_windows(klass=SPLASH_CLASS), 20, "the splash to go")
    times = trace_times(session.output(program))
    check("document-opened" in times and "splash-closed" in times, "no start-up trace")
    held = times["splash-closed"] - times["document-opened"]
    check(held >= SPLASH_HOLD_MS, "splash held only %.1f ms" % held)
    origin = window_origin(window)

    # 2: a stroke changes its path and nothing 100 px away.
    session.pointer_away()
    before = session.settled_capture(origin, REGION)
    clear_before = session.settled_capture(origin, CLEAR_REGION)
    session.stroke(origin)
    after = session.settled_capture(origin, REGION)
    check(differing(before, after) > 200, "the stroke changed too few pixels")
    clear_after = session.settled_capture(origin, CLEAR_REGION)
    check(differing(clear_before, clear_after) == 0, "pixels away from the stroke changed")

    # 3: undo and redo restore the captures exactly.
    session.keys(window, "ctrl+z")
    session.pointer_away()
    session.wait_for_capture(origin, REGION, before)
    session.keys(window, "ctrl+shift+z")
    session.pointer_away()
    session.wait_for_capture(origin, REGION, after)

    # 5 (without a file): the save prompt, cancelled with Escape, keeps the
    # program; a close request brings it up too, and N ends the program
    # with 0.
    unasked = session.settled_capture(origin, PROMPT_REGION)
    session.keys(window, "ctrl+q")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "Escape")
    session.wait_for_capture(origin, PROMPT_REGION, unasked)
    time.sleep(0.5)
    check(program.poll() is None, "cancelling the prompt ended the program")
    run([session.options.closer, window])
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "n")
    status = session.ended(program)
    check(status == 0, "the program ended with %s" % status)
    session.no_sanitizer_report(program)


# The progress pane, centred in the window: the region that holds it at
# any width the open's title gives it.
PROGRESS_REGION = (352, 334, 320, 100)
LARGE_PAINTING = (3000, 2000)


# The progress pane's pixels (as pane_pixels counts them) that show it: it
# is at least 220 x 74, less its texts and shadow.
PANE_SHOWN = 10000

# Reads a region of the screen (x, y, width, height, from the arguments)
# from the X server through GDK, a few milliseconds a time, until the file
# the fifth argument names is there; prints the most pixels of the progress
# pane's colour (as pane_pixels counts them) one reading held, and how many
# readings it took. It makes "<file>.watching" after its first reading, and
# the file the sixth argument names once a reading shows the pane: the
# program's test hook holds the pane up until then.
WATCH_PANE = """
import os, sys
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
import numpy
x, y, w, h = (int(v) for v in sys.argv[1:5])
stop, seen = sys.argv[5], sys.argv[6]
root = Gdk.get_default_root_window()
most = grabs = 0
while not os.path.exists(stop):
    shot = Gdk.pixbuf_get_from_window(root, x, y, w, h)
    rows = numpy.frombuffer(shot.get_pixels(), dtype=numpy.uint8).reshape(h, shot.get_rowstride())
    pixels = rows[:, :w * shot.get_n_channels()].reshape(h, w, shot.get_n_channels()).astype(numpy.int16)
    red, blue = pixels[..., 0], pixels[..., 2]
    most = max(most, int(((red < 90) & (blue - red >= 5)).sum()))
    grabs += 1
    if grabs == 1:
        open(stop + ".watching", "w").close()
    if most >= %d and not os.path.exists(seen):
        open(seen, "w").close()
print(most, grabs)
""" % PANE_SHOWN


def pane_pixels(path):
    """Pixels of the progress pane's dark, slightly blue grey (dark, blue
    above red): the paper is light and the painting's noise is neutral grey,
    so nothing else in the window has that colour."""
    out = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\n"
               "print(sum(1 for r, g, b in Image.open(sys.argv[1]).convert('RGB').getdata()"
               " if r < 90 and b - r >= 5))", path])
    check(out.returncode == 0, "Pillow could not read a capture: " + out.stderr)
    return int(out.stdout)


def recent_files(session, *paths):
    """The desktop's list of recently used files, naming paths alone."""
    stamp = "2026-01-01T00:00:00Z"
    entries = "".join(
        '<bookmark href="%s" added="%s" modified="%s" visited="%s"><info>'
        '<metadata owner="http://freedesktop.org"><mime:mime-type type="application/octet-stream"/>'
        '<bookmark:applications><bookmark:application name="velmora" exec="velmora %%u" modified="%s" count="1"/>'
        '</bookmark:applications></metadata></info></bookmark>\n'
        % (pathlib.Path(path).as_uri(), stamp, stamp, stamp, stamp) for path in paths)
    with open(os.path.join(session.env["XDG_DATA_HOME"], "recently-used.xbel"), "w") as xbel:
        xbel.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                   '<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"'
                   ' xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">\n'
                   + entries + '</xbel>\n')


def progress_part(session):
    """Ctrl+O of a large painting: while it is read, the main thread is the
    reading's, and the progress pane's passes of the event loop alone let
    the window draw: a capture during the load shows the pane and its bar.
    The program holds the pane up when it shows (its test hook) until the
    watcher has seen it, as the reading may end a moment later. (The bar moves only
    between the painting's large fields, which come and go faster than
    captures can be taken, so its filling is shown in the window tests.)"""
    painting = os.path.join(session.documents, "large" + session.options.extension)
    made = run([ORACLE_PYTHON, FIXTURE, "older-large", painting, *map(str, LARGE_PAINTING)], timeout=120)
    check(made.returncode == 0, "the large painting could not be made: " + made.stderr)
    recent_files(session, painting)
    # The dialog's icons fill GIO's type cache, which GTK keeps.
    env = gtk_leaks_allowed(session)
    seen = os.path.join(session.folder, "pane-seen")
    env["VELMORA_PROGRESS_HOLD"] = seen
    program, window = start_and_wait(session, env=env)
    origin = window_origin(window)
    session.pointer_away()
    before = session.settled_capture(origin, PROGRESS_REGION)
    check(pane_pixels(before) == 0, "the pane shows before the open")
    session.keys(window, "ctrl+o")
    # A loaded machine may take long to build GTK's chooser the first time.
    chooser = session.other_window(program, window, 60)
    session.focus(chooser)
    time.sleep(0.5)
    # The open dialog starts in its list of recent files, where the painting
    # is the only one: Down picks it (a name typed there would search).
    xdotool("key", "--clearmodifiers", "Down")
    time.sleep(0.3)
    # A watcher reads the pane's region over and over while the painting is
    # read: the pane shows near the reading's end, held up for the watcher.
    stop = os.path.join(session.folder, "painting-open")
    x, y, w, h = PROGRESS_REGION
    watcher = subprocess.Popen([ORACLE_PYTHON, "-c", WATCH_PANE, str(origin[0] + x), str(origin[1] + y),
                                str(w), str(h), stop, seen], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    try:
        wait_for(lambda: os.path.exists(stop + ".watching") or watcher.poll() is not None, 60, "the watcher to start")
        check(watcher.poll() is None, "the watcher could not grab the screen")
        xdotool("key", "--clearmodifiers", "Return")
        end = time.monotonic() + 180
        while window_name(window) != "large":
            check(time.monotonic() < end, "the large painting did not open")
            check(program.poll() is None, "the program ended during the open")
            check(watcher.poll() is None, "the watcher ended during the open")
            time.sleep(0.1)
    finally:
        open(stop, "w").close()
        out, err = watcher.communicate(timeout=60)
        if watcher.returncode:
            print("the watcher's errors:", err)
    check(watcher.returncode == 0, "the watcher failed")
    most, grabs = (int(v) for v in out.split())
    check(most >= PANE_SHOWN, "none of %d grabs during the load showed the pane (at most %d of its pixels)"
          % (grabs, most))
    # The window is drawn anew once the painting is in (which takes a while
    # for one this large): the pane is gone from it.
    session.pointer_away()
    wait_for(lambda: pane_pixels(capture(session.shot(), origin, PROGRESS_REGION)) == 0, 60,
             "the pane to go after the open")
    check(pane_pixels(session.settled_capture(origin, PROGRESS_REGION)) == 0, "the pane came back")
    session.keys(window, "ctrl+q")
    check(session.ended(program) == 0, "quitting after the open did not end with 0")
    session.no_sanitizer_report(program)


# The whole window, for the docked panes that slide in at its edges.
WINDOW_REGION = (0, 0, 1024, 768)


def painting_size(session, program, window, name):
    """The painting's size as Pillow reads it from an export (Ctrl+E; the
    type menu starts at BMP, the first of the image types)."""
    exported = os.path.join(session.documents, name + ".bmp")
    session.keys(window, "ctrl+e")
    choose_by_path(session, program, window, exported, save=True)
    wait_for(lambda: os.path.exists(exported) and os.path.getsize(exported) > 0, 60, "the exported " + name)
    time.sleep(0.5)
    size = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\nprint(*Image.open(sys.argv[1]).size)",
                exported])
    check(size.returncode == 0, "Pillow could not read the export: " + size.stderr)
    os.remove(exported)
    return tuple(int(v) for v in size.stdout.split())


def large_picture(path):
    """A 4000 x 3000 PNG in light colours only, with noise so that reading
    it takes a while: the progress pane's dark grey is nowhere in it."""
    drawn = run([ORACLE_PYTHON, "-c",
                 "import sys, numpy\nfrom PIL import Image\n"
                 "y, x = numpy.mgrid[0:3000, 0:4000]\n"
                 "r = numpy.random.default_rng(7).integers(0, 24, (3000, 4000))\n"
                 "a = numpy.dstack([200 + (x * 31 // 3999 + r) % 56, 200 + (y * 31 // 2999 + r) % 56,"
                 " 220 + r])\n"
                 "Image.fromarray(a.astype(numpy.uint8), 'RGB').save(sys.argv[1])\n", path], timeout=120)
    check(drawn.returncode == 0, "the large picture could not be drawn: " + drawn.stderr)


def keys_part(session):
    """The keyboard alone: Ctrl+N with 640 and 480 typed into the new
    painting pane makes a 640 x 480 painting (its size read by Pillow from
    an export); Ctrl+T loads a tracing image through the file chooser and
    it shows over the painting; Tab slides the docked panes open and Tab
    again closes them; F1 hands the user guide beside the program to the
    desktop's handler of HTML files."""
    tracing = os.path.join(session.documents, "tracing.png")
    drawn = run([ORACLE_PYTHON, "-c",
                 "import sys\nfrom PIL import Image, ImageDraw\n"
                 "im = Image.new('RGB', (2048, 1536), (255, 255, 255))\n"
                 "d = ImageDraw.Draw(im)\n"
                 "for i in range(0, 2048, 128):\n"
                 "    d.rectangle((i, 0, i + 63, 1535), fill=(20, 20, 160))\n"
                 "im.save(sys.argv[1])\n", tracing])
    check(drawn.returncode == 0, "the tracing picture could not be drawn: " + drawn.stderr)
    record = document_handler(session)

    program, window = start_and_wait(session, env=gtk_leaks_allowed(session))
    origin = window_origin(window)
    session.pointer_away()

    # The new painting pane: the width field has the focus, Tab moves to
    # the height, Return leaves the field and Return again makes it.
    session.keys(window, "ctrl+n")
    time.sleep(1.0)
    create_sized(640, 480)
    session.pointer_away()
    session.settled_capture(origin, WINDOW_REGION)
    check(program.poll() is None, "the new painting ended the program: " + session.output(program))
    check(painting_size(session, program, window, "new") == (640, 480), "the new painting is not 640 x 480")
    session.pointer_away()
    painting = session.settled_capture(origin, REGION)

    # The tracing image comes through the file chooser and shows over the
    # painting: its dark stripes change the canvas.
    session.keys(window, "ctrl+t")
    choose_by_path(session, program, window, tracing)
    session.pointer_away()
    wait_for(lambda: differing(capture(session.shot(), origin, REGION), painting) > 5000, 60,
             "the tracing image to show")
    check(program.poll() is None, "the tracing image ended the program: " + session.output(program))

    # Tab twice: the docked panes slide open, then closed again; a third
    # Tab brings back the same opened window.
    tucked = session.settled_capture(origin, WINDOW_REGION)
    session.keys(window, "Tab")
    session.pointer_away()
    shown = session.settled_capture(origin, WINDOW_REGION)
    check(differing(shown, tucked) > 5000, "Tab did not slide the docked panes open")
    session.keys(window, "Tab")
    session.pointer_away()
    again = session.settled_capture(origin, WINDOW_REGION)
    check(differing(again, shown) > 5000, "the second Tab did not slide the docked panes away")
    session.keys(window, "Tab")
    session.pointer_away()
    session.wait_for_capture(origin, WINDOW_REGION, shown)

    # F1: the guide beside the program, handed to the test's handler.
    guide = os.path.realpath(os.path.join(session.options.exe.split("/Velmora 2.app/")[0], "Documentation",
                                          "guide.html"))
    check(os.path.exists(guide), "no guide at " + guide)
    session.keys(window, "F1")
    wait_for(lambda: os.path.exists(record) and open(record).read().endswith("\n"), 30, "the handler to run")
    time.sleep(0.5)
    handled = open(record).read().split("\n")[:-1]
    check([os.path.realpath(p) for p in handled] == [guide], "the handler was given %s, not %s" % (handled, guide))

    quit_without_saving(session, program, window)


def desktop_without_html_handler(session, browser):
    """A desktop of the session's own that has no application for HTML
    files: the system's applications are out of sight (the data folders
    keep only the icons, themes, schemas and MIME types GTK reads). With
    browser, a web browser of its own notes each argument it is given in a
    file, whose path is answered."""
    system = os.path.join(session.folder, "system-data")
    if not os.path.isdir(system):
        os.makedirs(system)
        for name in ("icons", "themes", "glib-2.0", "mime"):
            if os.path.isdir(os.path.join("/usr/share", name)):
                os.symlink(os.path.join("/usr/share", name), os.path.join(system, name))
        os.makedirs(os.path.join(session.folder, "system-config"))
    session.env["XDG_DATA_DIRS"] = system
    session.env["XDG_CONFIG_DIRS"] = os.path.join(session.folder, "system-config")
    record = os.path.join(session.folder, "browsed.txt")
    applications = os.path.join(session.env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    entry = os.path.join(applications, "velmora-test-browser.desktop")
    defaults = os.path.join(session.env["XDG_CONFIG_HOME"], "mimeapps.list")
    if not browser:
        for path in (entry, defaults):
            if os.path.exists(path):
                os.unlink(path)
        return record
    handler = os.path.join(session.folder, "record-browsed")
    with open(handler, "w") as script:
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\n' \"$a\" >> '%s'; done\n" % record)
    os.chmod(handler, 0o755)
    with open(entry, "w") as desktop:
        desktop.write("[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\n"
                      "Exec=%s %%u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n" % handler)
    with open(defaults, "w") as chosen:
        chosen.write("[Default Applications]\nx-scheme-handler/https=velmora-test-browser.desktop\n"
                     "x-scheme-handler/http=velmora-test-browser.desktop\n")
    return record


def help_part(session):
    """F1 on a desktop with no application for HTML files: the guide beside
    the program goes to the web browser. With no browser either, an alert
    comes up that gives the guide's whole path and says no application
    could be started (not that the file is missing); Return closes it and
    the window goes on. Ctrl+U, with no update server configured, brings
    up the update pane."""
    guide = os.path.realpath(os.path.join(session.options.exe.split("/Velmora 2.app/")[0], "Documentation",
                                          "guide.html"))
    check(os.path.exists(guide), "no guide at " + guide)
    record = desktop_without_html_handler(session, browser=True)
    program, window = start_and_wait(session)
    session.keys(window, "F1")
    wait_for(lambda: os.path.exists(record) and open(record).read().endswith("\n"), 30, "the browser to run")
    time.sleep(0.5)
    browsed = open(record).read().split("\n")[:-1]
    # GIO hands a local file to the browser as its path.
    check([os.path.realpath(p) for p in browsed] == [guide],
          "the browser was given %s, not the guide %s" % (browsed, guide))
    check(not session.alerts(program), "an alert came with the browser: %s" % session.alerts(program))

    origin = window_origin(window)
    session.pointer_away()
    before = session.settled_capture(origin, WINDOW_REGION)
    session.keys(window, "ctrl+u")
    session.pointer_away()
    wait_for(lambda: differing(capture(session.shot(), origin, WINDOW_REGION), before) > 20000, 30,
             "the update pane to show")
    session.settled_capture(origin, WINDOW_REGION)
    check(program.poll() is None, "the update pane ended the program: " + session.output(program))
    quit_without_saving(session, program, window)

    desktop_without_html_handler(session, browser=False)
    program, window = start_and_wait(session)
    session.keys(window, "F1")
    alert = session.alert_window(program)
    said = session.alerts(program)[0]
    check("\u201c%s\u201d" % guide in said and "No application could be started" in said
          and "could not be found" not in said, "the alert said %r" % said)
    session.keys(alert, "Return")
    session.wait_gone(alert)
    check(program.poll() is None, "the alert ended the program")
    quit_without_saving(session, program, window)
    check(not os.path.exists(record) or open(record).read() == "\n".join(browsed) + "\n",
          "a browser ran on a desktop without one")


# The colour picker's quarter disc in the window's bottom-right corner, and
# its swatch of the paint colour; the swatch pane's slots stand 16 px from
# the right edge; the tool controls' Auto Reload button lies 346 px below
# the oil's pane top, 49 px from the right edge.
DISC_PICKS = [((990, 700), (960, 720)), ((1000, 690), (1000, 700))]
PAINT_SWATCH = (858, 627)
SLOT_COLUMN = 1008
SLOT_RIM = (145, 152, 169)
CONTROLS_COLUMN = 975
AUTO_RELOAD_BELOW_TOP = 346
BOTTOM_STRIP = (0, 690, 1024, 78)
COLOUR_STROKE = [(300 + 50 * i, 300 + 10 * i) for i in range(6)]


def pixels(path, points):
    """The RGB pixels of a capture at window points, read by Pillow."""
    out = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\n"
               "im = Image.open(sys.argv[1]).convert('RGB')\n"
               "for a in sys.argv[2:]:\n    print(*im.getpixel(tuple(map(int, a.split(',')))))",
               path, *["%d,%d" % point for point in points]])
    check(out.returncode == 0, "Pillow could not read a capture: " + out.stderr)
    return [tuple(map(int, line.split())) for line in out.stdout.splitlines()]


def column(path, x):
    out = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\n"
               "im = Image.open(sys.argv[1]).convert('RGB')\nx = int(sys.argv[2])\n"
               "for y in range(im.size[1]):\n    print(*im.getpixel((x, y)))", path, str(x)])
    check(out.returncode == 0, "Pillow could not read a capture: " + out.stderr)
    return [tuple(map(int, line.split())) for line in out.stdout.splitlines()]


def near(a, b, margin):
    return all(abs(x - y) <= margin for x, y in zip(a, b))


def slot_centres(shot):
    """The swatch slots' middles, top down: each slot is framed by two rows
    of its rim's grey at the top and two at the bottom, 16 rows apart."""
    rims = [y for y, pixel in enumerate(column(shot, SLOT_COLUMN)) if near(pixel, SLOT_RIM, 6)]
    tops = [y for y in rims if y - 1 not in rims]
    return [(SLOT_COLUMN, top + 10) for top in tops if top + 18 in rims and top - 18 not in rims]


def paint_colour(session, origin):
    return pixels(session.settled_capture(origin, (0, 0, 1024, 768)), [PAINT_SWATCH])[0]


def disc_pick(session, origin, press, release):
    """A press on the disc, dragged and released: the paint colour becomes
    the disc's at the release (at the paint's lightness)."""
    before = paint_colour(session, origin)
    xdotool("mousemove", str(origin[0] + press[0]), str(origin[1] + press[1]), "sleep", "0.2", "mousedown", "1",
            "sleep", "0.2", "mousemove", str(origin[0] + (press[0] + release[0]) // 2),
            str(origin[1] + (press[1] + release[1]) // 2), "sleep", "0.2", "mousemove",
            str(origin[0] + release[0]), str(origin[1] + release[1]), "sleep", "0.3", "mouseup", "1")
    session.pointer_away()
    wait_for(lambda: not near(paint_colour(session, origin), before, 10), 15, "the disc's colour to be picked")
    return paint_colour(session, origin)


def click_at(origin, point):
    xdotool("mousemove", str(origin[0] + point[0]), str(origin[1] + point[1]), "sleep", "0.1", "click", "1")


def lit_deviation(pixel, paint):
    """How far a painted pixel is from the paint once the light falling on
    it (one factor for the three channels) is divided out."""
    light = sum(p / max(c, 1) for p, c in zip(pixel, paint)) / 3
    return max(abs(p - light * c) for p, c in zip(pixel, paint)), light


def colour_part(session):
    """The paint colour picked on the colour picker's disc, kept in a swatch
    slot and picked from it again after another colour; the oil's Auto
    Reload off, the clean brush that rises at the bottom edge clicked; the
    next stroke shows the kept colour: its flat inside equals the paint
    within 6 once the light falling on it is divided out."""
    program, window = start_and_wait(session)
    origin = window_origin(window)
    session.pointer_away()
    kept = disc_pick(session, origin, *DISC_PICKS[0])
    shot = session.settled_capture(origin, (0, 0, 1024, 768))
    slots = slot_centres(shot)
    check(len(slots) >= 5, "the swatch pane shows %d slots" % len(slots))
    empty = pixels(shot, [slots[0]])[0]
    click_at(origin, slots[0])
    session.pointer_away()
    wait_for(lambda: not near(pixels(session.settled_capture(origin, (0, 0, 1024, 768)), [slots[0]])[0], empty, 10),
             15, "the first slot to keep the colour")
    other = disc_pick(session, origin, *DISC_PICKS[1])
    check(not near(other, kept, 30), "the second pick %s is too near the first %s" % (other, kept))
    click_at(origin, slots[0])
    session.pointer_away()
    wait_for(lambda: near(paint_colour(session, origin), kept, 2), 15, "the slot's colour to be the paint's again")

    # Auto Reload off: the oil keeps what it picks up, and the clean brush
    # rises while the pointer is over the window.
    controls = column(shot, CONTROLS_COLUMN)
    top = next((y for y, pixel in enumerate(controls) if sum(pixel) < 3 * 70), None)
    check(top is not None, "no tool controls at the right edge")
    strip = session.settled_capture(origin, BOTTOM_STRIP)
    click_at(origin, (CONTROLS_COLUMN, top + AUTO_RELOAD_BELOW_TOP))
    xdotool("mousemove", str(origin[0] + 512), str(origin[1] + 400))
    risen = wait_for(lambda: (lambda now: now if differing(now, strip) > 300 else None)(
        session.settled_capture(origin, BOTTOM_STRIP)), 15, "the clean brush to rise")
    box = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image, ImageChops\n"
               "a = Image.open(sys.argv[1]).convert('RGB')\nb = Image.open(sys.argv[2]).convert('RGB')\n"
               "print(*ImageChops.difference(a, b).getbbox())", strip, risen]).stdout.split()
    check(len(box) == 4, "the clean brush could not be found")
    left, upper, right, lower = map(int, box)
    brush = ((left + right) // 2, BOTTOM_STRIP[1] + (upper + lower) // 2)
    click_at(origin, brush)
    xdotool("mousemove", str(origin[0] + 512), str(origin[1] + 400))
    cleaned = session.settled_capture(origin, BOTTOM_STRIP)
    check(differing(cleaned, risen) > 20, "the click on the brush did not tint it")

    first = COLOUR_STROKE[0]
    xdotool("mousemove", str(origin[0] + first[0]), str(origin[1] + first[1]), "sleep", "0.1", "mousedown", "1")
    for x, y in COLOUR_STROKE[1:]:
        xdotool("mousemove", str(origin[0] + x), str(origin[1] + y), "sleep", "0.05")
    xdotool("mouseup", "1")
    session.pointer_away()
    painted = session.settled_capture(origin, (0, 0, 1024, 768))
    inside = [(x + dx, 300 + (x - 300) // 5 + dy) for x in (360, 400, 440, 480)
              for dx in range(-3, 4) for dy in range(-3, 4)]
    for point, pixel in zip(inside, pixels(painted, inside)):
        deviation, light = lit_deviation(pixel, kept)
        check(deviation <= 6 and 0.7 <= light <= 1.3,
              "the stroke at %s shows %s, not the paint %s under light (%.1f off, light %.2f)"
              % (point, pixel, kept, deviation, light))

    quit_without_saving(session, program, window)


def largeimage_part(session):
    """Ctrl+I of a 4000 x 3000 PNG through the file chooser: captures taken
    while it is read show the progress pane, which is gone afterwards, and
    the painting, named after the file, has the picture's size (read by
    Pillow from an export)."""
    large = os.path.join(session.documents, "large.png")
    large_picture(large)
    program, window = start_and_wait(session, env=gtk_leaks_allowed(session))
    origin = window_origin(window)
    session.pointer_away()
    start = session.settled_capture(origin, REGION)
    before = session.settled_capture(origin, PROGRESS_REGION)
    check(pane_pixels(before) == 0, "the progress pane shows before the open")
    session.keys(window, "ctrl+i")
    choose_by_path(session, program, window, large)
    # Captures as fast as they come while the picture is read, counted
    # afterwards.
    during = []
    end = time.monotonic() + 180
    while window_name(window) != "large":
        check(time.monotonic() < end, "the large picture did not open")
        check(program.poll() is None, "the program ended during the open")
        during.append(capture(session.shot(), origin, PROGRESS_REGION))
    most = max([pane_pixels(shot) for shot in during] or [0])
    check(most >= PANE_SHOWN, "no capture during the load showed the progress pane (at most %d of its pixels)" % most)
    session.pointer_away()
    wait_for(lambda: pane_pixels(capture(session.shot(), origin, PROGRESS_REGION)) == 0, 60,
             "the progress pane to go after the open")
    opened = session.settled_capture(origin, REGION)
    check(differing(opened, start) > 10000, "the picture does not show")
    check(painting_size(session, program, window, "large") == (4000, 3000), "the painting is not 4000 x 3000")

    quit_without_saving(session, program, window)
