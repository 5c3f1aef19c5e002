"""The real program's menu bar and preferences, driven from outside as a
person would, on the sessions of velmora_session.py (own D-Bus session,
temporary home and XDG folders, xdotool, xwininfo, ImageMagick), every
program run with G_DEBUG=fatal-criticals.

Usage: menus_session.py --exe <velmora> --title <name of a new painting>
                        --part layout|preferences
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
    under the pointer) and writes it again."""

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
CANVAS_REGION = (400, 300, 120, 120)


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


def value(path, tag):
    found = [payload for t, payload in fields(path) if t == tag]
    vs.check(len(found) == 1, "tag %08X appears %d times" % (tag, len(found)))
    return struct.unpack("<i", found[0])[0]


def geometry(window):
    info = vs.run(["xwininfo", "-id", window]).stdout
    width = int(info.split("Width:")[1].split()[0])
    height = int(info.split("Height:")[1].split()[0])
    return width, height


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


PARTS = {"layout": layout_part, "preferences": preferences_part}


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
