"""The real program's window under a stacking window manager (openbox), on
the sessions of session_support.py (own D-Bus session, temporary home and
XDG folders, xdotool, xwininfo, xprop, ImageMagick), on an Xvfb display of
its own so the manager touches no other test's windows. Every program runs
with G_DEBUG=fatal-criticals.

Usage: window_manager_session.py --exe <velmora> --title <name of a new painting>
                                 [--part window|launch|fit|new] [--screen <width>x<height>]
                                 [--scale <GDK_SCALE>] [--shots <folder>]
The part "launch" starts the program with a launch file that is not there,
then with one that is no painting: each time the alert is the top window of
the manager's stacking (_NET_CLIENT_LIST_STACKING), no splash is up while it
is, the main window behind it is drawn whole (round the alert it shows the
root's picture of the new painting, as asked of the program once the alert
is answered), and after Return the new painting's window is up and the
splash gone.
The part "window" (the default) checks, in order:
  the splash, while it is up, stays stacked above the main window's frame;
  after a stroke, a click on the manager's close button in the window's
    title bar raises the save prompt, and Escape keeps the window;
  a click on the in-window menu bar's window-size button enlarges the
    window until its outer frame (title bar, borders, the window's own menu
    bar) is the manager's work area, not a row beyond, and the window shows
    the root's whole picture, the part beyond the old size too; a second
    click brings the window back to its size, its frame centred on the work
    area, where it opened; all of that beside stress-ng loading every core;
  the window moved aside, ten presses of the window-size button: each
    second one brings the window back to the same place, centred on the
    work area;
  a tracing image chosen with Ctrl+T, its dialog confirmed with a Return
    held until it repeats: the dialog's Return reaches the main window
    neither as a press nor as its repeats, the panes stay up and the window
    shows the root's picture;
  the manager's close request (wmctrl -c) raises the save prompt again;
    N ends the program with status 0 and no sanitizer or GTK report.
The part "fit", meant for screens shorter than the window's 768 rows of
content with its menu bar and the manager's title bar (1280 x 800,
1366 x 768) or no wider than its 1024 columns (1024 x 768, where it opens
filling the work area), checks that the window opens whole on the work
area, centred, the colour picker docked at its bottom shown whole, the
window showing the root's picture; that the new painting (exported, read
by Pillow) has the content's size; then the ten presses of the window-size
button, the first that gives the window its own size checked as the
opening was: the root and its docked panes laid out for the new content,
the window showing the root's whole picture. At the opening and after each
press no docked pane covers another (the drawn parts of their trees, as
pane_layout_session.py finds them); 1024 x 600 is the shortest screen.
The part "new", meant for the shortest screens (1024 x 600, and
1920 x 1080 at a doubled scale, 960 x 540 of the program's pixels),
opens the new painting pane with Ctrl+N: its panels and size fields lie
wholly inside the window and apart, and the window shows the root's
picture; a size typed in the fields and Create make a painting of that
size (its export read by Pillow)."""

import argparse
import contextlib
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus_session as ms  # noqa: E402
import pane_layout_session as pl  # noqa: E402
import session_support as ss  # noqa: E402

