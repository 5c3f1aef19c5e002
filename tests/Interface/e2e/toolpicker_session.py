"""The real program's tool picker, driven from outside as a person would, on
the sessions of session_support.py (own D-Bus session, temporary home and
XDG folders, xdotool, xwininfo, ImageMagick), every program run with
G_DEBUG=fatal-criticals.

Usage: toolpicker_session.py --exe <velmora> --title <name of a new painting>
                             --part choose
Parts:
  choose: the pane shows at the window's top left (a capture of it differs
    from one of the canvas); a click on the pencil's button changes the
    sample stroke, a sideways drag on the sample changes the size label;
    the quit writes the pencil (4901) as the current tool into Velmora.prs,
    read with Python's struct from the published layout."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menus_session as ms  # noqa: E402
import session_support as ss  # noqa: E402

TOOL_TAG = 0xFF003004
PENCIL = 4901
# Root coordinates of the pane as its resource lays it out: the root stands
# at (-3, -3); the pencil's button, the sample stroke and the size label.
PANE_REGION = (0, 0, 150, 230)
PENCIL_BUTTON = (43 + 14, 9 + 14)
PREVIEW_REGION = (9, 115, 84, 104)
LABEL_REGION = (100, 150, 52, 30)
AWAY = (900, 700)


def move(origin, bar, point):
    ss.xdotool("mousemove", str(origin[0] + point[0]), str(origin[1] + bar + point[1]))


def region(bar, r):
    return (r[0], bar + r[1], r[2], r[3])


def choose_part(session):
    folder = os.path.join(session.env["XDG_CONFIG_HOME"], "Quillmoor", "Velmora")
    path = os.path.join(folder, "Velmora.prs")
    program, window = ss.start_and_wait(session)
    origin = ss.window_origin(window)
    _, height = ms.geometry(window)
    bar = height - 768
    move(origin, bar, AWAY)
    time.sleep(0.3)

    pane = session.settled_capture(origin, region(bar, PANE_REGION))
    canvas = session.settled_capture(origin, region(bar, (600, 300) + PANE_REGION[2:]))
    ss.check(ss.differing(pane, canvas) > 2000, "no pane at the top left")

    preview = session.settled_capture(origin, region(bar, PREVIEW_REGION))
    move(origin, bar, PENCIL_BUTTON)
    time.sleep(0.3)
    ss.xdotool("click", "1")
    time.sleep(0.3)
    move(origin, bar, AWAY)
    pencil = session.settled_capture(origin, region(bar, PREVIEW_REGION))
    ss.check(ss.differing(preview, pencil) > 0, "the pencil's sample looks like the start tool's")

    label = session.settled_capture(origin, region(bar, LABEL_REGION))
    middle = (PREVIEW_REGION[0] + PREVIEW_REGION[2] // 2, PREVIEW_REGION[1] + PREVIEW_REGION[3] // 2)
    move(origin, bar, middle)
    time.sleep(0.3)
    ss.xdotool("mousedown", "1")
    time.sleep(0.3)
    for dx in (-10, -20, -30, -40):
        move(origin, bar, (middle[0] + dx, middle[1]))
        time.sleep(0.2)
    ss.xdotool("mouseup", "1")
    time.sleep(0.3)
    move(origin, bar, AWAY)
    smaller = session.settled_capture(origin, region(bar, LABEL_REGION))
    ss.check(ss.differing(label, smaller) > 0, "the drag left the size label as it was")

    session.keys(window, "ctrl+q")
    status = session.ended(program)
    ss.check(status == 0, "the program ended with %s" % status)
    session.no_sanitizer_report(program)
    ss.check(os.path.exists(path), "no preferences file after the quit")
    tool = ms.value(path, TOOL_TAG)
    ss.check(tool == PENCIL, "the current tool at the quit was %d" % tool)


PARTS = {"choose": choose_part}


def main():
    parser = ss.part_parser(PARTS)
    options = parser.parse_args()
    return ss.run_session(options, "velmora-toolpicker-", options.part, PARTS[options.part], fatal_criticals=True)


if __name__ == "__main__":
    sys.exit(main())
