"""The real program's menu bar and preferences, driven from outside as a
person would, on the sessions of velmora_session.py (own D-Bus session,
temporary home and XDG folders, xdotool, xwininfo, ImageMagick), every
program run with G_DEBUG=fatal-criticals.

Usage: menus_session.py --exe <velmora> --title <name of a new painting>
                        --part layout|preferences|navigation|keys|restart
Parts:
  layout: the window is 1024 wide and a menu bar taller than 768: the
    content keeps its 1024 x 768 below the bar, which shows the application
    menu (a capture of the bar differs from one of the canvas below it);
    F10 and Down reach the application menu's Quit, Return quits an
    unchanged painting with status 0.
  preferences: a quit writes Velmora.prs under the session's
    XDG_CONFIG_HOME/Quillmoor/Velmora, read here with Python's struct from
    the published layout; the pointer mode changed with its key ("c") is
    in it, a second run starts with it (the same capture of the canvas
    under the pointer) and writes it again.
  navigation: F10 opens the first menu, Right and Left move between the
    menus (Left brings back the very same picture), Escape closes them and
    the keys reach the canvas again (the pointer mode key changes the canvas
    under the pointer); F10, Right, Down and Return choose File > New
    Painting, whose pane comes up, and Ctrl+Q still quits under it.
  keys: Ctrl+H belongs to no menu: held, it leaves the view as it is and
    opens no help, while a held h flips the view; F1 is the help's key: the
    guide goes once to the session's own handler of HTML files.
  restart: the in-window menu bar dragged sideways and the docked panes
    closed with Tab stand the same after a quit and a restart (captures of
    the whole content equal)."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velmora_session as vs  # noqa: E402

POINTER_MODE_TAG = 0xFF003095
MENU_BAR_POSITION_TAG = 0xFF00309D
CANVAS_REGION = (400, 300, 120, 120)
# Where the menus drop down, in window coordinates (the GTK bar included).
MENU_REGION = (0, 0, 400, 300)
# The middle of the content, which the new painting pane covers.
PANE_REGION = (312, 250, 400, 300)
# The in-window menu bar's handle, a tab under the bar left of its middle,
# in content coordinates (below the GTK bar); a drag slides the bar.
HANDLE = (419, 25)
HANDLE_SLIDE = 200


def fields(path):
    """The file's fields as (tag, payload), from {u32, u64, payload}."""
    data = open(path, "rb").read()
    at = 0
    out = []
    while at + 12 <= len(data):
        tag, length = struct.unpack_from("<IQ", data, at)
        at += 12
        vs.check(at + length <= len(data), "a field runs past the end of the file")
        out.append((tag, data[at:at + length]))
        at += length
    vs.check(at == len(data), "the file ends inside a field header")
    return out


def value(path, tag, kind="<i"):
    found = [payload for t, payload in fields(path) if t == tag]
    vs.check(len(found) == 1, "tag %08X appears %d times" % (tag, len(found)))
    return struct.unpack(kind, found[0])[0]


def geometry(window):
    info = vs.run(["xwininfo", "-id", window]).stdout
    width = int(info.split("Width:")[1].split()[0])
    height = int(info.split("Height:")[1].split()[0])
    return width, height


def changed_capture(session, origin, region, before, what):
    """The capture of region once it differs from before and has settled."""
    vs.wait_for(lambda: vs.differing(vs.capture(session.shot(), origin, region), before) > 0, 15, what)
    return session.settled_capture(origin, region)