OWN_BUS = "VELMORA_WM_SESSION_OWN_BUS"
SCREEN = (1280, 1024)
# The in-window menu bar: 250 wide, centred on the content, its root at
# y −6; the window-size button's 18-pixel holder stands 12 + 18 + 2 pixels
# in from the bar's right end, 8 below the root's top.
BAR_WIDTH = 250
WINDOW_BUTTON = (BAR_WIDTH - (12 + 18 + 2 + 18) + 9, -6 + 8 + 9)
# The manager's own look, pinned so the close button's place is known: the
# title bar's buttons in the order of titleLayout, close (C) at the right.
OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
</openbox_config>
"""


def own_display(folder):
    """An Xvfb of its own, answered by the display number it chose, and
    openbox managing it. On a loaded machine a server that gave its number
    could now and then not be reached at all (openbox: "Failed to open the
    display"): such a server is put away and a new one started, twice at
    most; what each server and manager said is told with the failure."""
    failures = []
    for attempt in range(3):
        server, manager, failure = managed_display(folder, attempt)
        if failure is None:
            return server, manager
        failures.append(failure)
        for process in (manager, server):
            if process and process.poll() is None:
                process.terminate()
                process.wait()
    raise ss.Failure("no display could be managed: " + " / ".join(failures))


def managed_display(folder, attempt):
    """One try of own_display: the server, the manager and None, or what
    failed in place of None."""
    read, write = os.pipe()
    said = os.path.join(folder, "xvfb-%d.log" % attempt)
    with open(said, "w") as out:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN,
                                   "-nolisten", "tcp"], pass_fds=(write,), stdout=out, stderr=subprocess.STDOUT)
    os.close(write)
    with os.fdopen(read, "rb") as answer:
        number = answer.readline().strip()
    if not number.isdigit():
        return server, None, "Xvfb gave no display number: " + server_said(server, said)
    os.environ["DISPLAY"] = ":" + number.decode()
    rc = os.path.join(folder, "rc.xml")
    with open(rc, "w") as out:
        out.write(OPENBOX_RC)
    log = os.path.join(folder, "openbox-%d.log" % attempt)
    with open(log, "w") as out:
        manager = subprocess.Popen(["openbox", "--sm-disable", "--config-file", rc], stdout=out,
                                   stderr=subprocess.STDOUT)
    try:
        ss.wait_for(lambda: ss.run(["wmctrl", "-m"]).returncode == 0 or manager.poll() is not None, 60,
                    "openbox to manage the display")
        if manager.poll() is None:
            return server, manager, None
        failure = "openbox ended"
    except ss.Failure as timeout:
        failure = str(timeout)
    # Whether openbox ended or still starts, and what it and the server said.
    with open(log) as manager_said:
        return server, manager, "%s on :%s (openbox %s): %s; %s" % (
            failure, number.decode(), "ended with %s" % manager.returncode if manager.poll() is not None
            else "still runs", manager_said.read().strip(), server_said(server, said))


def server_said(server, said):
    """Whether the server still runs, and the end of what it said."""
    with open(said, errors="replace") as out:
        tail = out.read()[-2000:].strip()
    return "Xvfb %s, saying: %s" % ("runs" if server.poll() is None else "ended with %s" % server.returncode, tail)


def root_id():
    info = ss.run(["xwininfo", "-root"]).stdout
    return int(re.search(r"Window id: (0x[0-9a-f]+)", info).group(1), 16)


def frame_of(window):
    """The root's child that holds `window`: the manager's frame around it,
    or the window itself where nothing frames it."""
    root = root_id()
    current = int(window)
    while True:
        info = ss.run(["xwininfo", "-children", "-id", str(current)]).stdout
        found = re.search(r"Parent window id: (0x[0-9a-f]+)", info)
        if not found:
            return None
        parent = int(found.group(1), 16)
        if parent == root:
            return current
        current = parent


def frame_extents(window):
    """left, right, top, bottom of the manager's decoration."""
    text = ss.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"]).stdout
    numbers = [int(n) for n in re.findall(r"\d+", text.split("=")[-1])] if "=" in text else []
    ss.check(len(numbers) == 4, "the window manager gives no frame extents: " + text)
    return numbers


def viewable(window):
    return "IsViewable" in ss.run(["xwininfo", "-id", str(window)]).stdout


def splash_above(session, program):
    """Samples the stacking for as long as the splash is up: each time the
    main window is there too, the splash's frame must be above it. The
    splash is shown once and closed once, so one still viewable after a
    sample was up while the sample was taken."""
    compared = 0
    splash = ss.wait_for(lambda: (ss.visible_windows(klass=ss.SPLASH_CLASS) or [None])[0], 30, "the splash")
    while viewable(splash):
        mains = [w for w in ss.visible_windows(pid=program.pid) if ss.window_name(w) == session.options.title]
        if mains:
            upper, lower = frame_of(splash), frame_of(mains[0])
            above = upper is not None and lower is not None and ss.stacked_above(upper, lower)
            if not viewable(splash):
                break
            ss.check(above, "the main window came above the splash")
            compared += 1
        ss.check(program.poll() is None, "the program ended at start: " + session.output(program))
        time.sleep(0.05)
    ss.check(compared > 0, "the splash never stood with the main window")


@contextlib.contextmanager
def loaded_machine():
    """Every core kept busy by stress-ng for as long as the block runs (two
    minutes at most)."""
    load = subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count() or 1), "--timeout", "120s", "--quiet"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        yield
    finally:
        load.terminate()
        load.wait()


def click_window_button(window, bar):
    """The window-size button of the bar, which stands centred on the
    window whatever its width."""
    width = ms.geometry(window)[0]
    origin = ss.window_origin(window)
    x = origin[0] + width // 2 - BAR_WIDTH // 2 + WINDOW_BUTTON[0]
    y = origin[1] + bar + WINDOW_BUTTON[1]
    ss.xdotool("mousemove", str(x), str(y))
    time.sleep(0.3)
    ss.xdotool("click", "1")


