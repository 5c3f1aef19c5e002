"""A person's session with the real program, driven from outside: the built
executable under its own D-Bus session on the current X display, with a
temporary home and XDG folders, the pointer and keys moved by xdotool, the
screen read back with ImageMagick, close requests sent by send_close_request.

Usage: velmora_session.py --exe <velmora> --closer <send_close_request>
                          --title <name of a new painting> --part <part>
Parts: paint (start, stroke, undo and redo, the save prompt on quitting and
on a close request, closing without saving), files (saving through the file
chooser, the save prompt's No, Cancel and Yes on a saved painting, reopening,
a second launch handing over a file, also while the splash is up), damaged
(bundle copies without or with damaged resource files), alone (no session
bus), launch (a launch file that is not there, names that are not UTF-8),
signals (SIGTERM, SIGINT, SIGHUP and SIGKILL, the private temporary
folders), fullsave (a save at quit onto a full 16 MiB tmpfs), open (the Open
dialog cancelled, then a file chosen in it by a path typed whole), progress
(the progress bar while a large painting opens), shortcuts (an image opened
as a painting, the held view flip, the about pane, an export), keys (a new
painting typed in, a tracing image, Tab for the docked panes, F1 for the
guide), help (F1 on a desktop with no application for HTML files, with and
without a web browser; the update pane with no update server), largeimage
(a large image opened as a painting, with its progress), colour (a colour
picked on the disc, kept in a swatch and picked from it again, the brush
cleaned, the next stroke in that colour), folders (the export and tracing
dialogs' start folders, names typed alone).
Exits 0 when every check of the part holds; prints what failed otherwise.
Re-runs itself inside dbus-run-session when no session bus of its own was
made for it, and the fullsave part first in a mount namespace of its own
(unshare), where it may mount its tmpfs. Every program runs with
G_DEBUG=fatal-criticals: a GTK critical message ends it."""

import argparse
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

OWN_BUS = "VELMORA_SESSION_OWN_BUS"
OWN_MOUNTS = "VELMORA_SESSION_OWN_MOUNTS"
SPLASH_CLASS = "velmora-splash"
SPLASH_HOLD_MS = 2500
# The canvas region the stroke crosses and a region 100 px clear of it, in
# window coordinates (the window's content is 1024 x 768).
REGION = (300, 250, 320, 200)
CLEAR_REGION = (300, 550, 320, 100)
# The save prompt, 360 x 120 in the middle of the window.
PROMPT_REGION = (332, 324, 360, 120)
STROKE = [(330 + 14 * i, 300 + 4 * i) for i in range(21)]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, timeout=30, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)


def xdotool(*args, timeout=30):
    return run(["xdotool", *args], timeout=timeout)


def wait_for(test, seconds, what):
    end = time.monotonic() + seconds
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.1)


def visible_windows(pid=None, name=None, klass=None):
    args = ["search", "--onlyvisible"]
    if pid is not None:
        args += ["--pid", str(pid)]
    if klass is not None:
        args += ["--class", klass]
    else:
        args += ["--name", name if name is not None else "."]
    out = xdotool(*args).stdout.split()
    return [w for w in out if w]


def window_name(window):
    return xdotool("getwindowname", window).stdout.rstrip("\n")


def window_origin(window):
    info = run(["xwininfo", "-id", window]).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    return x, y


def capture(path, origin, region):
    x, y, w, h = region
    result = run(["import", "-silent", "-window", "root", "-crop",
                  "%dx%d+%d+%d" % (w, h, origin[0] + x, origin[1] + y), "+repage", path])
    check(result.returncode == 0, "import failed: " + result.stderr)
    return path


def differing(a, b, fuzz=None):
    args = ["compare", "-metric", "AE"]
    if fuzz:
        args += ["-fuzz", fuzz]
    result = run(args + [a, b, "null:"])
    text = result.stderr.strip().split()[0] if result.stderr.strip() else "-1"
    return int(float(text))


