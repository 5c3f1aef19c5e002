"""The real program's menu bar and preferences, driven from outside as a
person would, on the sessions of session_support.py (own D-Bus session,
temporary home and XDG folders, xdotool, xwininfo, ImageMagick), every
program run with G_DEBUG=fatal-criticals.

Usage: menus_session.py --exe <velmora> --title <name of a new painting>
                        --part layout|preferences|navigation|keys|items|restart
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
  items: View > Load Tracing Image..., chosen with the keys alone, opens the
    open dialog, and the picture chosen there (drawn by Pillow) shows on
    the canvas; Tools ticks the current tool each time it opens, so the
    picture of its first rows changes once a key has chosen another tool;
    View > Layer holds the blend modes (a capture of the open Layer menu
    changes when the keys move into its Blend submenu).
  restart: the in-window menu bar and the canvas picker dragged sideways by
    their handles, the colour picker's mode chosen in its menu and the tool
    controls closed by theirs are in the file (read with struct) and stand
    the same after a quit and a restart: the panes' places, then captures
    of the whole content, equal."""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_support as ss  # noqa: E402

POINTER_MODE_TAG = 0xFF003095
MENU_BAR_POSITION_TAG = 0xFF00309D
CANVAS_REGION = (400, 300, 120, 120)
# Where the menus drop down, in window coordinates (the GTK bar included).
MENU_REGION = (0, 0, 400, 300)
# The middle of the content, which the new painting pane covers.
PANE_REGION = (312, 250, 400, 300)
# How far the restart part drags the in-window menu bar's handle.
HANDLE_SLIDE = 200


def fields(path):
    """The file's fields as (tag, payload), from {u32, u64, payload}."""
    data = open(path, "rb").read()
    at = 0
    out = []
    while at + 12 <= len(data):
        tag, length = struct.unpack_from("<IQ", data, at)
        at += 12
        ss.check(at + length <= len(data), "a field runs past the end of the file")
        out.append((tag, data[at:at + length]))
        at += length
    ss.check(at == len(data), "the file ends inside a field header")
    return out


def value(path, tag, kind="<i"):
    found = [payload for t, payload in fields(path) if t == tag]
    ss.check(len(found) == 1, "tag %08X appears %d times" % (tag, len(found)))
    return struct.unpack(kind, found[0])[0]


def geometry(window):
    info = ss.run(["xwininfo", "-id", window]).stdout
    width = int(info.split("Width:")[1].split()[0])
    height = int(info.split("Height:")[1].split()[0])
    return width, height


def changed_capture(session, origin, region, before, what):
    """The capture of region once it differs from before and has settled."""
    ss.wait_for(lambda: ss.differing(ss.capture(session.shot(), origin, region), before) > 0, 15, what)
    return session.settled_capture(origin, region)