def window_size_button(session, window, bar):
    """The content is given its new size before the manager and GTK have
    grown the window: once they have, the whole of the root's picture must
    show, not only the old 1024 x 768 with black beyond."""
    before = ms.geometry(window)
    old_size = (before[0], before[1] - bar)
    frame_before = outer_frame(window)[1]
    places = session.env["VELMORA_WIDGET_PLACES"]
    with loaded_machine():
        click_window_button(window, bar)
        area = work_area()
        # Grown, the window's outer frame (the manager's title bar and
        # borders round the window with its own menu bar) is the work area:
        # nothing of it off the screen, no row of the area left over.
        def fitted():
            outer, framed = outer_frame(window)
            return outer == framed == area
        try:
            ss.wait_for(fitted, 60, "the window's frame to fill the work area %s" % (area,))
        except ss.Failure as failure:
            raise ss.Failure("%s: from the frame extents the frame stands at %s, the manager's frame at %s"
                             % ((failure,) + outer_frame(window)))
        session.pointer_away()
        origin = ss.window_origin(window)
        ss.shows_root(session, places, (origin[0], origin[1] + bar), old_size=old_size)

        click_window_button(window, bar)
        ss.wait_for(lambda: ms.geometry(window) == before, 60, "the window to come back to %s" % (before,))
        # Brought back, the window is centred on the work area, its frame
        # counted once: where it opened, centred as well.
        check_centred(frame_before, area, "the window as it opened")
        try:
            ss.wait_for(lambda: outer_frame(window)[1] == frame_before, 30, "the frame to stand where it opened")
        except ss.Failure as failure:
            raise ss.Failure("%s: it stands at %s, not at %s" % (failure, outer_frame(window)[1], frame_before))
        session.pointer_away()
        origin = ss.window_origin(window)
        ss.shows_root(session, places, (origin[0], origin[1] + bar))


def work_area():
    """x, y, width, height of the manager's work area (_NET_WORKAREA)."""
    text = ss.run(["xprop", "-root", "_NET_WORKAREA"]).stdout
    numbers = [int(n) for n in re.findall(r"\d+", text.split("=")[-1])] if "=" in text else []
    ss.check(len(numbers) >= 4, "the window manager gives no work area: " + text)
    return tuple(numbers[:4])


def check_centred(frame, area, what):
    """The outer frame (x, y, width, height) lies in the work area with as
    much of it left over on each side as on the other, to a pixel."""
    x, y, width, height = frame
    ax, ay, awidth, aheight = area
    ss.check(x >= ax and y >= ay and x + width <= ax + awidth and y + height <= ay + aheight,
             "%s: its frame %s reaches beyond the work area %s" % (what, frame, area))
    ss.check(abs((x - ax) - (ax + awidth - x - width)) <= 1 and abs((y - ay) - (ay + aheight - y - height)) <= 1,
             "%s: its frame %s is not centred on the work area %s" % (what, frame, area))


def settled_frame(window, seconds=30):
    """The outer frame once the manager's frame and the frame extents agree
    and it has stood still for half a second."""
    last = []

    def still():
        outer, framed = outer_frame(window)
        same = outer == framed and last == [outer]
        last[:] = [outer]
        if not same:
            time.sleep(0.5)
        return same
    ss.wait_for(still, seconds, "the window's frame to settle")
    return last[0]


