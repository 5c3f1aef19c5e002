"""The parts of velmora_session.py about files: saving through the file
chooser and the save prompt (files), bundle copies with damaged resource
files (damaged), no session bus (alone), launch files that are not there
or whose names are not UTF-8 (launch), signals and the private temporary
folders (signals), a full disk under a save at quit and under the undo
store (fullsave, fullundo), undo after the undo store filled (undokept),
the Open dialog (open), an image opened, the
view flip, the about pane and an export by their shortcuts (shortcuts),
and the choosers' start folders (folders).

Each part takes the Session that session_support.run_session made for it;
velmora_session.py's PARTS names them."""

import hashlib
import os
import shutil
import signal
import struct
import sys
import time

from session_support import (SPLASH_CLASS, REGION, PROMPT_REGION, Failure, check, run, xdotool, wait_for,
                             visible_windows, window_name, window_origin, capture, differing,
                             quit_without_saving, start_and_wait, gtk_leaks_allowed, choose_by_path,
                             ORACLE_PYTHON, shows_root)
from session_paper_parts import paper_opens


def files_part(session):
    program, window = start_and_wait(session)
    origin = window_origin(window)
    session.pointer_away()
    session.stroke(origin)
    painted = session.settled_capture(origin, REGION)

    # 4: saved through the file chooser; the title follows the file.
    # Only a name is typed: the dialog starts in the documents folder, and a
    # whole path typed there sets GTK's completion going, which leaks.
    target = os.path.join(session.documents, "kept" + session.options.extension)
    session.keys(window, "ctrl+s")
    chooser = session.other_window(program, window)
    session.focus(chooser)
    time.sleep(0.5)
    xdotool("key", "--clearmodifiers", "ctrl+a")
    xdotool("type", "--delay", "20", os.path.basename(target))
    xdotool("key", "--clearmodifiers", "Return")
    wait_for(lambda: os.path.exists(target), 30, "the saved file")
    wait_for(lambda: window_name(window) == "kept", 10, "the title to name the file")
    saved = open(target, "rb").read()

    # 5: painting again, then Ctrl+Q: the save prompt, answered N, ends the
    # program with 0 and the file keeps what was saved.
    session.stroke((origin[0], origin[1] + 60))
    session.pointer_away()
    unasked = session.settled_capture(origin, PROMPT_REGION)
    session.keys(window, "ctrl+q")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "n")
    check(session.ended(program) == 0, "quitting without saving did not end with 0")
    check(open(target, "rb").read() == saved, "the file changed without a save")

    # 6: reopened from the command line it shows what was saved. Painted
    # again, Ctrl+Q answered Escape keeps it running and the file as it
    # was; answered Y, the painting is saved into its file and the program
    # ends with 0.
    session.options.title = "kept"
    program, window = start_and_wait(session, target)
    origin = window_origin(window)
    session.pointer_away()
    session.wait_for_capture(origin, REGION, painted, fuzz="1%")
    session.stroke((origin[0], origin[1] + 60))
    unasked = session.settled_capture(origin, PROMPT_REGION)
    session.keys(window, "ctrl+q")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "Escape")
    session.wait_for_capture(origin, PROMPT_REGION, unasked)
    time.sleep(0.5)
    check(program.poll() is None, "cancelling the prompt ended the program")
    session.keys(window, "ctrl+q")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "y")
    check(session.ended(program) == 0, "saving at the prompt did not end with 0")
    resaved = open(target, "rb").read()
    check(resaved != saved, "the prompt's Yes did not save the painting")
    session.no_sanitizer_report(program)

    # A second launch hands its file to the running program and ends with 0.
    program, window = start_and_wait(session, target)
    other = os.path.join(session.documents, "other" + session.options.extension)
    shutil.copyfile(target, other)
    second = session.start(session.options.exe, other)
    check(session.ended(second) == 0, "the second launch did not end with 0")
    wait_for(lambda: window_name(window) == "other", 20, "the first window to show the handed file")
    session.keys(window, "ctrl+q")
    check(session.ended(program) == 0, "quitting an unchanged painting did not end with 0")
    session.no_sanitizer_report(program)

    # A file handed over while the splash is still up waits for the program
    # to be ready, then opens.
    program = session.start(session.options.exe)
    wait_for(lambda: visible_windows(klass=SPLASH_CLASS), 20, "the splash")
    second = session.start(session.options.exe, other)
    check(session.ended(second) == 0, "the launch during the splash did not end with 0")
    check("velmora-startup usable" not in session.output(program), "the splash went before the hand-over")
    session.options.title = "other"
    window = session.main_window(program)
    session.usable(program)
    session.keys(window, "ctrl+q")
    check(session.ended(program) == 0, "quitting an unchanged painting did not end with 0")
    session.no_sanitizer_report(program)


