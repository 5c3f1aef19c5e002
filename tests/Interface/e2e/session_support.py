"""The support every real-window script stands on: the parts of
velmora_session.py (session_files_parts.py, session_window_parts.py), the
scripts beside it (painter, tool picker, menus, window manager, files,
canvas picker and pane layout sessions) and tests/Update/e2e/update_session.py.

It holds the helpers that drive and read the X display (xdotool,
visible_windows, capture, differing, wait_for, check and Failure); the
Session, a person's session with the program (temporary home and XDG
folders, the programs it started and their output, keys, strokes, settled
captures, the save prompt); the steps many parts share (start_and_wait,
quit_without_saving, choose_by_path through the file chooser,
gtk_leaks_allowed, shows_root, document_handler); and the running of a
script's part: run_session, on a D-Bus session of its own (on_own_bus),
with the options part_parser reads."""

import argparse
import os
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
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Document", "support",
                       "project_fixture.py")
# The interpreter the tests' oracles run with (it has Pillow).
ORACLE_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, timeout=30, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)


def xdotool(*args, timeout=30):
    return run(["xdotool", *args], timeout=timeout)


def create_sized(width, height):
    """In the new painting pane just shown, its width field holding the
    focus: the width typed, Tab to the height, typed, Return to leave the
    field and Return again for Create."""
    xdotool("type", "--delay", "50", str(width))
    xdotool("key", "--clearmodifiers", "Tab")
    xdotool("type", "--delay", "50", str(height))
    xdotool("key", "--clearmodifiers", "Return")
    time.sleep(0.3)
    xdotool("key", "--clearmodifiers", "Return")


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


def is_popup(window):
    """A menu, tooltip or other window that bypasses the window manager:
    never a dialog. GTK names a menu's window after the program, and one
    closing may still be up when a dialog is looked for."""
    info = run(["xwininfo", "-id", window]).stdout
    # A window gone meanwhile is no dialog either.
    return "Override Redirect State: no" not in info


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
        others = [w for w in visible_windows(pid=program.pid) if w != main and not is_popup(w)]
        check(not others, "the save prompt came with another window: %s" % [window_name(w) for w in others])

    def other_window(self, program, main, seconds=60):
        # GTK builds its first file chooser of a run slowly: on two busy
        # cores under the sanitizers that has taken more than 15 s.
        def found():
            windows = [w for w in visible_windows(pid=program.pid) if w != main and not is_popup(w)]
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


def gtk_leaks_allowed(session):
    """The session's environment, with what GTK itself allocates left out
    of the leak report: the location bar's completion drops strings of its
    own (from gtk_entry_completion_complete and the folder it loads), and
    the icons it shows fill GIO's type cache, below frames of GTK that carry
    no exported name; GLib's first quark block, made as it loads, is let go
    once the table grows. Allocations of the program itself are still reported.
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
    # GLib's quark table is made as the library loads; once a session's
    # dialogs and alerts have named more quarks than its first block holds,
    # a larger one replaces it and the first is let go on purpose (readers
    # may still hold it). Only a shared library's load runs under _dl_init:
    # the program's own code is linked into it statically.
    lines.append("leak:_dl_init\n")
    path = os.path.join(session.folder, "lsan-gtk.supp")
    with open(path, "w") as supp:
        supp.write("\n".join(lines))
    env["LSAN_OPTIONS"] = ":".join(kept + ["suppressions=" + path])
    return env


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
    paste_and_return(path, hold, () if save else ("slash",), lambda: session.focus(chooser))
    session.wait_gone(chooser, 30)


def paste_and_return(text, hold=0.0, keys_first=(), refocus=None):
    """Pastes `text` over the focused field's and presses Return once the
    field has it. The clipboard's owner, xclip, serves two requests for the
    text and ends: the first is ours, showing that it owns the clipboard
    before Ctrl+V; the second is the field's, so Return cannot overtake a
    paste a loaded machine makes late (a Return first would save under the
    dialog's own name, in its own folder). `keys_first` come before each
    Ctrl+A Ctrl+V (an open dialog's "/", which opens its location bar): a
    busy machine may build that field after the paste was sent, so the keys
    go again until the field asks for the text. With `hold`, Return is held
    down that many seconds. `refocus`, if given, gives the field's window the
    focus again before each try: a window the program raises meanwhile may
    have taken it."""
    clipboard = subprocess.Popen(["xclip", "-quiet", "-loops", "2", "-selection", "clipboard"],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        clipboard.stdin.write(text.encode())
        clipboard.stdin.close()
        wait_for(lambda: run(["xclip", "-o", "-selection", "clipboard"]).stdout == text, 30,
                 "xclip to own the clipboard")
        deadline = time.monotonic() + 30
        while True:
            if refocus:
                refocus()
            xdotool("key", "--clearmodifiers", *keys_first, "ctrl+a", "ctrl+v")
            try:
                clipboard.wait(timeout=5)
                break
            except subprocess.TimeoutExpired:
                if time.monotonic() > deadline:
                    focused = xdotool("getwindowfocus", "getwindowname").stdout.strip()
                    raise Failure("the field did not ask for the pasted text (the focus is on %r)" % focused)
        if hold:
            xdotool("keydown", "--clearmodifiers", "Return", "sleep", str(hold), "keyup", "Return")
        else:
            xdotool("key", "--clearmodifiers", "Return")
    finally:
        if clipboard.poll() is None:
            clipboard.terminate()
            clipboard.wait()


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
