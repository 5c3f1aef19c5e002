"""The undo history when it cannot keep or take a step, in the real program
driven from outside as a person would, on the sessions of session_support.py
(own D-Bus session, temporary home and XDG folders, xdotool, ImageMagick),
every program run with G_DEBUG=fatal-criticals. Menus of the canvas picker
are found by their widgets' resource ids, as painter_session.py finds them.

Usage: undo_session.py --exe <velmora> --title <name of a new painting>
                       --part wholelayer|memory|commands|largeprint
Parts:
  wholelayer: a 16 MiB tmpfs as the cache folder, filled to the last byte.
    Clear Layer (View > Layer) and Apply Tracing Image to Layer (the canvas
    picker's menu) are refused, each time with its own sentence and the
    system's reason, and the canvas stays as it was: on a fresh painting
    with a few strokes (the first of which brought the one alert that it
    cannot be undone), after a refused stroke dropped a history of kept
    strokes, and on a painting just opened from its file. Undo then takes
    nothing off. With room again Clear Layer is made and undoes.
  memory: a 3000 x 2000 picture opened as a painting (Ctrl+I) fills its
    layer with paint; Clear Layer gives its tiles back; the program's
    address space is then held to a little more than it uses (a soft
    prlimit on the running program), too little for the paint to come
    back: Ctrl+Z brings one alert, that there is not enough memory and the
    change was not undone, and the canvas stays cleared. The limit lifted,
    Ctrl+Z brings the whole picture back and Ctrl+Shift+Z clears it again.
  commands: the same picture's paint cleared, and the picture loaded as
    the tracing image (hidden); the program's dialog reserve held to 24 MB
    and its address space to 24 MB more than it uses. Apply Tracing Image
    to Layer, which would need 60 MB of paint, and Ctrl+P, whose dialog
    would need more than the room and the reserve together, are each
    refused with one alert that there is not enough memory and what was
    not done; the canvas stays cleared and the program goes on. The limit
    lifted, the image is painted into the layer, and Ctrl+Z clears it.
  largeprint: a new 8000 x 6000 painting with a stroke, the program's
    address space then held to 100 MB more than it holds: Ctrl+P, whose
    page picture and print surface would need some 700 MB, is refused at
    once with one alert that there is not enough memory and the painting
    was not printed, and the program lives with the canvas as it was. So it
    is in a memory control group with 300 MB left, where one can be made
    (the older hierarchy, as root; the part says so where none can).
Exits 0 when every check of the part holds; prints what failed otherwise.
Runs itself again under the interpreter that has Pillow, and the
wholelayer part first in a mount namespace of its own (unshare), where it
may mount its tmpfs."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import canvaspicker_session as cs  # noqa: E402
import painter_session as ps  # noqa: E402
import session_support as ss  # noqa: E402
from session_files_parts import address_space, fill  # noqa: E402
from session_memory_parts import leave_group, memory_group  # noqa: E402

# The canvas picker's menu: ten items; the sixth applies the tracing image,
# the third shows or hides it.
SHOW_TRACING = 2
APPLY_TRACING = 5
# View > Layer > Clear Layer from the GTK menu bar (F10 opens its first
# menu, the application's).
CLEAR_LAYER_KEYS = ("Right", "Right", "Right", "Up", "Right", "Down", "Return")
# The canvas the strokes paint, clear of the docked panes (window pixels).
CANVAS = (300, 250, 360, 360)
FULL = os.strerror(28)
FIRST_NOT_KEPT = "The change could not be kept for undo (%s), so it cannot be undone." % FULL
HISTORY_DROPPED = "The change could not be kept for undo (%s), so what was done before it can no longer be undone." \
    % FULL
NOT_CLEARED = "The layer was not cleared: it could not be kept for undo (%s)" % FULL
NOT_PAINTED = "The image was not painted into the layer: the layer could not be kept for undo (%s)" % FULL
STILL_UNDONE = "; what was done before it can still be undone."
NO_MEMORY = "There is not enough memory to do this."
NOT_UNDONE = "The last change was not undone: the painting and its undo history are as they were."
NOT_PAINTED_SHORT = "The image was not painted into the layer: the painting and its undo history are as they were."
NOT_PRINTED = "The painting could not be printed."


def draw_picture(path, size):
    """A picture of the given size that changes every part of the canvas
    it covers: diagonal bands of two dark colours."""
    from PIL import Image
    import numpy
    w, h = size
    y, x = numpy.mgrid[0:h, 0:w]
    bands = ((x + y) // 40) % 2
    rgb = numpy.dstack([20 + 140 * bands, 40 + 0 * bands, 160 - 120 * bands]).astype(numpy.uint8)
    Image.fromarray(rgb, "RGB").save(path)


class Painting:
    """The running program and what the checks ask of it: its canvas, its
    alerts (each checked, then answered), its commands."""

    def __init__(self, session, painter):
        self.session = session
        self.p = painter
        self.said = 0

    @property
    def program(self):
        return self.p.program

    def canvas(self):
        self.session.pointer_away()
        return self.p.region(*CANVAS)

    def settled(self, seconds=60):
        """The canvas once it has not changed for a second: a large
        painting is shown a while after its command returns."""
        self.session.pointer_away()
        last = self.p.region(*CANVAS)
        end = time.monotonic() + seconds
        while True:
            time.sleep(1.0)
            now = self.p.region(*CANVAS)
            if ps.differing(now, last) == 0:
                return now
            ss.check(time.monotonic() < end, "the canvas kept changing")
            last = now

    def still(self, reference, what):
        """The canvas is `reference`; else both are kept in the session's
        folder and `what` fails."""
        now = self.canvas()
        if ps.differing(now, reference) == 0:
            return
        for name, image in (("expected", reference), ("shown", now)):
            image.save(os.path.join(self.session.folder, "%s-%s.png" % (what.replace(" ", "-"), name)))
        raise ss.Failure("%s: %d pixels differ" % (what, ps.differing(now, reference)))

    def stroke(self, down):
        """A stroke `down` pixels below the first one, which must change the
        canvas."""
        before = self.canvas()
        self.session.stroke((self.p.origin[0], self.p.origin[1] + down))
        self.p.changed_from(CANVAS, before, 200, "the stroke %d px down to be painted" % down)

    def told(self, text, whole=True):
        """Waits for the next alert, checks its text (whole, or its opening)
        and answers it."""
        program = self.program
        said = ss.wait_for(lambda: len(self.session.alerts(program)) > self.said and self.session.alerts(program),
                           60, "the alert " + text)
        ss.check(len(said) == self.said + 1, "more than one alert: %r" % said[self.said:])
        got = said[-1].strip()
        ss.check(got == text if whole else got.startswith(text), "the alert says %r, not %r" % (got, text))
        self.said += 1
        title = got.split("\n")[0]
        alert = ss.wait_for(lambda: [w for w in ss.visible_windows(pid=program.pid) if ss.window_name(w) == title],
                            30, "the alert titled " + title)[0]
        self.session.keys(alert, "Return")
        self.session.wait_gone(alert)
        # The brush's outline stays where a stroke ended until the pointer
        # comes back into the window and leaves it again.
        ss.xdotool("mousemove", str(self.p.origin[0] + 500), str(self.p.origin[1] + 150))
        time.sleep(0.3)
        self.session.pointer_away()

    def quiet(self):
        """No alert came besides the ones answered."""
        time.sleep(0.5)
        ss.check(len(self.session.alerts(self.program)) == self.said,
                 "alerts: %r" % self.session.alerts(self.program)[self.said:])

    def clear_layer(self):
        self.p.menu(*CLEAR_LAYER_KEYS)

    def tracing_menu(self, index):
        """A click on an item of the canvas picker's menu. An alert the
        command brings holds the program's heartbeat, so the menu's going
        is not waited for here."""
        self.p.click(cs.CANVAS_PICKER, cs.PICKER_MENU_BUTTON)
        r = cs.popup_items(self.p, cs.PICKER_MENU_ITEMS)[index]
        self.p.click_at((r[0] + r[2]) // 2, (r[1] + r[3]) // 2 + self.p.bar)

    def refused(self, command, text, before):
        """The command is refused with `text`, the canvas as `before`."""
        command()
        self.told(text)
        self.still(before, "a refused command changed the canvas")

    def both_refused(self, history, before):
        tail = STILL_UNDONE if history else "."
        self.refused(self.clear_layer, NOT_CLEARED + tail, before)
        self.refused(lambda: self.tracing_menu(APPLY_TRACING), NOT_PAINTED + tail, before)

    def keys(self, *keys):
        for key in keys:
            self.p.keys(key)
            time.sleep(0.3)


def wholelayer_part(session):
    picture = os.path.join(session.documents, "bands.png")
    draw_picture(picture, (400, 300))
    saved = os.path.join(session.documents, "kept.vlmr")
    cache = session.env["XDG_CACHE_HOME"]
    # Room for the record of the whole layer once the filler goes.
    result = ss.run(["mount", "-t", "tmpfs", "-o", "size=16m,mode=0700", "tmpfs", cache])
    ss.check(result.returncode == 0, "cannot mount a tmpfs: " + result.stderr)
    filler = os.path.join(cache, "filler")
    try:
        p = ps.Painter(session, session.folder)
        # The file choosers' location bar leaves GTK's own allocations.
        session.env = ss.gtk_leaks_allowed(session)
        p.start()
        painting = Painting(session, p)
        blank = painting.canvas()

        # The tracing image, loaded with room, then hidden: applying it
        # paints it into the layer all the same.
        p.keys("ctrl+t")
        ss.choose_by_path(session, p.program, p.window, picture)
        p.changed_from(CANVAS, blank, 5000, "the tracing image to show", seconds=60)
        painting.tracing_menu(SHOW_TRACING)
        p.wait_equal(CANVAS, blank, 30)

        # A fresh full disk: the first stroke brings the one alert, two more
        # none; both commands are refused and nothing comes off.
        fill(cache)
        painting.stroke(0)
        painting.told(FIRST_NOT_KEPT)
        for down in (30, 60):
            painting.stroke(down)
        painting.quiet()
        painted = painting.canvas()
        painting.both_refused(False, painted)
        painting.keys("ctrl+z", "ctrl+z", "ctrl+z")
        painting.still(painted, "undo took paint off")
        painting.quiet()

        # Strokes kept, then one refused, which drops them from the history.
        os.remove(filler)
        for down in (90, 120):
            painting.stroke(down)
        fill(cache)
        painting.stroke(150)
        painting.told(HISTORY_DROPPED)
        dropped = painting.canvas()
        painting.both_refused(False, dropped)

        # Strokes kept again; the commands refused keep them to undo.
        os.remove(filler)
        painting.stroke(180)
        kept = painting.canvas()
        fill(cache)
        painting.both_refused(True, kept)
        painting.keys("ctrl+z")
        p.wait_equal(CANVAS, dropped, 30)
        painting.quiet()

        # Saved and opened again from its file (a stroke not saved is
        # dropped on the way): the first command is refused before
        # anything changes.
        os.remove(filler)
        p.keys("ctrl+s")
        ss.choose_by_path(session, p.program, p.window, saved, save=True)
        ss.wait_for(lambda: ss.window_name(p.window) == "kept", 30, "the title to name the saved file")
        painting.stroke(210)
        session.pointer_away()
        unasked = session.settled_capture(p.origin, ss.PROMPT_REGION)
        p.keys("ctrl+o")
        session.save_prompt(p.program, p.window, p.origin, unasked)
        p.keys("n")
        ss.choose_by_path(session, p.program, p.window, saved)
        p.wait_equal(CANVAS, dropped, 60)
        fill(cache)
        painting.both_refused(False, dropped)
        painting.quiet()

        # With room Clear Layer is made, and undoes.
        os.remove(filler)
        painting.clear_layer()
        p.wait_equal(CANVAS, blank, 30)
        painting.keys("ctrl+z")
        p.wait_equal(CANVAS, dropped, 30)
        painting.quiet()
        ss.quit_without_saving(session, p.program, p.window)
    finally:
        session.stop_all()
        ss.run(["umount", cache])


def memory_part(session):
    picture = os.path.join(session.documents, "large.png")
    draw_picture(picture, (3000, 2000))
    p = ps.Painter(session, session.folder)
    env = ss.gtk_leaks_allowed(session)
    # A build with the address checker answers a refused allocation as the
    # system's allocator does, with nothing, instead of ending the program,
    # and gives freed memory back at once as the system's allocator does
    # with large blocks: held back to catch late uses, the tiles an undo
    # short of memory made and dropped again would leave the checker itself
    # no room.
    env["ASAN_OPTIONS"] = ":".join([o for o in env.get("ASAN_OPTIONS", "").split(":") if o]
                                   + ["allocator_may_return_null=1", "quarantine_size_mb=0"])
    session.env = env
    p.start()
    painting = Painting(session, p)
    blank = painting.canvas()
    p.keys("ctrl+i")
    ss.choose_by_path(session, p.program, p.window, picture)
    ss.wait_for(lambda: ss.window_name(p.window) == "large", 120, "the picture to open as a painting")
    # The picture in place of nearly every pixel of the paper.
    most = CANVAS[2] * CANVAS[3] * 9 // 10
    p.changed_from(CANVAS, blank, most, "the picture to show", seconds=60)
    pictured = painting.settled()

    painting.clear_layer()
    p.changed_from(CANVAS, pictured, most, "the layer to be cleared", seconds=60)
    cleared = painting.settled()
    painting.quiet()

    # Room for the alert and the drawing, not for the 60 MB of paint.
    limit = address_space(p.program.pid) + (24 << 20)
    capped = ss.run(["prlimit", "--pid", str(p.program.pid), "--as=%d:unlimited" % limit])
    ss.check(capped.returncode == 0, "prlimit failed: " + capped.stderr)
    p.keys("ctrl+z")
    painting.told(NO_MEMORY + "\n" + NOT_UNDONE)
    ss.check(p.program.poll() is None, "the program ended")
    painting.still(cleared, "an undo short of memory changed the canvas")

    lifted = ss.run(["prlimit", "--pid", str(p.program.pid), "--as=unlimited:unlimited"])
    ss.check(lifted.returncode == 0, "prlimit failed: " + lifted.stderr)
    p.keys("ctrl+z")
    p.wait_equal(CANVAS, pictured, 60)
    p.keys("ctrl+shift+z")
    p.wait_equal(CANVAS, cleared, 60)
    painting.quiet()
    ss.quit_without_saving(session, p.program, p.window)


def commands_part(session):
    picture = os.path.join(session.documents, "large.png")
    draw_picture(picture, (3000, 2000))
    p = ps.Painter(session, session.folder)
    env = ss.gtk_leaks_allowed(session)
    # As in the memory part; the dialogs' reserve is small, so the print
    # dialog finds too little room even with it given back.
    env["ASAN_OPTIONS"] = ":".join([o for o in env.get("ASAN_OPTIONS", "").split(":") if o]
                                   + ["allocator_may_return_null=1", "quarantine_size_mb=0"])
    env["VELMORA_DIALOG_RESERVE_MB"] = "24"
    session.env = env
    p.start()
    painting = Painting(session, p)
    blank = painting.canvas()
    p.keys("ctrl+i")
    ss.choose_by_path(session, p.program, p.window, picture)
    ss.wait_for(lambda: ss.window_name(p.window) == "large", 120, "the picture to open as a painting")
    most = CANVAS[2] * CANVAS[3] * 9 // 10
    p.changed_from(CANVAS, blank, most, "the picture to show", seconds=60)
    pictured = painting.settled()
    painting.clear_layer()
    p.changed_from(CANVAS, pictured, most, "the layer to be cleared", seconds=60)
    # The same picture as the tracing image, over the whole painting, then
    # hidden: applying it paints it into the layer all the same.
    p.keys("ctrl+t")
    ss.choose_by_path(session, p.program, p.window, picture)
    time.sleep(2.0)
    painting.settled()
    painting.tracing_menu(SHOW_TRACING)
    cleared = painting.settled()
    painting.quiet()

    # Room for the alerts and the drawing, not for the paint.
    limit = address_space(p.program.pid) + (24 << 20)
    capped = ss.run(["prlimit", "--pid", str(p.program.pid), "--as=%d:unlimited" % limit])
    ss.check(capped.returncode == 0, "prlimit failed: " + capped.stderr)
    painting.tracing_menu(APPLY_TRACING)
    painting.told(NO_MEMORY + "\n" + NOT_PAINTED_SHORT)
    ss.check(p.program.poll() is None, "the program ended")
    painting.still(cleared, "Apply Tracing Image to Layer short of memory changed the canvas")
    p.keys("ctrl+p")
    painting.told(NO_MEMORY + "\n" + NOT_PRINTED)
    ss.check(p.program.poll() is None, "the program ended")
    painting.still(cleared, "a print short of memory changed the canvas")

    lifted = ss.run(["prlimit", "--pid", str(p.program.pid), "--as=unlimited:unlimited"])
    ss.check(lifted.returncode == 0, "prlimit failed: " + lifted.stderr)
    painting.tracing_menu(APPLY_TRACING)
    p.changed_from(CANVAS, cleared, most, "the image to be painted into the layer", seconds=60)
    painting.settled()
    p.keys("ctrl+z")
    p.wait_equal(CANVAS, cleared, 60)
    painting.quiet()
    ss.quit_without_saving(session, p.program, p.window)


def new_painting(p, width, height):
    """Ctrl+N on an unchanged painting: the pane, the size typed, Create;
    done once the program holds the new painting's picture."""
    held = address_space(p.program.pid)
    p.keys("ctrl+n")
    time.sleep(2.0)
    ss.create_sized(width, height)
    picture = width * height * 4
    ss.wait_for(lambda: address_space(p.program.pid) > held + picture, 120, "the new painting to be made")