def damaged_part(session):
    exe = os.path.realpath(session.options.exe)
    bundle = os.path.dirname(os.path.dirname(os.path.dirname(exe)))
    cases = [
        ("no system.vrf", "system.vrf", None),
        ("halved system.vrf", "system.vrf", "half"),
        ("random system.vrf", "system.vrf", "random"),
        ("no system.vsf", "system.vsf", None),
    ]
    for label, name, damage in cases:
        copy = os.path.join(session.folder, label.replace(" ", "_"), "Velmora 2.app")
        shutil.copytree(bundle, copy, copy_function=os.link)
        resource = os.path.join(copy, "Contents", "Resources", name)
        data = open(resource, "rb").read()
        os.unlink(resource)
        if damage == "half":
            open(resource, "wb").write(data[: len(data) // 2])
        elif damage == "random":
            open(resource, "wb").write(os.urandom(4096))
        program = session.start(os.path.join(copy, "Contents", "MacOS", "velmora"))

        def alert():
            windows = visible_windows(pid=program.pid)
            return windows[0] if windows else None
        try:
            window = wait_for(alert, 30, "an alert for " + label)
        except Failure:
            raise Failure("%s: no alert; output:\n%s" % (label, session.output(program)))
        check(window_name(window) == "Error.", "%s: the alert is titled %r" % (label, window_name(window)))
        session.keys(window, "Return")
        status = session.ended(program)
        check(status == 1, "%s: ended with %s" % (label, status))
        session.no_sanitizer_report(program)
        check(not visible_windows(pid=program.pid), label + ": a window is left")


def alone_part(session):
    """Without a session bus the program runs on its own and says so; a
    close request on an unchanged painting ends it with 0 and no question."""
    session.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    program, window = start_and_wait(session)
    check("no D-Bus session bus" in session.output(program), "nothing said about running alone:\n"
          + session.output(program))
    run([session.options.closer, window])
    check(session.ended(program) == 0, "closing an unchanged painting did not end with 0")
    session.no_sanitizer_report(program)


# ---- the faults a new user met ----

def launch_part(session):
    """A launch file that is not there: one alert naming it, then the new
    painting. Paintings whose names are not UTF-8 open from the command line
    and through a second launch."""
    program = session.start(session.options.exe, "/no/such/file" + session.options.extension)
    alert = session.alert_window(program)
    alerts = session.alerts(program)
    check(len(alerts) == 1 and "\u201cfile" + session.options.extension + "\u201d" in alerts[0]
          and alerts[0].startswith("The file could not be found."), "not the alert about the missing file: %r" % alerts)
    session.keys(alert, "Return")
    window = session.main_window(program)
    session.usable(program)
    check(len(session.alerts(program)) == 1, "more than one alert: %r" % session.alerts(program))
    session.keys(window, "ctrl+q")
    check(session.ended(program) == 0, "quitting the new painting did not end with 0")
    session.no_sanitizer_report(program)

    # Names with the bytes 0xE9 and 0x80, which are no UTF-8: a painting
    # made by the independent fixture script, under two such names.
    fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Document", "support",
                           "project_fixture.py")
    documents = os.fsencode(session.documents)
    first = os.path.join(documents, b"caf\xe9\x80" + os.fsencode(session.options.extension))
    second = os.path.join(documents, b"\x80\xe9t\xe9" + os.fsencode(session.options.extension))
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    made = run([python, fixture, "dravemox", os.fsdecode(first)])
    check(made.returncode == 0, "the fixture script failed: " + made.stderr)
    shutil.copyfile(first, second)
    session.options.title = "caf\ufffd\ufffd"
    program, window = start_and_wait(session, os.fsdecode(first))
    check(not session.alerts(program), "opening a name that is not UTF-8 failed: %r" % session.alerts(program))
    handing = session.start(session.options.exe, os.fsdecode(second))
    check(session.ended(handing) == 0, "the second launch did not end with 0")
    wait_for(lambda: window_name(window) == "\ufffd\ufffdt\ufffd", 20, "the handed-over painting's title")
    check(not session.alerts(program), "opening the handed-over name failed: %r" % session.alerts(program))
    session.keys(window, "ctrl+q")
    check(session.ended(program) == 0, "quitting did not end with 0")
    session.no_sanitizer_report(program)


def signals_part(session):
    """The session's quit signals end the program as its close button does,
    and its private temporary folder goes with it; a killed program's folder
    goes at the next start, never a running one's."""
    for name in ("SIGTERM", "SIGINT", "SIGHUP"):
        program, window = start_and_wait(session)
        check(len(session.private_folders()) == 1, "no private folder while running")
        program.send_signal(getattr(signal, name))
        check(session.ended(program) == 0, "%s on an unchanged painting did not end with 0" % name)
        check(not session.private_folders(), "%s left %r" % (name, session.private_folders()))
        session.no_sanitizer_report(program)

    # Changed: the save prompt comes first; N ends with 0.
    program, window = start_and_wait(session)
    origin = window_origin(window)
    session.pointer_away()
    session.stroke(origin)
    session.pointer_away()
    unasked = session.settled_capture(origin, PROMPT_REGION)
    program.send_signal(signal.SIGTERM)
    session.save_prompt(program, window, origin, unasked)
    check(program.poll() is None, "SIGTERM ended a changed painting without asking")
    session.keys(window, "n")
    check(session.ended(program) == 0, "N after SIGTERM did not end with 0")
    check(not session.private_folders(), "the folder is left: %r" % session.private_folders())
    session.no_sanitizer_report(program)

    # Two instances on their own; the first killed outright leaves its
    # folder, which the next start removes, the second's staying.
    alone = session.alone_env()
    killed, _ = start_and_wait(session, env=alone)
    killed_folders = session.private_folders()
    live, live_window = start_and_wait(session, env=alone)
    live_folders = session.private_folders() - killed_folders
    check(len(killed_folders) == 1 and len(live_folders) == 1, "one folder each expected")
    killed.send_signal(signal.SIGKILL)
    killed.wait()
    check(session.private_folders() == killed_folders | live_folders, "SIGKILL cannot clean up")
    third, third_window = start_and_wait(session, env=alone)
    after = session.private_folders()
    check(not (after & killed_folders), "the dead instance's folder is still there")
    check(live_folders <= after, "the running instance's folder went")
    check(len(after) == 2, "folders now: %r" % after)
    for program in (live, third):
        program.send_signal(signal.SIGTERM)
        check(session.ended(program) == 0, "SIGTERM did not end with 0")
        session.no_sanitizer_report(program)
    check(not session.private_folders(), "folders left: %r" % session.private_folders())


def fill(folder):
    """Fills the file system of `folder` to the last byte."""
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    try:
        for size in (65536, 4096, 1):
            try:
                while os.write(fd, b"\0" * size) == size:
                    pass
            except OSError:
                pass
    finally:
        os.close(fd)


def fullsave_part(session):
    """Quit, then the save prompt's Y onto a full disk: the save's failure is shown,
    naming the file and the full disk, the program keeps running and the file
    keeps its old contents."""
    # Room for the first save: a layer keeps its paper's grain picture, a
    # few hundred kilobytes of it; the disk is filled to the last byte after.
    result = run(["mount", "-t", "tmpfs", "-o", "size=16m,mode=0700", "tmpfs", session.documents])
    check(result.returncode == 0, "cannot mount a tmpfs: " + result.stderr)
    try:
        program, window = start_and_wait(session)
        origin = window_origin(window)
        session.pointer_away()
        session.stroke(origin)
        target = os.path.join(session.documents, "kept" + session.options.extension)
        session.keys(window, "ctrl+s")
        chooser = session.other_window(program, window)
        session.focus(chooser)
        time.sleep(0.5)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "20", os.path.basename(target))
        xdotool("key", "--clearmodifiers", "Return")
        wait_for(lambda: window_name(window) == "kept", 30, "the painting to be saved")
        saved = open(target, "rb").read()
        session.stroke((origin[0], origin[1] + 60))
        session.pointer_away()
        unasked = session.settled_capture(origin, PROMPT_REGION)
        fill(session.documents)
        before = sorted(os.listdir(session.documents))

        session.keys(window, "ctrl+q")
        session.save_prompt(program, window, origin, unasked)
        session.keys(window, "y")
        alert = session.alert_window(program)
        said = session.alerts(program)
        full = "\u201ckept" + session.options.extension + "\u201d: " + os.strerror(28)
        check(len(said) == 1 and full in said[0], "the alert does not name the file and the full disk: %r" % said)
        time.sleep(0.5)
        check(program.poll() is None, "the program ended after a failed save")
        check(open(target, "rb").read() == saved, "the old file changed")
        check(sorted(os.listdir(session.documents)) == before,
              "files beside the painting: %r" % sorted(os.listdir(session.documents)))
        session.keys(alert, "Return")
        session.wait_gone(alert)
        check(program.poll() is None, "the program ended after the alert")
        check(window_name(window) == "kept", "the title changed")

        session.keys(window, "ctrl+q")
        session.save_prompt(program, window, origin, unasked)
        session.keys(window, "n")
        check(session.ended(program) == 0, "N did not end with 0")
        session.no_sanitizer_report(program)
    finally:
        session.stop_all()
        run(["umount", session.documents])