class Session:
    def __init__(self, options, folder):
        self.options = options
        self.folder = folder
        self.env = dict(os.environ)
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            path = os.path.join(folder, name.lower())
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[name] = path
        # The documents folder the save dialog starts in.
        self.documents = os.path.join(self.env["HOME"], "documents")
        os.makedirs(self.documents, exist_ok=True)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as dirs:
            dirs.write('XDG_DOCUMENTS_DIR="$HOME/documents"\n')
        self.env["GSETTINGS_BACKEND"] = "memory"
        self.env["NO_AT_BRIDGE"] = "1"
        self.env["VELMORA_STARTUP_TRACE"] = "1"
        self.env["SDL_AUDIODRIVER"] = "disk"
        self.env["SDL_DISKAUDIOFILE"] = os.path.join(folder, "audio.raw")
        self.env["G_DEBUG"] = "fatal-criticals"
        self.programs = []
        self.shots = 0

    def shot(self):
        self.shots += 1
        return os.path.join(self.folder, "shot%d.png" % self.shots)

    def start(self, exe, *files, env=None):
        log = open(os.path.join(self.folder, "velmora%d.log" % len(self.programs)), "w+")
        program = subprocess.Popen([exe, *files], env=env or self.env, stdout=log, stderr=subprocess.STDOUT)
        program.log = log
        self.programs.append(program)
        return program

    def output(self, program):
        program.log.flush()
        with open(program.log.name) as log:
            return log.read()

    def main_window(self, program):
        title = self.options.title

        def found():
            for window in visible_windows(pid=program.pid):
                if window_name(window) == title:
                    return window
            check(program.poll() is None, "the program ended at start: " + self.output(program))
            return None
        return wait_for(found, 60, "the window titled " + title)

    def usable(self, program):
        wait_for(lambda: "velmora-startup usable" in self.output(program), 60, "the start-up to end")

    def stop_all(self):
        for program in self.programs:
            if program.poll() is None:
                program.send_signal(signal.SIGKILL)
                program.wait()

    def no_sanitizer_report(self, program):
        text = self.output(program)
        check("ERROR: AddressSanitizer" not in text and "runtime error:" not in text
              and "ERROR: LeakSanitizer" not in text, "sanitizer report:\n" + text)
        check("-CRITICAL" not in text and "-WARNING" not in text, "GTK or GLib complained:\n" + text)

    def alone_env(self):
        """The environment of a launch that finds no session bus: it runs
        as an instance of its own."""
        env = dict(self.env)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        return env

    def private_folders(self):
        home = os.path.join(self.env["XDG_CACHE_HOME"], "velmora")
        if not os.path.isdir(home):
            return set()
        return {name for name in os.listdir(home) if name.startswith("tmp-")}

    def alert_window(self, program):
        """The window of the program's first alert, found by its title (the
        alert's main text, as the program's log gives it)."""
        alerts = wait_for(lambda: self.alerts(program), 60, "an alert")
        title = alerts[0].split("\n")[0]
        return wait_for(lambda: [w for w in visible_windows(pid=program.pid) if window_name(w) == title],
                        30, "the alert titled " + title)[0]

    def alerts(self, program):
        """The texts of the program's alerts in its log, each up to the next
        line of a program ("name: ...") or of the start-up trace; a line of
        the alert's own that begins with a quoted file name and a colon
        stays with it."""
        return re.findall(r"^\S+: alert: (.*(?:\n(?![\w.-]+: |velmora-startup ).*)*)", self.output(program), re.M)

    def focus(self, window):
        xdotool("windowfocus", "--sync", window)

    def keys(self, window, *keys):
        self.focus(window)
        xdotool("key", "--clearmodifiers", *keys)

    def pointer_away(self):
        xdotool("mousemove", "3", "3")
        time.sleep(0.2)

    def stroke(self, origin):
        first = STROKE[0]
        xdotool("mousemove", str(origin[0] + first[0]), str(origin[1] + first[1]))
        time.sleep(0.1)
        xdotool("mousedown", "1")
        for x, y in STROKE[1:]:
            xdotool("mousemove", str(origin[0] + x), str(origin[1] + y))
            time.sleep(0.02)
        xdotool("mouseup", "1")
        time.sleep(0.3)
        self.pointer_away()

    def settled_capture(self, origin, region):
        """A capture taken once two in a row agree: the window has drawn."""
        last = capture(self.shot(), origin, region)
        for _ in range(50):
            time.sleep(0.1)
            now = capture(self.shot(), origin, region)
            if differing(last, now) == 0:
                return now
            last = now
        raise Failure("the window kept changing")

    def wait_for_capture(self, origin, region, reference, fuzz=None):
        def same():
            shot = capture(self.shot(), origin, region)
            return shot if differing(shot, reference, fuzz) == 0 else None
        return wait_for(same, 10, "the capture to equal " + reference)

    def save_prompt(self, program, main, origin, before, region=PROMPT_REGION):
        """Waits for the save prompt to come up over `before` (a capture of
        `region`) and settle, and checks that it is the program's own pane:
        no window of the program but the main one is up."""
        def shown():
            shot = capture(self.shot(), origin, region)
            return shot if differing(shot, before) > 1000 else None
        wait_for(shown, 15, "the save prompt")
        self.settled_capture(origin, region)
        others = [w for w in visible_windows(pid=program.pid) if w != main]
        check(not others, "the save prompt came with another window: %s" % [window_name(w) for w in others])

    def other_window(self, program, main, seconds=15):
        def found():
            windows = [w for w in visible_windows(pid=program.pid) if w != main]
            return windows[0] if windows else None
        return wait_for(found, seconds, "a dialog of the program")

    def wait_gone(self, window, seconds=15):
        wait_for(lambda: window not in visible_windows(), seconds, "window %s to go" % window)

    def ended(self, program, seconds=20):
        try:
            return program.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")