def largeprint_part(session):
    p = ps.Painter(session, session.folder)
    p.start()
    painting = Painting(session, p)
    new_painting(p, 8000, 6000)
    painting.settled()
    painting.stroke(40)
    painted = painting.settled()
    painting.quiet()

    limit = address_space(p.program.pid) + (100 << 20)
    capped = ss.run(["prlimit", "--pid", str(p.program.pid), "--as=%d:unlimited" % limit])
    ss.check(capped.returncode == 0, "prlimit failed: " + capped.stderr)
    p.keys("ctrl+p")
    painting.told(NO_MEMORY + "\n" + NOT_PRINTED)
    ss.check(p.program.poll() is None, "the program ended")
    painting.still(painted, "a print short of address space changed the canvas")
    lifted = ss.run(["prlimit", "--pid", str(p.program.pid), "--as=unlimited:unlimited"])
    ss.check(lifted.returncode == 0, "prlimit failed: " + lifted.stderr)

    group = memory_group(p.program.pid, 300 << 20, "print")
    if group is None:
        print("no memory control group could be made: the print is not tried in one")
    else:
        try:
            p.keys("ctrl+p")
            painting.told(NO_MEMORY + "\n" + NOT_PRINTED)
            ss.check(p.program.poll() is None, "the program was ended in the memory group")
            painting.still(painted, "a print short of memory changed the canvas")
        finally:
            leave_group(p.program.pid, group)
    painting.quiet()
    ss.quit_without_saving(session, p.program, p.window)


PARTS = {"wholelayer": wholelayer_part, "memory": memory_part, "commands": commands_part,
         "largeprint": largeprint_part}


def main():
    parser = ss.part_parser(PARTS)
    options = parser.parse_args()
    if ps.Image is None and os.path.realpath(ss.ORACLE_PYTHON) != os.path.realpath(sys.executable):
        return subprocess.call([ss.ORACLE_PYTHON, *sys.argv])
    if options.part == "wholelayer" and os.environ.get(ss.OWN_MOUNTS) != "1":
        # A mount namespace of its own, where the tmpfs may be mounted (as a
        # user without privileges, in a user namespace too).
        env = dict(os.environ)
        env[ss.OWN_MOUNTS] = "1"
        if not shutil.which("unshare"):
            print("FAILED: unshare (util-linux) is needed for a tmpfs of the test's own")
            return 1
        unshare = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-m"]
        return subprocess.call([*unshare, "--", sys.executable, *sys.argv], env=env)
    return ss.run_session(options, "velmora-undo-", options.part, PARTS[options.part])


if __name__ == "__main__":
    sys.exit(main())