def fullundo_part(session):
    """A full disk under the undo store: the first stroke whose record it
    refuses brings one alert, the strokes after it none, and each is
    painted all the same; once a stroke was kept again (there was room), the
    next refusal brings one alert again. Clear Layer refused by the full
    disk keeps the strokes before it to undo and says so each time; a
    picture opened as a painting on the full disk lands in it."""
    picture = os.path.join(session.documents, "halves.png")
    drawn = run([ORACLE_PYTHON, "-c",
                 "import sys\nfrom PIL import Image\n"
                 "im = Image.new('RGB', (1024, 768), (230, 220, 200))\n"
                 "im.paste((30, 40, 170), (0, 0, 512, 768))\n"
                 "im.save(sys.argv[1])\n", picture])
    check(drawn.returncode == 0, "the picture could not be drawn: " + drawn.stderr)
    cache = session.env["XDG_CACHE_HOME"]
    result = run(["mount", "-t", "tmpfs", "-o", "size=2m,mode=0700", "tmpfs", cache])
    check(result.returncode == 0, "cannot mount a tmpfs: " + result.stderr)
    try:
        program, window = start_and_wait(session, env=gtk_leaks_allowed(session))
        origin = window_origin(window)
        session.pointer_away()

        def told():
            return [text for text in session.alerts(program) if "could not be kept for undo" in text]

        def painted(offset):
            region = (320, 290 + offset, 300, 100)
            before = session.settled_capture(origin, region)
            session.stroke((origin[0], origin[1] + offset))
            after = session.settled_capture(origin, region)
            check(differing(before, after) > 200, "the stroke %d px down was not painted" % offset)

        def dismiss():
            """Takes away the window of the last alert, found by its title."""
            title = session.alerts(program)[-1].split("\n")[0]
            alert = wait_for(lambda: [w for w in visible_windows(pid=program.pid) if window_name(w) == title],
                             30, "the alert titled " + title)[0]
            session.keys(alert, "Return")
            session.wait_gone(alert)

        fill(cache)
        session.stroke(origin)
        wait_for(told, 30, "the alert about the undo store")
        dismiss()
        for offset in (30, 60, 90):
            painted(offset)
        time.sleep(1)
        check(len(session.alerts(program)) == 1, "more than one alert: %r" % session.alerts(program))

        os.remove(os.path.join(cache, "filler"))
        painted(120)
        time.sleep(1)
        check(len(session.alerts(program)) == 1, "a kept stroke brought an alert: %r" % session.alerts(program))
        fill(cache)
        session.stroke((origin[0], origin[1] + 150))
        wait_for(lambda: len(told()) == 2, 30, "the alert about the undo store filled again")
        dismiss()
        painted(20)
        time.sleep(1)
        check(len(session.alerts(program)) == 2, "alerts: %r" % session.alerts(program))

        # Room again: two strokes kept. The disk full once more, Clear
        # Layer (View > Layer > Clear Layer) is refused twice, each time in
        # its own sentence with the reason, the canvas as it was; the two
        # strokes still undo.
        os.remove(os.path.join(cache, "filler"))
        session.pointer_away()
        unstroked = session.settled_capture(origin, CLEAR_UNDO_REGION)
        painted(45)
        painted(75)
        stroked = session.settled_capture(origin, CLEAR_UNDO_REGION)
        fill(cache)
        not_cleared = ("The layer was not cleared: it could not be kept for undo (%s); what was done before it "
                       "can still be undone." % os.strerror(28))
        for time_ in (1, 2):
            for key in ("F10", "Right", "Right", "Right", "Up", "Right", "Down", "Return"):
                session.keys(window, key)
                time.sleep(0.3)
            wait_for(lambda: len(session.alerts(program)) == 2 + time_, 30, "the alert about Clear Layer")
            check(session.alerts(program)[-1].strip() == not_cleared, "Clear Layer refused says %r, not %r"
                  % (session.alerts(program)[-1], not_cleared))
            dismiss()
            session.pointer_away()
            check(differing(session.settled_capture(origin, CLEAR_UNDO_REGION), stroked) == 0,
                  "a refused Clear Layer changed the canvas")
        session.keys(window, "ctrl+z")
        time.sleep(0.3)
        session.keys(window, "ctrl+z")
        session.pointer_away()
        wait_for(lambda: differing(capture(session.shot(), origin, CLEAR_UNDO_REGION), unstroked) == 0, 30,
                 "the two strokes before the refused Clear Layer to undo")
        check(len(session.alerts(program)) == 4, "alerts: %r" % session.alerts(program)[4:])

        # Ctrl+I on the full disk: the picture lands in the new painting,
        # with at most one alert, which gives the reason.
        # The painting's own save prompt first: not saved.
        unasked = session.settled_capture(origin, PROMPT_REGION)
        session.keys(window, "ctrl+i")
        session.save_prompt(program, window, origin, unasked)
        session.keys(window, "n")
        choose_by_path(session, program, window, picture)
        wait_for(lambda: window_name(window) == "halves", 30, "the title to name the picture")
        time.sleep(1.0)
        later = session.alerts(program)[4:]
        check(len(later) <= 1, "Ctrl+I brought alerts: %r" % later)
        if later:
            check("(%s)" % os.strerror(28) in later[0], "the alert gives no reason: %r" % later[0])
            check(not later[0].startswith("Error"), "a generic alert: %r" % later[0])
            # The alert stands over the picture's painting, not over the one
            # given up (white paper there): the canvas below the tool picker
            # and beside the alert shows the picture's blue half.
            red, green, blue = mean_colour(capture(session.shot(), origin, BESIDE_ALERT_REGION))
            check(blue > red + 60 and blue > green + 60,
                  "the alert came over the painting given up: (%d, %d, %d) beside it" % (red, green, blue))
            dismiss()
        session.pointer_away()
        shown = session.settled_capture(origin, REGION)
        left, right = (capture_pixel(shown, x) for x in (2, REGION[2] - 3))
        check(left != right, "the picture did not land in the painting: %s and %s" % (left, right))

        quit_without_saving(session, program, window)
    finally:
        session.stop_all()
        run(["umount", cache])