def pointer_to(origin, bar, region):
    x, y, w, h = region
    vs.xdotool("mousemove", str(origin[0] + x + w // 2), str(origin[1] + bar + y + h // 2))
    time.sleep(0.3)


def quit_by_keys(session, program, window, *keys):
    session.keys(window, *keys)
    status = session.ended(program)
    vs.check(status == 0, "the program ended with %s" % status)
    session.no_sanitizer_report(program)


def layout_part(session):
    program, window = vs.start_and_wait(session)
    width, height = geometry(window)
    bar = height - 768
    vs.check(width == 1024, "the window is %d wide" % width)
    vs.check(15 <= bar <= 60, "the window is %d high: no menu bar above a 768 high content" % height)
    origin = vs.window_origin(window)
    session.pointer_away()
    strip = vs.capture(session.shot(), origin, (0, 0, 300, bar))
    canvas = vs.capture(session.shot(), origin, (0, bar, 300, bar))
    vs.check(vs.differing(strip, canvas) > 100, "the bar looks like the canvas")
    # F10 opens the first menu, the application menu; its Quit comes first.
    session.keys(window, "F10")
    time.sleep(0.3)
    quit_by_keys(session, program, window, "Down", "Return")


def preferences_part(session):
    folder = os.path.join(session.env["XDG_CONFIG_HOME"], "Quillmoor", "Velmora")
    path = os.path.join(folder, "Velmora.prs")
    vs.check(not os.path.exists(path), "a preferences file before the first run")

    program, window = vs.start_and_wait(session)
    origin = vs.window_origin(window)
    _, height = geometry(window)
    bar = height - 768
    x, y, w, h = CANVAS_REGION
    vs.xdotool("mousemove", str(origin[0] + x + w // 2), str(origin[1] + bar + y + h // 2))
    time.sleep(0.3)
    before = session.settled_capture(origin, (x, bar + y, w, h))
    session.keys(window, "c")
    changed = session.settled_capture(origin, (x, bar + y, w, h))
    vs.check(vs.differing(before, changed) > 0, "the pointer mode key changed nothing under the pointer")
    quit_by_keys(session, program, window, "ctrl+q")
    vs.check(os.path.exists(path), "no preferences file after the quit")
    vs.check(value(path, POINTER_MODE_TAG) == 1, "the pointer mode was not kept")
    tags = [tag for tag, _ in fields(path)]
    vs.check(tags[:3] == [0xFF003013, 0xFF003094, 0xFF003004], "the first fields: %s" % tags[:3])
    vs.check(tags.count(0xFF003082) == 15, "%d tool blocks" % tags.count(0xFF003082))
    vs.check(tags[-1] == 0xFF0030A1, "the last field is %08X" % tags[-1])

    # The second run starts with the pointer mode of the first.
    program, window = vs.start_and_wait(session)
    origin = vs.window_origin(window)
    vs.xdotool("mousemove", str(origin[0] + x + w // 2), str(origin[1] + bar + y + h // 2))
    time.sleep(0.3)
    session.wait_for_capture(origin, (x, bar + y, w, h), changed)
    quit_by_keys(session, program, window, "ctrl+q")
    vs.check(value(path, POINTER_MODE_TAG) == 1, "the second run lost the pointer mode")


def navigation_part(session):
    program, window = vs.start_and_wait(session)
    origin = vs.window_origin(window)
    _, height = geometry(window)
    bar = height - 768
    session.pointer_away()
    closed = session.settled_capture(origin, MENU_REGION)
    session.keys(window, "F10")
    first = changed_capture(session, origin, MENU_REGION, closed, "F10 to open the first menu")
    session.keys(window, "Right")
    second = changed_capture(session, origin, MENU_REGION, first, "Right to move to the next menu")
    vs.check(vs.differing(second, closed) > 1000, "Right closed the menus")
    session.keys(window, "Left")
    session.wait_for_capture(origin, MENU_REGION, first)
    session.keys(window, "Escape")
    session.wait_for_capture(origin, MENU_REGION, closed)

    # The keys reach the canvas again: c changes the look of the pointer
    # over it, and back.
    pointer_to(origin, bar, CANVAS_REGION)
    x, y, w, h = CANVAS_REGION
    outline = session.settled_capture(origin, (x, bar + y, w, h))
    session.keys(window, "c")
    changed_capture(session, origin, (x, bar + y, w, h), outline, "c to reach the canvas after the menus")
    session.keys(window, "c")
    session.wait_for_capture(origin, (x, bar + y, w, h), outline)

    # File's first item by the keys alone: its pane comes up over the canvas.
    session.pointer_away()
    px, py, pw, ph = PANE_REGION
    plain = session.settled_capture(origin, (px, bar + py, pw, ph))
    for key in ("F10", "Right", "Down", "Return"):
        session.keys(window, key)
        time.sleep(0.3)
    vs.wait_for(lambda: vs.differing(vs.capture(session.shot(), origin, (px, bar + py, pw, ph)), plain) > 50000,
                15, "the new painting pane")
    # Under the modal pane the application menu's Quit still works.
    quit_by_keys(session, program, window, "ctrl+q")


def keys_part(session):
    record = vs.document_handler(session)
    program, window = vs.start_and_wait(session)
    origin = vs.window_origin(window)
    session.stroke(origin)
    painted = session.settled_capture(origin, vs.REGION)
    session.focus(window)

    # Held for a second each: a capture in the middle of the hold.
    def held(keys):
        vs.xdotool("keydown", keys)
        time.sleep(1.0)
        shot = vs.capture(session.shot(), origin, vs.REGION)
        vs.xdotool("keyup", keys)
        time.sleep(0.5)
        return shot

    vs.check(vs.differing(held("ctrl+h"), painted) == 0, "Ctrl+H changed the view")
    vs.check(not os.path.exists(record) and not session.alerts(program), "Ctrl+H opened the help")
    vs.check(vs.differing(held("h"), painted) > 1000, "holding h did not flip the view")
    session.wait_for_capture(origin, vs.REGION, painted)

    session.keys(window, "F1")
    vs.wait_for(lambda: os.path.exists(record) and open(record).read().endswith("\n"), 30, "F1 to open the help")
    time.sleep(0.5)
    handled = open(record).read().split("\n")[:-1]
    vs.check(len(handled) == 1 and handled[0].endswith("guide.html"), "F1 handed over %s" % handled)
    session.keys(window, "ctrl+q")
    time.sleep(1.0)
    if program.poll() is None:
        session.keys(window, "n")
    vs.check(session.ended(program) == 0, "quitting did not end with 0")
    session.no_sanitizer_report(program)


def restart_part(session):
    path = os.path.join(session.env["XDG_CONFIG_HOME"], "Quillmoor", "Velmora", "Velmora.prs")
    program, window = vs.start_and_wait(session)
    origin = vs.window_origin(window)
    _, height = geometry(window)
    bar = height - 768
    content = (0, bar, 1024, 768)
    session.pointer_away()
    first = session.settled_capture(origin, content)

    x, y = origin[0] + HANDLE[0], origin[1] + bar + HANDLE[1]
    vs.xdotool("mousemove", str(x), str(y))
    time.sleep(0.2)
    vs.xdotool("mousedown", "1")
    for step in range(1, 11):
        vs.xdotool("mousemove", str(x + HANDLE_SLIDE * step // 10), str(y))
        time.sleep(0.05)
    vs.xdotool("mouseup", "1")
    session.pointer_away()
    slid = changed_capture(session, origin, content, first, "the menu bar to slide")
    session.keys(window, "Tab")
    session.pointer_away()
    changed_capture(session, origin, content, slid, "Tab to close the docked panes")
    time.sleep(1.0)
    layout = session.settled_capture(origin, content)
    quit_by_keys(session, program, window, "ctrl+q")
    centre = value(path, MENU_BAR_POSITION_TAG, "<f")
    # The slide loses the few pixels before the drag starts.
    vs.check(0.6 < centre <= (512 + HANDLE_SLIDE) / 1024, "the menu bar's centre was kept at %f" % centre)

    program, window = vs.start_and_wait(session)
    origin = vs.window_origin(window)
    session.pointer_away()
    session.wait_for_capture(origin, content, layout)
    quit_by_keys(session, program, window, "ctrl+q")


PARTS = {"layout": layout_part, "preferences": preferences_part, "navigation": navigation_part,
         "keys": keys_part, "restart": restart_part}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--part", required=True, choices=sorted(PARTS))
    options = parser.parse_args()
    if os.environ.get(vs.OWN_BUS) != "1":
        env = dict(os.environ)
        env[vs.OWN_BUS] = "1"
        return subprocess.call(["dbus-run-session", "--", sys.executable, *sys.argv], env=env)
    folder = tempfile.mkdtemp(prefix="velmora-menus-")
    session = vs.Session(options, folder)
    session.env["G_DEBUG"] = "fatal-criticals"
    try:
        PARTS[options.part](session)
    except vs.Failure as failure:
        print("FAILED:", failure)
        for program in session.programs:
            print("---- output of pid", program.pid)
            print(session.output(program))
        return 1
    finally:
        session.stop_all()
    shutil.rmtree(folder, ignore_errors=True)
    print("passed:", options.part)
    return 0


if __name__ == "__main__":
    sys.exit(main())