def pointer_to(origin, bar, region):
    x, y, w, h = region
    ss.xdotool("mousemove", str(origin[0] + x + w // 2), str(origin[1] + bar + y + h // 2))
    time.sleep(0.3)


def quit_by_keys(session, program, window, *keys):
    session.keys(window, *keys)
    status = session.ended(program)
    ss.check(status == 0, "the program ended with %s" % status)
    session.no_sanitizer_report(program)


def layout_part(session):
    program, window = ss.start_and_wait(session)
    width, height = geometry(window)
    bar = height - 768
    ss.check(width == 1024, "the window is %d wide" % width)
    ss.check(15 <= bar <= 60, "the window is %d high: no menu bar above a 768 high content" % height)
    origin = ss.window_origin(window)
    session.pointer_away()
    strip = ss.capture(session.shot(), origin, (0, 0, 300, bar))
    canvas = ss.capture(session.shot(), origin, (0, bar, 300, bar))
    ss.check(ss.differing(strip, canvas) > 100, "the bar looks like the canvas")
    # F10 opens the first menu, the application menu; its Quit comes first.
    session.keys(window, "F10")
    time.sleep(0.3)
    quit_by_keys(session, program, window, "Down", "Return")


def preferences_part(session):
    folder = os.path.join(session.env["XDG_CONFIG_HOME"], "Quillmoor", "Velmora")
    path = os.path.join(folder, "Velmora.prs")
    ss.check(not os.path.exists(path), "a preferences file before the first run")

    program, window = ss.start_and_wait(session)
    origin = ss.window_origin(window)
    _, height = geometry(window)
    bar = height - 768
    x, y, w, h = CANVAS_REGION
    ss.xdotool("mousemove", str(origin[0] + x + w // 2), str(origin[1] + bar + y + h // 2))
    time.sleep(0.3)
    before = session.settled_capture(origin, (x, bar + y, w, h))
    session.keys(window, "c")
    changed = session.settled_capture(origin, (x, bar + y, w, h))
    ss.check(ss.differing(before, changed) > 0, "the pointer mode key changed nothing under the pointer")
    quit_by_keys(session, program, window, "ctrl+q")
    ss.check(os.path.exists(path), "no preferences file after the quit")
    ss.check(value(path, POINTER_MODE_TAG) == 1, "the pointer mode was not kept")
    tags = [tag for tag, _ in fields(path)]
    ss.check(tags[:3] == [0xFF003013, 0xFF003094, 0xFF003004], "the first fields: %s" % tags[:3])
    ss.check(tags.count(0xFF003082) == 15, "%d tool blocks" % tags.count(0xFF003082))
    ss.check(tags[-1] == 0xFF0030A1, "the last field is %08X" % tags[-1])

    # The second run starts with the pointer mode of the first.
    program, window = ss.start_and_wait(session)
    origin = ss.window_origin(window)
    ss.xdotool("mousemove", str(origin[0] + x + w // 2), str(origin[1] + bar + y + h // 2))
    time.sleep(0.3)
    session.wait_for_capture(origin, (x, bar + y, w, h), changed)
    quit_by_keys(session, program, window, "ctrl+q")
    ss.check(value(path, POINTER_MODE_TAG) == 1, "the second run lost the pointer mode")


def navigation_part(session):
    program, window = ss.start_and_wait(session)
    origin = ss.window_origin(window)
    _, height = geometry(window)
    bar = height - 768
    session.pointer_away()
    closed = session.settled_capture(origin, MENU_REGION)
    session.keys(window, "F10")
    first = changed_capture(session, origin, MENU_REGION, closed, "F10 to open the first menu")
    session.keys(window, "Right")
    second = changed_capture(session, origin, MENU_REGION, first, "Right to move to the next menu")
    ss.check(ss.differing(second, closed) > 1000, "Right closed the menus")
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
    ss.wait_for(lambda: ss.differing(ss.capture(session.shot(), origin, (px, bar + py, pw, ph)), plain) > 50000,
                15, "the new painting pane")
    # Under the modal pane the application menu's Quit still works.
    quit_by_keys(session, program, window, "ctrl+q")


def keys_part(session):
    record = ss.document_handler(session)
    program, window = ss.start_and_wait(session)
    origin = ss.window_origin(window)
    session.stroke(origin)
    painted = session.settled_capture(origin, ss.REGION)
    session.focus(window)

    # Held for a second each: a capture in the middle of the hold.
    def held(keys):
        ss.xdotool("keydown", keys)
        time.sleep(1.0)
        shot = ss.capture(session.shot(), origin, ss.REGION)
        ss.xdotool("keyup", keys)
        time.sleep(0.5)
        return shot

    ss.check(ss.differing(held("ctrl+h"), painted) == 0, "Ctrl+H changed the view")
    ss.check(not os.path.exists(record) and not session.alerts(program), "Ctrl+H opened the help")
    ss.check(ss.differing(held("h"), painted) > 1000, "holding h did not flip the view")
    session.wait_for_capture(origin, ss.REGION, painted)

    session.keys(window, "F1")
    ss.wait_for(lambda: os.path.exists(record) and open(record).read().endswith("\n"), 30, "F1 to open the help")
    time.sleep(0.5)
    handled = open(record).read().split("\n")[:-1]
    ss.check(len(handled) == 1 and handled[0].endswith("guide.html"), "F1 handed over %s" % handled)
    ss.quit_without_saving(session, program, window)


def menus_closed(program):
    """Waits until no menu of the program is up. A capture of the window
    from before a menu opened is no reference for its closing: on a busy
    machine the window may still have been drawing what came before."""
    ss.wait_for(lambda: not [w for w in ss.visible_windows(pid=program.pid) if ss.is_popup(w)], 15,
                "the menus to close")


def menu_keys(session, window, *keys):
    for key in keys:
        session.keys(window, key)
        time.sleep(0.3)


def items_part(session):
    picture = os.path.join(session.documents, "outline.png")
    drawn = ss.run([ss.ORACLE_PYTHON, "-c",
                    "import sys\nfrom PIL import Image, ImageDraw\n"
                    "im = Image.new('RGB', (400, 300), (40, 60, 140))\n"
                    "ImageDraw.Draw(im).rectangle((0, 120, 400, 180), fill=(250, 250, 250))\n"
                    "im.save(sys.argv[1])\n", picture])
    ss.check(drawn.returncode == 0, "the picture could not be drawn: " + drawn.stderr)
    program, window = ss.start_and_wait(session, env=ss.gtk_leaks_allowed(session))
    origin = ss.window_origin(window)
    _, height = geometry(window)
    bar = height - 768
    session.pointer_away()
    x, y, w, h = CANVAS_REGION
    canvas = (x, bar + y, w, h)
    blank = session.settled_capture(origin, canvas)

    # The application menu, File, Edit, then View: its second item past the
    # separator.
    menu_keys(session, window, "F10", "Right", "Right", "Right", "Down", "Down", "Return")
    ss.choose_by_path(session, program, window, picture)
    session.pointer_away()
    changed_capture(session, origin, canvas, blank, "the tracing image chosen from View to show")

    # Tools, after View, shows the oil paint ticked, then the pencil once
    # its key ("2") chose it.
    closed = session.settled_capture(origin, MENU_REGION)
    menu_keys(session, window, "F10", "Right", "Right", "Right", "Right")
    oil = changed_capture(session, origin, MENU_REGION, closed, "Tools to open")
    menu_keys(session, window, "Escape", "Escape")
    menus_closed(program)
    session.keys(window, "2")
    time.sleep(0.5)
    # The tool picker shows the pencil now.
    closed = session.settled_capture(origin, MENU_REGION)
    menu_keys(session, window, "F10", "Right", "Right", "Right", "Right")
    pencil = changed_capture(session, origin, MENU_REGION, closed, "Tools to open again")
    ss.check(ss.differing(oil, pencil) > 20, "the tick in Tools did not follow the tool")

    # View's last item is Layer: Right opens it, and Down, Down and Right
    # its Blend submenu beside it.
    menu_keys(session, window, "Escape", "Escape")
    menus_closed(program)
    wide = (0, 0, 700, 400)
    shut = session.settled_capture(origin, wide)
    menu_keys(session, window, "F10", "Right", "Right", "Right", "Up", "Right")
    layer = changed_capture(session, origin, wide, shut, "View > Layer to open")
    menu_keys(session, window, "Down", "Down", "Right")
    blends = changed_capture(session, origin, wide, layer, "View > Layer > Blend to open")
    ss.check(ss.differing(blends, layer) > 2000, "the Blend submenu shows too little")
    menu_keys(session, window, "Escape", "Escape", "Escape", "Escape")
    ss.quit_without_saving(session, program, window)


# The panes the restart part changes or checks, by their roots' resource
# ids, and the widgets it drives (the program says where they stand, see
# Interface/CWidgetPlaceTrace.h).
MENU_BAR = 8000
MENU_BAR_HANDLE = 8010
CANVAS_PICKER = 7000
CANVAS_PICKER_HANDLE = 7010
COLOUR_PICKER = 5000
CLEAN_BRUSH = 900
COLOUR_MENU_BUTTON = 5052
POPUP_MENU = 6001
POPUP_ITEM = 6010
TOOL_CONTROLS = 100800
TOOL_CONTROLS_HANDLE = 100805
RESTART_PANES = {"menu bar": MENU_BAR, "canvas picker": CANVAS_PICKER, "colour picker": COLOUR_PICKER,
                 "tool controls": TOOL_CONTROLS, "swatches": 100850, "tool picker": 100700}
CANVAS_PICKER_POSITION_TAG = 0xFF00309C
TOOL_CONTROLS_OPEN_TAG = 0xFF00309A
COLOUR_MODE_TAG = 0xFF003020
# "Red and Green", the fourth of the colour picker's menu (mode 3); a new
# start has mode 1.
RED_GREEN_MODE = 3
CANVAS_PICKER_SLIDE = -150


class Layout:
    """The window's panes as the program places them, read through the
    places file; captures with ImageMagick."""

    def __init__(self, session):
        self.session = session
        self.path = os.path.join(session.folder, "places")
        session.env["VELMORA_WIDGET_PLACES"] = self.path

    def start(self):
        self.program, self.window = ss.start_and_wait(self.session)
        self.origin = ss.window_origin(self.window)
        self.bar = geometry(self.window)[1] - 768
        self.content = (0, self.bar, 1024, 768)

    def places(self):
        import painter_session as ps
        ask = self.path + ".ask"
        open(ask, "w").close()
        ss.wait_for(lambda: not os.path.exists(ask), 20, "the program to say where its widgets are")
        with open(self.path) as text:
            return ps.Places(text.read())

    def find(self, root, ident, nth=0):
        """The widget's centre in screen pixels, once it is shown."""
        r = ss.wait_for(lambda: self.places().under(root, ident, nth), 15, "widget %d under %d" % (ident, root))
        return self.origin[0] + (r[0] + r[2]) // 2, self.origin[1] + self.bar + (r[1] + r[3]) // 2

    def panes(self):
        places = self.places()
        return {name: places.under(root, root) for name, root in RESTART_PANES.items()}

    def settled(self, what):
        """The panes' places and a capture of the content once neither
        changes over a few heartbeats: every slide has ended."""
        def still():
            panes, shot = self.panes(), ss.capture(self.session.shot(), self.origin, self.content)
            time.sleep(0.3)
            again = ss.capture(self.session.shot(), self.origin, self.content)
            return (panes, again) if panes == self.panes() and ss.differing(shot, again) == 0 else None
        return ss.wait_for(still, 30, what + " to settle")

    def drag(self, root, handle, dx):
        """Drags the pane's handle sideways by dx. The pointer leaves only
        once the program has seen the button come up (the pressed pane
        stands 3 pixels off its rest until then): a pointer moved away
        before would drag the pane along."""
        rest = self.places().under(root, root)
        x, y = self.find(root, handle)
        ss.xdotool("mousemove", str(x), str(y), "sleep", "0.2", "mousedown", "1")
        for step in range(1, 11):
            ss.xdotool("mousemove", str(x + dx * step // 10), str(y), "sleep", "0.05")
        ss.xdotool("mouseup", "1")
        ss.wait_for(lambda: (lambda now: now and now[1] == rest[1] and now[0] != rest[0])(
            self.places().under(root, root)), 15, "pane %d to come to rest where it was dragged" % root)
        self.session.pointer_away()

    def click(self, at, done, what):
        """Clicks at a point and leaves it once done() holds: a button acts
        on a release over it, which the program may read late."""
        ss.xdotool("mousemove", str(at[0]), str(at[1]), "sleep", "0.15", "click", "1")
        ss.wait_for(done, 15, what)
        self.session.pointer_away()


def differing_box(a, b):
    """Where two captures differ, as ImageMagick's geometry of the box."""
    out = ss.run(["convert", a, b, "-compose", "difference", "-composite", "-threshold", "0", "-trim",
                  "-format", "%wx%h%O", "info:"])
    return out.stdout.strip() or out.stderr.strip()


def restart_part(session):
    path = os.path.join(session.env["XDG_CONFIG_HOME"], "Quillmoor", "Velmora", "Velmora.prs")
    layout = Layout(session)
    layout.start()
    session.pointer_away()
    first, _ = layout.settled("the first layout")

    # The menu bar and the canvas picker slid by their handles.
    layout.drag(MENU_BAR, MENU_BAR_HANDLE, HANDLE_SLIDE)
    layout.drag(CANVAS_PICKER, CANVAS_PICKER_HANDLE, CANVAS_PICKER_SLIDE)
    # The colour picker's menu: its fourth model.
    unchanged = ss.capture(session.shot(), layout.origin, layout.content)
    layout.click(layout.find(COLOUR_PICKER, COLOUR_MENU_BUTTON),
                 lambda: layout.places().under(POPUP_MENU, POPUP_ITEM, RED_GREEN_MODE), "the colour picker's menu")
    layout.click(layout.find(POPUP_MENU, POPUP_ITEM, RED_GREEN_MODE),
                 lambda: layout.places().under(POPUP_MENU, POPUP_MENU) is None, "the popup menu to close")
    # The tool controls closed by a click on their handle.
    layout.click(layout.find(TOOL_CONTROLS, TOOL_CONTROLS_HANDLE),
                 lambda: layout.panes()["tool controls"] != first["tool controls"], "the tool controls to move")
    panes, shot = layout.settled("the changed layout")
    ss.check(ss.differing(shot, unchanged) > 1000, "the colour mode and the tool controls changed too little")
    quit_by_keys(session, layout.program, layout.window, "ctrl+q")

    # The file, read here, has what was changed.
    centre = value(path, MENU_BAR_POSITION_TAG, "<f")
    # The slide loses the few pixels before the drag starts.
    ss.check(0.6 < centre <= (512 + HANDLE_SLIDE) / 1024, "the menu bar's centre was kept at %f" % centre)
    bar = panes["menu bar"]
    ss.check(abs(centre * 1024 - (bar[0] + bar[2]) // 2) < 0.01, "the menu bar's centre %f is not where it stood"
             % centre)
    picker = panes["canvas picker"]
    picker_centre = value(path, CANVAS_PICKER_POSITION_TAG, "<f")
    ss.check(abs(picker_centre * 1024 - (picker[0] + picker[2]) // 2) < 0.01,
             "the canvas picker's centre %f is not where it stood" % picker_centre)
    ss.check(value(path, COLOUR_MODE_TAG) == RED_GREEN_MODE, "the colour mode was not kept")
    # The click on the handle moved the pane to its other rest, whose flag
    # is 1 (a new start has 0).
    ss.check(value(path, TOOL_CONTROLS_OPEN_TAG) == 1, "the tool controls' flag was not kept")

    # The restart puts every pane where it stood, and the whole content is
    # as it was (the colour disc drawn in the kept mode). The clean brush
    # starts shown and slides away only while the pointer is over the
    # content, as it was through the first run's drags and clicks.
    layout.start()
    ss.xdotool("mousemove", str(layout.origin[0] + 500), str(layout.origin[1] + layout.bar + 400))
    ss.wait_for(lambda: (lambda brush: brush is None or brush[1] >= 768)(layout.places().under(CLEAN_BRUSH, CLEAN_BRUSH)),
                15, "the clean brush to slide away")
    session.pointer_away()
    try:
        ss.wait_for(lambda: layout.panes() == panes, 30, "the panes to stand where they stood")
    except ss.Failure:
        raise ss.Failure("after the restart the panes stand at %s, before at %s" % (layout.panes(), panes))
    try:
        session.wait_for_capture(layout.origin, layout.content, shot)
    except ss.Failure as failure:
        now = ss.capture(session.shot(), layout.origin, layout.content)
        raise ss.Failure("%s: %d pixels differ in %s" % (failure, ss.differing(now, shot), differing_box(now, shot)))
    quit_by_keys(session, layout.program, layout.window, "ctrl+q")


PARTS = {"layout": layout_part, "preferences": preferences_part, "navigation": navigation_part,
         "keys": keys_part, "items": items_part, "restart": restart_part}


def main():
    parser = ss.part_parser(PARTS)
    options = parser.parse_args()
    return ss.run_session(options, "velmora-menus-", options.part, PARTS[options.part], fatal_criticals=True)


if __name__ == "__main__":
    sys.exit(main())