# Covers the strokes the fullundo part paints 45 and 75 px down.
CLEAR_UNDO_REGION = (320, 320, 300, 150)
# The canvas left of the middle, below the tool picker, clear of an alert.
BESIDE_ALERT_REGION = (60, 600, 120, 80)


def mean_colour(path):
    """The mean red, green and blue of a capture, 0 to 255."""
    result = run(["convert", path, "-resize", "1x1!", "-format",
                  "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"])
    check(result.returncode == 0, "convert failed: " + result.stderr)
    return tuple(int(v) for v in result.stdout.split())


def capture_pixel(path, x):
    """The colour of the pixel `x` across the middle row of a capture of
    REGION."""
    result = run(["convert", path, "-format", "%%[pixel:p{%d,%d}]" % (x, REGION[3] // 2), "info:"])
    return result.stdout.strip()


# The undokept part's strokes: across the free canvas between the panes, each
# the next 22 px lower, and the canvas they cover (window coordinates).
UNDO_STROKE = [(170 + 35 * i, 260 + 2 * i) for i in range(21)]
UNDO_STEP = 22
UNDO_REGION = (160, 230, 720, 360)


def undokept_part(session):
    """Undo after the undo store filled (a 3 MiB tmpfs as the cache folder):
    overlapping strokes 22 px apart until the alert that a change could not
    be kept for undo, which gives the system's reason; OK; five more
    overlapping strokes (an alert that comes again is answered the same
    way); then Ctrl+Z again and again: the canvas comes back to what it was
    right after the last stroke whose record was refused, pixel for pixel,
    and no further, and Ctrl+Shift+Z again and again brings back the last
    stroke's canvas."""
    cache = session.env["XDG_CACHE_HOME"]
    result = run(["mount", "-t", "tmpfs", "-o", "size=3m,mode=0700", "tmpfs", cache])
    check(result.returncode == 0, "cannot mount a tmpfs: " + result.stderr)
    try:
        program, window = start_and_wait(session)
        origin = window_origin(window)
        session.pointer_away()
        offsets = iter(range(0, 13 * UNDO_STEP, UNDO_STEP))

        def told():
            return [text for text in session.alerts(program) if "could not be kept for undo" in text]

        def stroke():
            """A stroke below the last; the capture once the window has
            drawn it, and whether it brought an alert."""
            before = len(told())
            down = next(offsets)
            points = [(origin[0] + x, origin[1] + y + down) for x, y in UNDO_STROKE]
            xdotool("mousemove", str(points[0][0]), str(points[0][1]))
            time.sleep(0.1)
            xdotool("mousedown", "1")
            for x, y in points[1:]:
                xdotool("mousemove", str(x), str(y))
                time.sleep(0.02)
            xdotool("mouseup", "1")
            time.sleep(0.3)
            session.pointer_away()
            shot = session.settled_capture(origin, UNDO_REGION)
            time.sleep(0.5)
            if len(told()) == before:
                return shot, False
            title = told()[-1].split("\n")[0]
            alert = wait_for(lambda: [w for w in visible_windows(pid=program.pid) if window_name(w) == title],
                             30, "the alert titled " + title)[0]
            session.keys(alert, "Return")
            session.wait_gone(alert)
            # The brush's outline stays where the stroke ended until the
            # pointer comes back into the window and leaves it again.
            xdotool("mousemove", str(origin[0] + 500), str(origin[1] + 150))
            time.sleep(0.3)
            session.pointer_away()
            return session.settled_capture(origin, UNDO_REGION), True

        refused = False
        strokes = 0
        while not refused:
            check(strokes < 8, "no alert after %d strokes" % strokes)
            unkept, refused = stroke()
            strokes += 1
        first = unkept
        said = told()[0]
        check(said.startswith("The change could not be kept for undo (%s)" % os.strerror(28)),
              "the alert does not open with what happened and the full disk: %r" % said)
        check("no longer be undone" in said, "the alert does not say what it means for undo: %r" % said)
        last = unkept
        for _ in range(5):
            last, again = stroke()
            if again:
                unkept = last
        check(differing(first, last) > 200, "the five later strokes changed too few pixels")

        def comes_to(reference, what):
            """Waits for the canvas to show `reference`, then, once the keys
            still queued have been taken, checks that it still does."""
            def same():
                return differing(capture(session.shot(), origin, UNDO_REGION), reference) == 0
            try:
                wait_for(same, 60, what)
            except Failure:
                shot = capture(session.shot(), origin, UNDO_REGION)
                raise Failure("%s: %d pixels differ" % (what, differing(shot, reference)))
            time.sleep(2)
            shot = session.settled_capture(origin, UNDO_REGION)
            check(differing(shot, reference) == 0, what + ", then went on: %d pixels differ"
                  % differing(shot, reference))

        for _ in range(strokes + 8):
            session.keys(window, "ctrl+z")
            time.sleep(0.2)
        session.pointer_away()
        comes_to(unkept, "undo to come back to the stroke that could not be kept and stop there")
        for _ in range(strokes + 8):
            session.keys(window, "ctrl+shift+z")
            time.sleep(0.2)
        session.pointer_away()
        comes_to(last, "redo to bring back the last stroke")
        check(len(session.alerts(program)) == len(told()), "other alerts: %r" % session.alerts(program))
        quit_without_saving(session, program, window)
    finally:
        session.stop_all()
        run(["umount", cache])


FIXTURE_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Document", "support",
                              "project_fixture.py")


def digest(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def address_space(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    raise Failure("no VmSize for the program")


def next_alert(session, program, count):
    """The program's alert number `count` (from 1), once it is up: its text
    and its window."""
    said = wait_for(lambda: len(session.alerts(program)) >= count and session.alerts(program), 60,
                    "alert %d" % count)
    check(len(said) == count, "more alerts than one: %r" % said)
    title = said[-1].split("\n")[0]
    shown = wait_for(lambda: [w for w in visible_windows(pid=program.pid) if window_name(w) == title], 30,
                     "the alert titled " + title)
    return said[-1].rstrip(), shown[0]


def failed_opens(session, program, window):
    """Opens that fail in the real window, the program held to 1.5 GB of
    address space more than it has (prlimit on the running program: the
    address checker's shadow memory rules out a limit from the start):
    thirty painted layers of 4000 x 3000 (the fixture script's 2.7 MB file,
    3.7 GB of paint) are refused before the painting in hand is given up,
    the alert saying there is not enough memory; a copy of a smaller such
    file cut short in a layer is refused as damaged before the painting in
    hand is given up; a painting whose second layer's paint is of another
    size fails part-way, after the painting in hand was given up, and a new
    untitled painting (no file, no changes) stands in place of the
    half-read one, the alert saying so and calling the painting damaged.
    No file changes; the stand-in is saved through the chooser under a new
    name."""
    big = os.path.join(session.documents, "layers30" + session.options.extension)
    whole = os.path.join(session.folder, "layers30-small" + session.options.extension)
    cut = os.path.join(session.documents, "cut" + session.options.extension)
    wrong = os.path.join(session.documents, "wrong" + session.options.extension)
    for path, size in ((big, ("4000", "3000")), (whole, ("1000", "800"))):
        made = run([ORACLE_PYTHON, FIXTURE_SCRIPT, "repeated-layers", path, "30", *size], timeout=120)
        check(made.returncode == 0, "the fixture could not be made: " + made.stderr)
    made = run([ORACLE_PYTHON, FIXTURE_SCRIPT, "wrong-channel-size", wrong, "1000", "800"], timeout=120)
    check(made.returncode == 0, "the fixture could not be made: " + made.stderr)
    with open(whole, "rb") as data:
        everything = data.read()
    with open(cut, "wb") as data:
        data.write(everything[:len(everything) * 3 // 5])
    kept = {path: digest(path) for path in (big, cut, wrong)}

    limit = address_space(program.pid) + (3 << 29)
    capped = run(["prlimit", "--pid", str(program.pid), "--as=%d:unlimited" % limit])
    check(capped.returncode == 0, "prlimit failed: " + capped.stderr)

    session.keys(window, "ctrl+o")
    choose_by_path(session, program, window, big)
    text, alert = next_alert(session, program, 1)
    check(text.startswith("There is not enough memory to do this.") and "\u201clayers30" in text
          and "The painting could not be opened." in text and "stands in its place" not in text,
          "not the alert about the memory, the painting kept: %r" % text)
    session.keys(alert, "Return")
    session.wait_gone(alert)
    check(program.poll() is None, "the refused open ended the program: " + session.output(program))
    check(window_name(window) == "other", "the painting in hand did not stay: %r" % window_name(window))

    session.keys(window, "ctrl+o")
    choose_by_path(session, program, window, cut)
    text, alert = next_alert(session, program, 2)
    check("\u201ccut" in text and "The painting is damaged" in text and "stands in its place" not in text,
          "not the alert about a damaged painting, the painting in hand kept: %r" % text)
    session.keys(alert, "Return")
    session.wait_gone(alert)
    check(window_name(window) == "other", "the painting in hand did not stay: %r" % window_name(window))

    session.keys(window, "ctrl+o")
    choose_by_path(session, program, window, wrong)
    text, alert = next_alert(session, program, 3)
    check("\u201cwrong" in text and "The painting is damaged" in text
          and text.endswith("A new untitled painting stands in its place."),
          "not the alert about a damaged painting and the stand-in: %r" % text)
    session.keys(alert, "Return")
    session.wait_gone(alert)
    wait_for(lambda: window_name(window) == session.options.title, 30, "the window to show a new painting")
    check({path: digest(path) for path in kept} == kept, "a file that failed to open changed")

    # Ctrl+S asks where: the stand-in has no file to write over.
    after = os.path.join(session.documents, "after" + session.options.extension)
    session.keys(window, "ctrl+s")
    chooser = session.other_window(program, window, 60)
    session.focus(chooser)
    time.sleep(0.5)
    xdotool("key", "--clearmodifiers", "ctrl+a")
    xdotool("type", "--delay", "20", os.path.basename(after))
    xdotool("key", "--clearmodifiers", "Return")
    wait_for(lambda: os.path.exists(after), 30, "the stand-in saved")
    wait_for(lambda: window_name(window) == "after", 10, "the title to name the saved stand-in")
    check({path: digest(path) for path in kept} == kept, "saving the stand-in wrote over a file")
    check(len(session.alerts(program)) == 3, "other alerts: %r" % session.alerts(program))
    tracing_opens(session, program, window)
    paper_opens(session, program, window, after, 5)


TRACING_TAG = 0xFF003011


def field_payload(path, tag):
    """The payload of a painting file's first field with that tag: past its
    two header lines and version word, fields of a u32 tag, an i64 length
    and the payload."""
    with open(path, "rb") as data:
        whole = data.read()
    at = whole.index(b"\n", whole.index(b"\n") + 2) + 2 + 4
    while at + 12 <= len(whole):
        found, length = struct.unpack_from("<Iq", whole, at)
        if length <= 0 or length > len(whole) - at - 12:
            break
        if found == tag:
            return whole[at + 12:at + 12 + length]
        at += 12 + length
    return None


def tracing_opens(session, program, window):
    """Paintings with a tracing image opened in the real window, the program
    held to 300 MB of address space more than it has: a 4000 x 3000 painting
    whose 11500 x 11500 tracing image (529 MB decoded) would not fit is
    refused before the painting in hand is given up, the alert saying there
    is not enough memory; a painting whose tracing image is cut short opens
    under its own name without it, one alert saying why and that it is kept,
    and painted and saved with Ctrl+S, the file holds the tracing field as
    it was, byte for byte."""
    huge = os.path.join(session.documents, "traced-huge" + session.options.extension)
    cut = os.path.join(session.documents, "traced-cut" + session.options.extension)
    for path, sizes in ((huge, ("4000", "3000", "11500", "11500")), (cut, ("1200", "900", "800", "600", "cut"))):
        made = run([ORACLE_PYTHON, FIXTURE_SCRIPT, "tracing", path, *sizes], timeout=120)
        check(made.returncode == 0, "the fixture could not be made: " + made.stderr)
    huge_digest = digest(huge)
    field = field_payload(cut, TRACING_TAG)
    check(field is not None and len(field) > 100, "the fixture has no tracing field")
    title = window_name(window)
    limit = address_space(program.pid) + (300 << 20)
    capped = run(["prlimit", "--pid", str(program.pid), "--as=%d:unlimited" % limit])
    check(capped.returncode == 0, "prlimit failed: " + capped.stderr)

    session.keys(window, "ctrl+o")
    choose_by_path(session, program, window, huge)
    text, alert = next_alert(session, program, 4)
    check(text.startswith("There is not enough memory to do this.") and "\u201ctraced-huge" in text
          and "The painting could not be opened." in text and "stands in its place" not in text,
          "not the alert about the memory, the painting kept: %r" % text)
    session.keys(alert, "Return")
    session.wait_gone(alert)
    check(program.poll() is None, "the refused open ended the program: " + session.output(program))
    check(window_name(window) == title, "the painting in hand did not stay: %r" % window_name(window))
    check(digest(huge) == huge_digest, "the refused file changed")

    session.keys(window, "ctrl+o")
    choose_by_path(session, program, window, cut)
    text, alert = next_alert(session, program, 5)
    check(text.startswith("The painting opened without its tracing image.") and "\u201ctraced-cut" in text
          and "Its tracing image is damaged." in text and "writes it back unchanged" in text,
          "not the alert about the tracing image: %r" % text)
    session.keys(alert, "Return")
    session.wait_gone(alert)
    wait_for(lambda: window_name(window) == "traced-cut", 30, "the window to show the painting")
    before = open(cut, "rb").read()
    origin = window_origin(window)
    session.stroke(origin)
    session.keys(window, "ctrl+s")
    wait_for(lambda: open(cut, "rb").read() != before, 30, "the painting saved")
    check(field_payload(cut, TRACING_TAG) == field, "the save did not write the tracing field back as it was")
    check(len(session.alerts(program)) == 5, "other alerts: %r" % session.alerts(program))
    check(program.poll() is None, "the program ended: " + session.output(program))


def open_part(session):
    # The Open dialog, cancelled, then opened again and a file chosen in its
    # location bar (opened by a typed "/", the path then pasted whole, GTK's
    # completion at work), all under fatal-criticals: a GTK critical message
    # ends the program.
    program, window = start_and_wait(session, env=gtk_leaks_allowed(session))
    origin = window_origin(window)
    session.pointer_away()
    session.stroke(origin)
    painted = session.settled_capture(origin, REGION)
    target = os.path.join(session.documents, "kept" + session.options.extension)
    session.keys(window, "ctrl+s")
    chooser = session.other_window(program, window)
    session.focus(chooser)
    time.sleep(0.5)
    xdotool("key", "--clearmodifiers", "ctrl+a")
    xdotool("type", "--delay", "20", os.path.basename(target))
    xdotool("key", "--clearmodifiers", "Return")
    wait_for(lambda: os.path.exists(target), 30, "the saved file")
    wait_for(lambda: window_name(window) == "kept", 10, "the title to name the file")
    other = os.path.join(session.documents, "other" + session.options.extension)
    shutil.copyfile(target, other)
    # The window then shows a second stroke, saved; the Open dialog brings
    # back the copy with the first one only.
    saved = open(target, "rb").read()
    session.stroke((origin[0], origin[1] + 60))
    session.keys(window, "ctrl+s")
    wait_for(lambda: open(target, "rb").read() != saved, 30, "the second save")
    twice = session.settled_capture(origin, REGION)
    check(differing(twice, painted) > 200, "the second stroke changed too few pixels")

    session.keys(window, "ctrl+o")
    chooser = session.other_window(program, window)
    time.sleep(0.5)
    session.keys(chooser, "Escape")
    session.wait_gone(chooser)
    time.sleep(0.5)
    check(program.poll() is None, "cancelling the Open dialog ended the program: " + session.output(program))
    check(window_name(window) != "other", "a cancelled Open dialog opened a file")

    session.keys(window, "ctrl+o")
    choose_by_path(session, program, window, other)
    wait_for(lambda: window_name(window) == "other", 30, "the window to show the chosen file")
    session.pointer_away()
    session.wait_for_capture(origin, REGION, painted, fuzz="1%")
    failed_opens(session, program, window)
    session.keys(window, "ctrl+q")
    check(session.ended(program) == 0, "quitting an unchanged painting did not end with 0: "
          + session.output(program))
    session.no_sanitizer_report(program)


def capped_below(session, program, below):
    """Caps the program's address space `below` bytes under what it holds
    (a soft cap, which can be lifted again): no new mapping can be made."""
    limit = address_space(program.pid) - below
    capped = run(["prlimit", "--pid", str(program.pid), "--as=%d:unlimited" % limit])
    check(capped.returncode == 0, "prlimit failed: " + capped.stderr)


def uncapped(session, program):
    lifted = run(["prlimit", "--pid", str(program.pid), "--as=unlimited:unlimited"])
    check(lifted.returncode == 0, "prlimit failed: " + lifted.stderr)


def save_as_typed(session, program, window, name):
    """Save As through the chooser, the name typed; waits for the file and
    the title that names it."""
    target = os.path.join(session.documents, name + session.options.extension)
    session.keys(window, "ctrl+shift+s")
    chooser = session.other_window(program, window, 60)
    session.focus(chooser)
    time.sleep(0.5)
    xdotool("key", "--clearmodifiers", "ctrl+a")
    xdotool("type", "--delay", "20", os.path.basename(target))
    xdotool("key", "--clearmodifiers", "Return")
    wait_for(lambda: os.path.exists(target), 60, "the painting saved as " + name)
    wait_for(lambda: window_name(window) == name, 30, "the title to name " + name)


def lowroom_part(session):
    """Save As when the address space is used up: three layers of 4000 x
    3000 and a stroke, the program's address space then capped 200 MB under
    what it holds (it paints on from the memory it has). The file chooser
    still comes up and saves the painting. Given too little room for a
    chooser (its reserve held to 24 MB, the cap 4 MB under), the program
    says so instead, and keeps running with its painting; once the cap is
    lifted the painting is saved through the chooser. Under the address
    checker, memory freed is used again at once and allocations keep no
    stack, as the C library's allocator does, so the program can live on
    what it holds at all; its leak check is left out."""
    painting = os.path.join(session.documents, "three" + session.options.extension)
    made = run([ORACLE_PYTHON, FIXTURE_SCRIPT, "repeated-layers", painting, "3", "4000", "3000"], timeout=120)
    check(made.returncode == 0, "the fixture could not be made: " + made.stderr)
    env = dict(session.env)
    env["ASAN_OPTIONS"] = ":".join([o for o in env.get("ASAN_OPTIONS", "").split(":") if o]
                                   + ["quarantine_size_mb=0", "malloc_context_size=0", "detect_leaks=0"])

    for reserve, below in ((None, 200 << 20), ("24", 4 << 20)):
        session.options.title = "three"
        if reserve:
            env["VELMORA_DIALOG_RESERVE_MB"] = reserve
        program, window = start_and_wait(session, painting, env=env)
        origin = window_origin(window)
        session.pointer_away()
        session.stroke(origin)
        time.sleep(1.0)
        capped_below(session, program, below)
        if not reserve:
            save_as_typed(session, program, window, "kept-low")
            check(not session.alerts(program), "alerts: %r" % session.alerts(program))
        else:
            session.keys(window, "ctrl+shift+s")
            text, alert = next_alert(session, program, 1)
            check(text == "There is not enough memory to do this.\nThe file chooser could not be shown, so the "
                  "painting was not saved. It keeps its changes.", "not the alert about the chooser: %r" % text)
            session.keys(alert, "Return")
            session.wait_gone(alert)
            time.sleep(1.0)
            check(program.poll() is None, "the program ended: " + session.output(program))
            check(window_name(window) == "three", "the painting in hand went: %r" % window_name(window))
            uncapped(session, program)
            save_as_typed(session, program, window, "after-low")
        check(program.poll() is None, "the program ended: " + session.output(program))
        uncapped(session, program)
        session.keys(window, "ctrl+q")
        check(session.ended(program, 60) == 0, "quitting the saved painting did not end with 0: "
              + session.output(program))
        session.no_sanitizer_report(program)


def shortcuts_part(session):
    """Ctrl+I opens a picture Pillow drew as a painting of its name; holding
    h shows it mirrored until the key comes up; Ctrl+1 brings the about
    pane, Escape takes it away; Ctrl+E exports the painting as images that
    Pillow reads at the painting's size, of the type their names say."""
    picture = os.path.join(session.documents, "stripes.png")
    drawn = run([ORACLE_PYTHON, "-c",
                 "import sys\nfrom PIL import Image\n"
                 "im = Image.new('RGB', (1024, 768), (230, 220, 200))\n"
                 "im.paste((180, 30, 30), (0, 0, 512, 768))\n"
                 "im.save(sys.argv[1])\n", picture])
    check(drawn.returncode == 0, "the picture could not be drawn: " + drawn.stderr)
    program, window = start_and_wait(session, env=gtk_leaks_allowed(session))
    origin = window_origin(window)
    session.pointer_away()
    blank = session.settled_capture(origin, REGION)

    session.keys(window, "ctrl+i")
    choose_by_path(session, program, window, picture)
    wait_for(lambda: window_name(window) == "stripes", 30, "the title to name the picture")
    session.pointer_away()
    opened = session.settled_capture(origin, REGION)
    check(differing(opened, blank) > 10000, "the picture does not show")

    # Held for two seconds: a capture in the middle shows the mirror image.
    session.focus(window)
    xdotool("keydown", "h")
    time.sleep(1.0)
    held = capture(session.shot(), origin, REGION)
    time.sleep(1.0)
    xdotool("keyup", "h")
    # The region straddles the window's middle, where the stripes meet: the
    # mirror image moves the red edge to its other side.
    check(differing(held, opened) > 10000, "holding h did not change the view")
    time.sleep(0.5)
    session.wait_for_capture(origin, REGION, opened)

    session.keys(window, "ctrl+1")
    wait_for(lambda: differing(capture(session.shot(), origin, REGION), opened) > 10000, 15, "the about pane")
    session.keys(window, "Escape")
    session.wait_for_capture(origin, REGION, opened)

    # The type menu starts at BMP, the first of the image types. A name
    # whose extension names another image type is written as that type
    # under that name; a name with no extension or an unknown one gets the
    # chosen type's. Pillow reads each file's format and size.
    exports = [("exported.bmp", "exported.bmp", "BMP"), ("f768.png", "f768.png", "PNG"),
               ("f769", "f769.bmp", "BMP"), ("f770.xyz", "f770.bmp", "BMP")]
    for typed, written, kind in exports:
        exported = os.path.join(session.documents, written)
        session.keys(window, "ctrl+e")
        choose_by_path(session, program, window, os.path.join(session.documents, typed), save=True)
        wait_for(lambda: os.path.exists(exported), 30, "the export typed as " + typed)
        read = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                    "print(im.format, *im.size)", exported])
        check(read.stdout.split() == [kind, "1024", "768"], "%s: the export is not a %s of the painting's size: %s"
              % (typed, kind, read.stdout + read.stderr))
    check(sorted(name for name in os.listdir(session.documents) if name.startswith(("exported", "f7")))
          == sorted(written for _, written, _ in exports), "other files were written: %r"
          % os.listdir(session.documents))

    quit_without_saving(session, program, window)


def landed(name, folder, elsewhere, what):
    """Waits for the file `name` in `folder`; failing, says in which of the
    other folders it went."""
    try:
        wait_for(lambda: os.path.exists(os.path.join(folder, name)), 30, what)
    except Failure:
        went = [other for other in elsewhere if os.path.exists(os.path.join(other, name))]
        raise Failure("%s: %s went to %s, not to %s" % (what, name, went or "no folder looked at", folder))


def folders_part(session):
    """The choosers that have no folder of their own, started from another
    working folder: the export dialog starts in the documents folder, then
    where the last export went; the tracing image's dialog starts in the
    documents folder. Only names are typed, so each file goes where its
    dialog started; the window then shows the tracing image as the root
    draws it."""
    tracing = os.path.join(session.documents, "tracing.png")
    drawn = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\n"
                 "Image.new('RGB', (800, 600), (20, 20, 160)).save(sys.argv[1])\n", tracing])
    check(drawn.returncode == 0, "the tracing picture could not be drawn: " + drawn.stderr)
    working = os.path.join(session.folder, "working")
    exports = os.path.join(session.folder, "exports")
    os.makedirs(working)
    os.makedirs(exports)
    places = os.path.join(session.folder, "places")
    env = gtk_leaks_allowed(session)
    env["VELMORA_WIDGET_PLACES"] = places
    started_in = os.getcwd()
    os.chdir(working)
    try:
        program, window = start_and_wait(session, env=env)
    finally:
        os.chdir(started_in)
    folders = [session.documents, working, exports, session.env["HOME"]]

    session.keys(window, "ctrl+e")
    choose_by_path(session, program, window, "first.bmp", save=True)
    landed("first.bmp", session.documents, folders, "the first export")
    session.keys(window, "ctrl+e")
    choose_by_path(session, program, window, os.path.join(exports, "second.bmp"), save=True)
    landed("second.bmp", exports, folders, "the export to another folder")
    session.keys(window, "ctrl+e")
    choose_by_path(session, program, window, "third.bmp", save=True)
    landed("third.bmp", exports, folders, "the export after it")

    origin = window_origin(window)
    session.pointer_away()
    before = session.settled_capture(origin, REGION)
    session.keys(window, "ctrl+t")
    choose_by_path(session, program, window, "tracing.png")
    session.pointer_away()
    wait_for(lambda: differing(capture(session.shot(), origin, REGION), before) > 5000, 60,
             "the tracing image from the documents folder to show")
    bar = int(run(["xwininfo", "-id", window]).stdout.split("Height:")[1].split()[0]) - 768
    shows_root(session, places, (origin[0], origin[1] + bar))

    quit_without_saving(session, program, window)