def smaller_size(content):
    """The content size the window-size button gives a window that fills
    the work area: nine tenths of the content's width and height, to the
    nearest pixel, halves away from zero, at least 640 x 480."""
    return tuple(max((9 * side + 5) // 10, least) for side, least in zip(content, (640, 480)))


def move_aside(window, area):
    """Moves the window's frame to 10 pixels right of the work area's left
    edge, where the window-size button would not bring it."""
    start = settled_frame(window)
    moved = ss.run(["wmctrl", "-i", "-r", window, "-e", "0,%d,-1,-1,-1" % (area[0] + 10)])
    ss.check(moved.returncode == 0, "wmctrl -e: " + moved.stderr)
    ss.wait_for(lambda: outer_frame(window)[1][0] == area[0] + 10, 30, "the window to move aside")
    ss.check(start[0] != area[0] + 10, "the window stood at the work area's left already")


def size_hints(window):
    """The window's WM_NORMAL_HINTS as xprop gives them, for a failure's
    message."""
    return " ".join(ss.run(["xprop", "-id", window, "WM_NORMAL_HINTS"]).stdout.split())


def ten_presses(window, bar, on_sized=None):
    """Ten presses of the window-size button, the window moved aside where
    it has its own size: every press that leaves a window of its own size
    fills the work area, every other brings it to its own size, wholly on
    the work area, centred on it, and always to one place however often it
    is pressed. A window that opened filling the work area takes nine
    tenths of its content's size, and is moved aside after the first press.
    on_sized(press) is called once the window first stands at its size."""
    area = work_area()
    filled = settled_frame(window) == area
    width, height = ms.geometry(window)
    size = (width, height)
    if filled:
        content = smaller_size((width, height - bar))
        size = (content[0], content[1] + bar)
    else:
        move_aside(window, area)
    places = []
    for press in range(1, 11):
        click_window_button(window, bar)
        if (press % 2 == 1) != filled:
            ss.wait_for(lambda: outer_frame(window) == (area, area), 60,
                        "press %d to fill the work area %s" % (press, area))
            continue
        try:
            ss.wait_for(lambda: ms.geometry(window) == size, 60, "press %d to bring the window to %s"
                        % (press, size))
        except ss.Failure as failure:
            raise ss.Failure("%s: it is %s, its frame %s, its size hints %s"
                             % (failure, ms.geometry(window), outer_frame(window), size_hints(window)))
        frame = settled_frame(window)
        check_centred(frame, area, "after press %d" % press)
        places.append(frame)
        ss.check(frame == places[0], "press %d brought the window to %s, the first time to %s"
                 % (press, frame, places[0]))
        if len(places) == 1 and on_sized:
            on_sized(press)
        if len(places) == 1 and filled:
            move_aside(window, area)


def colour_picker_shown(session, places_path, window, bar):
    """The colour picker, docked in the root's bottom-right corner, stands
    on the work area down to its bottom; the root's picture shows whole in
    the window, on the screen."""
    area = work_area()
    with open(shown_places(places_path)) as text:
        rows = [[int(v) for v in line.split()] for line in text if line.strip()]
    root = next(row for row in rows if row[0] == 0)
    picker = next((row for row in rows if row[0] == 1 and row[1] == COLOUR_PICKER), None)
    ss.check(picker is not None, "the colour picker is not shown")
    # Docked, it reaches 3 pixels beyond the root's corner, where nothing
    # of it is drawn: its bottom is the root's.
    origin = ss.window_origin(window)
    top = origin[1] + bar + picker[3]
    bottom = origin[1] + bar + min(picker[5], root[5])
    ss.check(picker[5] >= root[5] - 3 and bottom <= area[1] + area[3] and top >= area[1],
             "the colour picker stands from %d to %d on the screen (%s in the root %s), the work area ends at %d"
             % (top, bottom, picker[2:], root[2:], area[1] + area[3]))
    session.pointer_away()
    ss.shows_root(session, places_path, (origin[0], origin[1] + bar))
    return root[4] - root[2], root[5] - root[3]


def shown_places(places_path):
    ask = places_path + ".ask"
    open(ask, "w").close()
    ss.wait_for(lambda: not os.path.exists(ask), 30, "the program to say where its widgets are")
    return places_path


def painting_size(session, program, window):
    """The painting's size, as its export (BMP, the export type the dialog
    starts at) reads to Pillow."""
    exported = os.path.join(session.documents, "size.bmp")
    session.keys(window, "ctrl+e")
    ss.choose_by_path(session, program, window, exported, save=True)
    ss.wait_for(lambda: os.path.exists(exported) and os.path.getsize(exported) > 0, 30, "the export")
    time.sleep(0.5)
    read = ss.run([ss.ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\n"
                   "print(*Image.open(sys.argv[1]).size)\n", exported])
    ss.check(read.returncode == 0, "Pillow cannot read the export: " + read.stderr)
    return tuple(int(v) for v in read.stdout.split())


def panes_apart(places, draws, what):
    """No docked pane's drawn part meets another's."""
    panes = pl.pane_rectangles(pl.places_of(places), draws)
    where = ", ".join("%s %s" % (pl.name(i), r) for i, r in sorted(panes.items()))
    ss.check(pl.CANVAS_PICKER in panes and pl.MENU_BAR in panes, "%s: the panes shown: %s" % (what, where))
    for a, b in itertools.combinations(sorted(panes), 2):
        met = pl.clip(panes[a], panes[b])
        ss.check(pl.empty(met), "%s: the %s and the %s meet over %s (%s)" % (what, pl.name(a), pl.name(b), met, where))


def run_fit(session):
    """The window on a short screen: whole on the work area, centred; the
    painting the content's size; ten presses of the window-size button."""
    session.env = ss.gtk_leaks_allowed(session)
    places = os.path.join(session.folder, "places")
    session.env["VELMORA_WIDGET_PLACES"] = places
    program = session.start(session.options.exe)
    window = session.main_window(program)
    session.usable(program)
    ss.wait_for(lambda: not ss.visible_windows(klass=ss.SPLASH_CLASS), 20, "the splash to go")
    area = work_area()
    frame = settled_frame(window)
    check_centred(frame, area, "the window as it opened")
    with open(shown_places(places)) as text:
        root = next([int(v) for v in line.split()] for line in text if line.startswith("0 "))
    content = (root[4] - root[2], root[5] - root[3])
    draws = pl.widget_drawing()
    panes_apart(places, draws, "as the window opened at %d x %d" % content)
    bar = ms.geometry(window)[1] - content[1]
    ss.check(bar > 0, "the window has no menu bar above its %s content" % (content,))
    ss.check(colour_picker_shown(session, places, window, bar) == content, "the root changed its size")
    shot = ss.capture(os.path.join(session.folder, "opened.png"), (0, 0), (0, 0) + SCREEN)
    if session.options.shots:
        shutil.copyfile(shot, os.path.join(session.options.shots, "opened-%dx%d.png" % SCREEN))
    size = painting_size(session, program, window)
    ss.check(size == content, "the new painting is %s, the window's content %s" % (size, content))

    def sized(press):
        # The root and its docked panes take the window's new content
        # size, and the window shows the root's whole picture: nothing is
        # left of what it showed at its old size.
        width, height = ms.geometry(window)
        shown = colour_picker_shown(session, places, window, bar)
        ss.check(shown == (width, height - bar), "after press %d the root is %s, the window's content %s"
                 % (press, shown, (width, height - bar)))
        panes_apart(places, draws, "after press %d, at %d x %d" % ((press,) + shown))
        if session.options.shots:
            ss.capture(os.path.join(session.options.shots, "sized-%dx%d.png" % SCREEN), (0, 0), (0, 0) + SCREEN)
    ten_presses(window, bar, sized)
    session.pointer_away()
    origin = ss.window_origin(window)
    ss.shows_root(session, places, (origin[0], origin[1] + bar))
    if session.options.shots:
        ss.capture(os.path.join(session.options.shots, "pressed-%dx%d.png" % SCREEN), (0, 0), (0, 0) + SCREEN)
    session.keys(window, "ctrl+q")
    status = session.ended(program)
    ss.check(status == 0, "the program ended with %s" % status)
    session.no_sanitizer_report(program)


def outer_frame(window):
    """x, y, width, height of the window with the manager's frame round it,
    twice: the window's own geometry grown by its frame extents
    (_NET_FRAME_EXTENTS), and the geometry of the manager's frame window
    (read one after the other, they agree once the window has settled)."""
    def box(ident):
        info = ss.run(["xwininfo", "-id", str(ident)]).stdout
        return tuple(int(re.search(pattern + r":\s+(-?\d+)", info).group(1))
                     for pattern in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    left, right, top, bottom = frame_extents(window)
    x, y, width, height = box(window)
    return (x - left, y - top, width + left + right, height + top + bottom), box(frame_of(window))


def close_button(session, program, window, bar):
    """A stroke, then the title bar's close button: the save prompt; Escape
    keeps the program and its window."""
    origin = ss.window_origin(window)
    session.stroke(origin)
    region = prompt_region(window, bar)
    unasked = session.settled_capture(origin, region)
    left, right, top, bottom = frame_extents(window)
    width, _ = ms.geometry(window)
    # The close button is the title bar's last, square, about as high as
    # the bar less its padding: half the bar's height in from the frame's
    # right edge lands inside it.
    x = origin[0] + width + right - top // 2
    y = origin[1] - top // 2
    ss.check(y >= 0, "the title bar is above the screen")
    ss.xdotool("mousemove", str(x), str(y))
    time.sleep(0.3)
    ss.xdotool("click", "1")
    session.save_prompt(program, window, origin, unasked, region)
    session.keys(window, "Escape")
    session.wait_for_capture(origin, region, unasked)
    time.sleep(0.5)
    ss.check(program.poll() is None and window in ss.visible_windows(pid=program.pid),
             "cancelling the prompt closed the window")
    return unasked


def prompt_region(window, bar):
    """The save prompt, 360 × 120 in the middle of the content below the
    window's own menu bar (`bar` rows high), whatever the window's size."""
    width, height = ms.geometry(window)
    return ((width - 360) // 2, bar + (height - bar - 120) // 2, 360, 120)


# The tool picker's root: docked, shown unless every pane is hidden.
TOOL_PICKER = 100700
# The colour picker's root: docked in the root's bottom-right corner.
COLOUR_PICKER = 5000


def shown_roots(places_path):
    """The resource ids of the panes' roots the program shows now."""
    ask = places_path + ".ask"
    open(ask, "w").close()
    ss.wait_for(lambda: not os.path.exists(ask), 30, "the program to say where its widgets are")
    with open(places_path) as text:
        return {int(line.split()[1]) for line in text if line.startswith("1 ")}


def held_return_in_dialog(session, program, window, bar):
    """The key that closes a dialog is the dialog's: Return held in the
    tracing image's dialog until it repeats once the main window has the
    focus again must not reach the main window, where Return hides every
    pane. The keyboard repeats once, half a second after the press, and not
    again within the second it is held."""
    places = session.env["VELMORA_WIDGET_PLACES"]
    tracing = os.path.join(session.documents, "held.png")
    drawn = ss.run([ss.ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\n"
                    "Image.new('RGB', (400, 300), (20, 20, 160)).save(sys.argv[1])\n", tracing])
    ss.check(drawn.returncode == 0, "the tracing picture could not be drawn: " + drawn.stderr)
    ss.check(TOOL_PICKER in shown_roots(places), "the tool picker is not up before the dialog")
    ss.check(ss.run(["xset", "r", "rate", "500", "1"]).returncode == 0, "xset cannot set the key repeat")
    try:
        session.keys(window, "ctrl+t")
        ss.choose_by_path(session, program, window, tracing, hold=1.0)
    finally:
        ss.run(["xset", "r", "rate"])
    session.pointer_away()
    origin = ss.window_origin(window)
    ss.shows_root(session, places, (origin[0], origin[1] + bar))
    time.sleep(1.0)
    ss.check(TOOL_PICKER in shown_roots(places), "the panes went after the dialog: its Return reached the window")
    ss.shows_root(session, places, (origin[0], origin[1] + bar))


def manager_close(session, program, window, bar):
    """The manager's close request (_NET_CLOSE_WINDOW, as its menu's Close
    sends it): the save prompt again, and N ends the program."""
    origin = ss.window_origin(window)
    session.pointer_away()
    region = prompt_region(window, bar)
    unasked = session.settled_capture(origin, region)
    result = ss.run(["wmctrl", "-i", "-c", window])
    ss.check(result.returncode == 0, "wmctrl -c: " + result.stderr)
    session.save_prompt(program, window, origin, unasked, region)
    session.keys(window, "n")
    status = session.ended(program)
    ss.check(status == 0, "the program ended with %s" % status)
    session.no_sanitizer_report(program)


def stacking():
    """The manager's client windows from the bottom up."""
    text = ss.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout
    return [int(n, 16) for n in re.findall(r"0x[0-9a-f]+", text)]


# A capture of the main window's content against the root's picture,
# leaving out the rectangle (left top right bottom, in the content's
# pixels) the alert's frame covers: how many of the pixels compared differ,
# and how many were compared; -1 -1 when the sizes differ.
COMPARE_BEHIND_ALERT = """
import sys
import numpy
from PIL import Image
shot = numpy.asarray(Image.open(sys.argv[1]).convert("RGB"))
picture = numpy.asarray(Image.open(sys.argv[2]).convert("RGB"))
left, top, right, bottom = (max(int(v), 0) for v in sys.argv[3:7])
if shot.shape != picture.shape:
    print(-1, -1)
else:
    seen = numpy.ones(shot.shape[:2], bool)
    seen[top:bottom, left:right] = False
    wrong = (shot != picture).any(axis=2) & seen
    print(int(wrong.sum()), int(seen.sum()))
"""


def window_box(ident):
    info = ss.run(["xwininfo", "-id", str(ident)]).stdout
    return tuple(int(re.search(pattern + r":\s+(-?\d+)", info).group(1))
                 for pattern in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def behind_alert(session, program, alert):
    """While the alert is up the main window stands behind it, drawn:
    captured round the alert's frame. Answers the capture and the alert's
    frame in the content's pixels."""
    def main():
        others = [w for w in ss.visible_windows(pid=program.pid) if int(w) != int(alert)]
        return [w for w in others if window_box(w)[3] >= 768]
    windows = ss.wait_for(main, 30, "the main window behind the alert")
    window = windows[0]
    x, y, width, height = window_box(window)
    # The window's own (GTK) menu bar stands above 768 rows of content.
    origin = (x, y + height - 768)
    ax, ay, aw, ah = window_box(frame_of(alert))
    covered = (ax - origin[0], ay - origin[1], ax - origin[0] + aw, ay - origin[1] + ah)
    shot = session.settled_capture(origin, (0, 0, width, 768))
    return shot, covered


def drawn_behind_alert(session, shot, covered):
    """Once the alert is answered, the root's picture (the painting the
    window got at the start, nothing drawn since) must be what the window
    showed round the alert: not a backdrop with panes not yet laid out."""
    picture = ss.root_picture(session.env["VELMORA_WIDGET_PLACES"], session.shot().replace(".png", ".ppm"))
    out = ss.run([ss.ORACLE_PYTHON, "-c", COMPARE_BEHIND_ALERT, shot, picture] + [str(v) for v in covered])
    ss.check(out.returncode == 0, "the capture could not be compared: " + out.stderr)
    wrong, compared = (int(v) for v in out.stdout.split())
    ss.check(wrong >= 0, "the window behind the alert is not the root's size (%s against %s)" % (shot, picture))
    # The brush's outline, drawn in the window where the pointer stood as
    # the alert came and not in the root's picture, takes some hundreds of
    # pixels (0.1 %); a window not drawn differs almost everywhere, one drawn
    # before its panes were laid out over whole panes (the canvas picker's
    # frame alone is 2 %).
    ss.check(wrong * 200 <= compared, "behind the alert the window was not drawn: %d of %d pixels round the "
             "alert differ from the root's picture (%s against %s)" % (wrong, compared, shot, picture))
    print("behind the alert: %d of %d pixels differ from the root's picture" % (wrong, compared))


def launch_alert(session, document):
    """The alert about a launch file comes up above everything the program
    shows, with no splash left, over the window drawn with its new
    painting; Return gives the new painting."""
    program = session.start(session.options.exe, document)
    alert = session.alert_window(program)

    def on_top():
        order = stacking()
        return order and order[-1] == int(alert)
    try:
        ss.wait_for(on_top, 15, "the alert to be the top window")
    except ss.Failure:
        names = [ss.window_name(str(w)) for w in stacking()]
        raise ss.Failure("the alert %r is not on top; the stacking from the bottom: %r"
                         % (ss.window_name(alert), names))
    splashes = ss.visible_windows(klass=ss.SPLASH_CLASS)
    ss.check(not splashes, "a splash is up with the alert")
    shot, covered = behind_alert(session, program, alert)
    session.keys(alert, "Return")
    window = session.main_window(program)
    session.usable(program)
    drawn_behind_alert(session, shot, covered)
    ss.wait_for(lambda: not ss.visible_windows(klass=ss.SPLASH_CLASS), 20, "the splash to go")
    ss.check(len(session.alerts(program)) == 1, "more than one alert: %r" % session.alerts(program))
    session.keys(window, "ctrl+q")
    ss.check(session.ended(program) == 0, "quitting the new painting did not end with 0")
    session.no_sanitizer_report(program)


def run_launch(session):
    session.env["VELMORA_WIDGET_PLACES"] = os.path.join(session.folder, "places")
    not_painting = os.path.join(session.documents, "notapainting.vlmr")
    with open(not_painting, "w") as out:
        out.write("These are words, not a painting.\n")
    for document in (os.path.join(session.documents, "missing.vlmr"), not_painting):
        launch_alert(session, document)


# The new painting pane's root, its panels and its size fields.
NEW_PANE = 2000
NEW_PANELS = {2100: "size", 2200: "start image", 100720: "presets", 100750: "paper", 100510: "Cancel and Create"}
WIDTH_FIELD = 2105
HEIGHT_FIELD = 2106


def pane_widgets(places_path, pane):
    """{resource id: rectangle} of the shown widgets of the pane whose root
    is `pane`, the first of each id in the tree's order."""
    found = {}
    inside = False
    for depth, ident, rect in pl.places_of(places_path):
        if depth == 1:
            inside = ident == pane
        if inside and depth >= 1:
            found.setdefault(ident, rect)
    return found


def run_new(session):
    """The new painting pane (Ctrl+N) on the screen given, at the scale
    given: its panels and size fields lie wholly inside the window, apart,
    and the window shows them as the program drew them; a size typed in
    the fields and Create (a click on the bar's right half, or at a doubled
    scale Return to leave the field, then Return) make a painting of that
    size, as its export reads to Pillow."""
    session.env = ss.gtk_leaks_allowed(session)
    places = os.path.join(session.folder, "places")
    session.env["VELMORA_WIDGET_PLACES"] = places
    scale = session.options.scale
    if scale > 1:
        session.env["GDK_SCALE"] = str(scale)
    program = session.start(session.options.exe)
    window = session.main_window(program)
    session.usable(program)
    ss.wait_for(lambda: not ss.visible_windows(klass=ss.SPLASH_CLASS), 20, "the splash to go")
    settled_frame(window)
    with open(shown_places(places)) as text:
        root = next([int(v) for v in line.split()] for line in text if line.startswith("0 "))
    content = (root[4] - root[2], root[5] - root[3])
    bar = ms.geometry(window)[1] - content[1] * scale
    ss.check(bar > 0, "the window has no menu bar above its %s content" % (content,))
    what = "%d x %d at scale %d" % (content + (scale,))
    session.keys(window, "ctrl+n")
    ss.wait_for(lambda: pane_widgets(places, NEW_PANE).get(NEW_PANE) == (0, 0) + content, 30,
                "the new painting pane to cover the window")
    widgets = pane_widgets(places, NEW_PANE)
    window_rect = (0, 0) + content
    for ident in list(NEW_PANELS) + [WIDTH_FIELD, HEIGHT_FIELD]:
        rect = widgets.get(ident)
        ss.check(rect is not None, "%s: the pane shows no widget %d" % (what, ident))
        ss.check(pl.clip(rect, window_rect) == rect, "%s: the pane's %s %s reaches beyond the window %s"
                 % (what, NEW_PANELS.get(ident, "field %d" % ident), rect, window_rect))
    for a, b in itertools.combinations(NEW_PANELS, 2):
        ss.check(pl.empty(pl.clip(widgets[a], widgets[b])), "%s: the %s and the %s panels meet"
                 % (what, NEW_PANELS[a], NEW_PANELS[b]))
    session.pointer_away()
    origin = ss.window_origin(window)
    content_origin = (origin[0], origin[1] + bar)
    if scale == 1:
        ss.shows_root(session, places, content_origin)
        shot = ss.capture(session.shot(), content_origin, window_rect)
    else:
        shot = pl.shows_root_enlarged(session, places, content_origin, scale, what)
    if session.options.shots:
        shutil.copyfile(shot, os.path.join(session.options.shots, "new-%dx%d-scale%d.png" % (SCREEN + (scale,))))

    def click(rect, across=0.5):
        x = rect[0] + int((rect[2] - rect[0]) * across)
        y = (rect[1] + rect[3]) // 2
        ss.xdotool("mousemove", str(content_origin[0] + x * scale), str(content_origin[1] + y * scale))
        time.sleep(0.3)
        ss.xdotool("click", "1")
        time.sleep(0.3)
    # The width has the focus at the showing: a click in a field without
    # it selects the field's text, which the digits typed replace.
    size = (640, 480) if scale == 1 else (700, 300)
    click(widgets[HEIGHT_FIELD])
    click(widgets[WIDTH_FIELD])
    session.keys(window, *str(size[0]), "Tab", *str(size[1]))
    if scale == 1:
        click(widgets[100510], 0.75)
    else:
        session.keys(window, "Return")
        time.sleep(0.5)
        ss.check(NEW_PANE in shown_roots(places), "%s: the first Return left the pane, not the field" % what)
        session.keys(window, "Return")
    ss.wait_for(lambda: NEW_PANE not in shown_roots(places), 30, "the pane to go after Create")
    made = painting_size(session, program, window)
    ss.check(made == size, "%s: the new painting is %s, not the %s typed" % (what, made, size))
    print("%s: the pane lay inside the window and made a %d x %d painting" % ((what,) + size))
    session.keys(window, "ctrl+q")
    status = session.ended(program)
    ss.check(status == 0, "the program ended with %s" % status)
    session.no_sanitizer_report(program)


def run_session(session):
    # The tracing image's open dialog leaves GTK's own allocations of its
    # location bar behind.
    session.env = ss.gtk_leaks_allowed(session)
    session.env["VELMORA_WIDGET_PLACES"] = os.path.join(session.folder, "places")
    program = session.start(session.options.exe)
    splash_above(session, program)
    window = session.main_window(program)
    session.usable(program)
    ss.wait_for(lambda: not ss.visible_windows(klass=ss.SPLASH_CLASS), 20, "the splash to go")
    # The window's own (GTK) menu bar stands above 768 rows of content.
    bar = ms.geometry(window)[1] - 768
    close_button(session, program, window, bar)
    window_size_button(session, window, bar)
    ten_presses(window, bar)
    held_return_in_dialog(session, program, window, bar)
    manager_close(session, program, window, bar)


def run_under_manager(options, own_bus, prefix, run):
    """Runs run(session) on a display of its own under openbox, on a D-Bus
    session of its own (own_bus names the variable that marks the second
    pass); answers the exit status and says what failed."""
    again = ss.on_own_bus(own_bus)
    if again is not None:
        return again
    folder = tempfile.mkdtemp(prefix=prefix)
    server = manager = None
    session = None
    try:
        server, manager = own_display(folder)
        session = ss.Session(options, folder)
        run(session)
    except ss.Failure as failure:
        print("FAILED:", failure)
        if session:
            ss.print_outputs(session)
        return 1
    finally:
        if session:
            session.stop_all()
        for process in (manager, server):
            if process and process.poll() is None:
                process.terminate()
                process.wait()
    shutil.rmtree(folder, ignore_errors=True)
    print("passed")
    return 0


def main():
    global SCREEN
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--part", choices=("window", "launch", "fit", "new"), default="window")
    parser.add_argument("--screen", default="%dx%d" % SCREEN, help="the display's size, <width>x<height>")
    parser.add_argument("--shots", help="a folder the parts fit and new leave their screenshots in")
    parser.add_argument("--scale", type=int, default=1, help="the window's scale (GDK_SCALE), part new")
    options = parser.parse_args()
    SCREEN = tuple(int(v) for v in options.screen.split("x"))
    missing = [tool for tool in ("Xvfb", "openbox", "wmctrl", "xdotool", "xprop", "xwininfo", "xset", "xclip",
                                 "import", "stress-ng")
               if not shutil.which(tool)]
    if missing:
        print("FAILED: missing " + " ".join(missing))
        return 1
    part = {"launch": run_launch, "fit": run_fit, "new": run_new}.get(options.part, run_session)
    return run_under_manager(options, OWN_BUS, "velmora-wm-", part)


if __name__ == "__main__":
    sys.exit(main())