def quit_without_saving(session, program, window):
    """Ctrl+Q, N to the save prompt if it comes: the program ends with 0
    and no sanitizer or GTK report."""
    session.keys(window, "ctrl+q")
    time.sleep(1.0)
    if program.poll() is None:
        session.keys(window, "n")
    check(session.ended(program) == 0, "quitting did not end with 0: " + session.output(program))
    session.no_sanitizer_report(program)


def trace_times(text):
    times = {}
    for match in re.finditer(r"velmora-startup (\S+) mono_ms=([\d.]+)", text):
        times.setdefault(match.group(1), float(match.group(2)))
    return times


# ---- parts ----

def start_and_wait(session, *files, env=None):
    program = session.start(session.options.exe, *files, env=env)
    window = session.main_window(program)
    session.usable(program)
    wait_for(lambda: not visible_windows(klass=SPLASH_CLASS), 20, "the splash to go")
    return program, window


def stacked_above(upper, lower):
    """True when the top-level window `upper` is stacked above `lower`
    (xwininfo lists the root's children from the top down)."""
    listing = run(["xwininfo", "-root", "-children"]).stdout
    order = [int(found, 16) for found in re.findall(r"^\s+(0x[0-9a-f]+)", listing, re.M)]
    a, b = int(upper), int(lower)
    return a in order and b in order and order.index(a) < order.index(b)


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
    # couple of megabytes of it; the disk is filled to the last byte after.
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
    next refusal brings one alert again."""
    cache = session.env["XDG_CACHE_HOME"]
    result = run(["mount", "-t", "tmpfs", "-o", "size=2m,mode=0700", "tmpfs", cache])
    check(result.returncode == 0, "cannot mount a tmpfs: " + result.stderr)
    try:
        program, window = start_and_wait(session)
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
            alert = session.alert_window(program)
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

        quit_without_saving(session, program, window)
    finally:
        session.stop_all()
        run(["umount", cache])


def gtk_leaks_allowed(session):
    """The session's environment, with what GTK itself allocates left out
    of the leak report: the location bar's completion drops strings of its
    own (from gtk_entry_completion_complete and the folder it loads), and
    the icons it shows fill GIO's type cache, below frames of GTK that carry
    no exported name. Allocations of the program itself are still reported.
    GLib keeps no frame pointers: only the slow unwinder sees GTK's frames
    under its allocations."""
    env = dict(session.env)
    env["ASAN_OPTIONS"] = ":".join([o for o in env.get("ASAN_OPTIONS", "").split(":") if o]
                                   + ["fast_unwind_on_malloc=0"])
    options = [o for o in env.get("LSAN_OPTIONS", "").split(":") if o]
    kept = [o for o in options if not o.startswith("suppressions=")]
    lines = []
    for o in options:
        if o.startswith("suppressions="):
            with open(o[len("suppressions="):]) as given:
                lines.append(given.read())
    lines.append("leak:libgtk-3.so\n")
    path = os.path.join(session.folder, "lsan-gtk.supp")
    with open(path, "w") as supp:
        supp.write("\n".join(lines))
    env["LSAN_OPTIONS"] = ":".join(kept + ["suppressions=" + path])
    return env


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
    session.keys(window, "ctrl+q")
    check(session.ended(program) == 0, "quitting an unchanged painting did not end with 0: "
          + session.output(program))
    session.no_sanitizer_report(program)



def choose_by_path(session, program, window, path, save=False, hold=0.0):
    """The file chooser that the last key opened, given a whole path: in an
    open dialog a "/" opens its location bar, a save dialog's name field
    takes it as it is; the path is pasted whole, Return chooses. A loaded
    machine may take long to build GTK's chooser the first time. Being
    pasted, no key of the path typed while GTK's completion looks through a
    folder can go astray on a busy machine."""
    chooser = session.other_window(program, window, 60)
    session.focus(chooser)
    time.sleep(0.5)
    if not save:
        xdotool("key", "--clearmodifiers", "slash")
        time.sleep(0.5)
    paste_and_return(path, hold)
    session.wait_gone(chooser, 30)


def paste_and_return(text, hold=0.0):
    """Pastes `text` over the focused field's and presses Return once the
    field has it. The clipboard's owner, xclip, serves two requests for the
    text and ends: the first is ours, showing that it owns the clipboard
    before Ctrl+V; the second is the field's, so Return cannot overtake a
    paste a loaded machine makes late (a Return first would save under the
    dialog's own name, in its own folder). With `hold`, Return is held down
    that many seconds."""
    clipboard = subprocess.Popen(["xclip", "-quiet", "-loops", "2", "-selection", "clipboard"],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        clipboard.stdin.write(text.encode())
        clipboard.stdin.close()
        wait_for(lambda: run(["xclip", "-o", "-selection", "clipboard"]).stdout == text, 30,
                 "xclip to own the clipboard")
        xdotool("key", "--clearmodifiers", "ctrl+a", "ctrl+v")
        try:
            clipboard.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("the field did not ask for the pasted text")
        if hold:
            xdotool("keydown", "--clearmodifiers", "Return", "sleep", str(hold), "keyup", "Return")
        else:
            xdotool("key", "--clearmodifiers", "Return")
    finally:
        if clipboard.poll() is None:
            clipboard.terminate()
            clipboard.wait()


def shortcuts_part(session):
    """Ctrl+I opens a picture Pillow drew as a painting of its name; holding
    h shows it mirrored until the key comes up; Ctrl+1 brings the about
    pane, Escape takes it away; Ctrl+E exports the painting as an image that
    Pillow reads at the painting's size."""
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

    # The type menu starts at BMP, the first of the image types.
    exported = os.path.join(session.documents, "exported.bmp")
    session.keys(window, "ctrl+e")
    choose_by_path(session, program, window, exported, save=True)
    wait_for(lambda: os.path.exists(exported), 30, "the exported file")
    size = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\nprint(*Image.open(sys.argv[1]).size)",
                exported])
    check(size.stdout.split() == ["1024", "768"], "the export is not the painting's size: " + size.stdout
          + size.stderr)

    quit_without_saving(session, program, window)


# The progress pane, centred in the window: the region that holds it at
# any width the open's title gives it.
PROGRESS_REGION = (352, 334, 320, 100)
LARGE_PAINTING = (3000, 2000)
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Document", "support",
                       "project_fixture.py")
# The interpreter the tests' oracles run with (it has Pillow).
ORACLE_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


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


# Compares a capture of the window's content with the root's picture: how
# many pixels differ, and how many of those lie outside the given top-left
# part (the content's size before it changed); -1 -1 when the sizes differ.
COMPARE_PICTURE = """
import sys
import numpy
from PIL import Image
shot = numpy.asarray(Image.open(sys.argv[1]).convert("RGB"))
picture = numpy.asarray(Image.open(sys.argv[2]).convert("RGB"))
width, height = int(sys.argv[3]), int(sys.argv[4])
if shot.shape != picture.shape:
    print(-1, -1)
else:
    wrong = (shot != picture).any(axis=2)
    print(int(wrong.sum()), int(wrong.sum() - wrong[:height, :width].sum()))
"""


def root_picture(places_path, path):
    """The root's offscreen image as the program last drew it, the picture
    its window must show, asked of a program started with
    VELMORA_WIDGET_PLACES=places_path (Interface/CWidgetPlaceTrace.h) and
    copied to path."""
    made = places_path + ".ppm"
    ask = made + ".ask"
    open(ask, "w").close()
    wait_for(lambda: not os.path.exists(ask), 30, "the program to write its root's picture")
    shutil.copyfile(made, path)
    return path


def picture_size(path):
    with open(path, "rb") as picture:
        words = picture.read(64).split()
    return int(words[1]), int(words[2])


def shows_root(session, places_path, content_origin, seconds=60, old_size=(0, 0)):
    """Waits until a capture of the window's content equals the root's
    picture taken just before it. On a timeout the failure says how many
    pixels differed, and how many of them outside the old size's part."""
    last = []

    def same():
        picture = root_picture(places_path, session.shot().replace(".png", ".ppm"))
        shot = capture(session.shot(), content_origin, (0, 0) + picture_size(picture))
        out = run([ORACLE_PYTHON, "-c", COMPARE_PICTURE, shot, picture, str(old_size[0]), str(old_size[1])])
        check(out.returncode == 0, "the capture could not be compared: " + out.stderr)
        last[:] = [int(v) for v in out.stdout.split()] + [shot, picture]
        return last[0] == 0
    try:
        wait_for(same, seconds, "the window to show the root's picture")
    except Failure:
        raise Failure("the window does not show the root's picture: %d pixels differ, %d of them beyond "
                      "%d x %d (%s against %s)" % tuple(last[:2] + list(old_size) + last[2:]))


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


def document_handler(session):
    """A desktop entry of the session's own, the default for web pages and
    HTML files in its private mimeapps.list: it notes each argument it is
    given in a file, and opens nothing."""
    record = os.path.join(session.folder, "handled.txt")
    handler = os.path.join(session.folder, "record-handled")
    with open(handler, "w") as script:
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\n' \"$a\" >> '%s'; done\n" % record)
    os.chmod(handler, 0o755)
    applications = os.path.join(session.env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "velmora-test-handler.desktop"), "w") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=Test handler\nNoDisplay=true\n"
                    "Exec=%s %%f\nMimeType=text/html;x-scheme-handler/https;\n" % handler)
    with open(os.path.join(session.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as defaults:
        defaults.write("[Default Applications]\ntext/html=velmora-test-handler.desktop\n"
                       "x-scheme-handler/https=velmora-test-handler.desktop\n")
    return record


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
    xdotool("type", "--delay", "50", "640")
    xdotool("key", "--clearmodifiers", "Tab")
    xdotool("type", "--delay", "50", "480")
    xdotool("key", "--clearmodifiers", "Return")
    time.sleep(0.3)
    xdotool("key", "--clearmodifiers", "Return")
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


PARTS = {"paint": paint_part, "files": files_part, "damaged": damaged_part, "alone": alone_part,
         "launch": launch_part, "signals": signals_part, "fullsave": fullsave_part, "fullundo": fullundo_part,
         "open": open_part, "progress": progress_part,
         "shortcuts": shortcuts_part, "keys": keys_part, "largeimage": largeimage_part,
         "colour": colour_part, "folders": folders_part, "help": help_part}


def on_own_bus(marker=OWN_BUS):
    """None when this process runs on a D-Bus session made for it (marker
    set); else runs the script again inside dbus-run-session and answers its
    exit status."""
    if os.environ.get(marker) == "1":
        return None
    env = dict(os.environ)
    env[marker] = "1"
    return subprocess.call(["dbus-run-session", "--", sys.executable, *sys.argv], env=env)


def part_parser(parts):
    """The options of a script of parts: the program, the title of a new
    painting and the part to run; the script adds its own."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--part", required=True, choices=sorted(parts))
    return parser


def print_outputs(session):
    """What every program the session started wrote, after a failure."""
    for program in session.programs:
        print("---- output of pid", program.pid)
        print(session.output(program))


def run_session(options, prefix, name, body, fatal_criticals=False):
    """Runs body(session) under a D-Bus session of its own, in a scratch
    folder made with prefix, and answers the script's exit status: on a
    failure the output of every program it started is printed."""
    again = on_own_bus()
    if again is not None:
        return again
    folder = tempfile.mkdtemp(prefix=prefix)
    session = Session(options, folder)
    if fatal_criticals:
        session.env["G_DEBUG"] = "fatal-criticals"
    try:
        body(session)
    except Failure as failure:
        print("FAILED:", failure)
        print_outputs(session)
        return 1
    finally:
        session.stop_all()
    shutil.rmtree(folder, ignore_errors=True)
    print("passed:", name)
    return 0


def main():
    parser = part_parser(PARTS)
    parser.add_argument("--closer", required=True)
    parser.add_argument("--extension", default=".vlmr")
    options = parser.parse_args()
    if options.part == "fullsave" and os.environ.get(OWN_MOUNTS) != "1":
        # A mount namespace of its own, where the tmpfs may be mounted (as a
        # user without privileges, in a user namespace too).
        env = dict(os.environ)
        env[OWN_MOUNTS] = "1"
        unshare = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-m"]
        if not shutil.which("unshare"):
            print("FAILED: unshare (util-linux) is needed for a tmpfs of the test's own")
            return 1
        return subprocess.call([*unshare, "--", sys.executable, *sys.argv], env=env)
    return run_session(options, "velmora-session-", options.part, PARTS[options.part])

if __name__ == "__main__":
    sys.exit(main())
