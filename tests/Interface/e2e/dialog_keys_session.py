"""Keys after a dialog of the program, in the real window under a stacking
window manager (openbox, on an Xvfb of its own, as window_manager_session.py
sets it up), on the sessions of session_support.py, with another program's
window (xmessage) beside it. Every program runs with G_DEBUG=fatal-criticals.

Usage: dialog_keys_session.py --exe <velmora> --title <name of a new painting>

Checks, in order:
  the painting saved through the file chooser as a painter does it
    (Ctrl+Shift+S, a name typed, Return, which closes the chooser at its
    press), then Ctrl+N: the new painting pane comes with its width field
    in the focus, a Return leaves the field, the pane stays; the next Return
    makes the new painting, titled as new paintings are;
  the same with Ctrl+N and both Returns sent as soon as the chooser has
    gone;
  Return held in the chooser through the save, five repeats a second
    reaching the window once the chooser has gone: the panes stay up (a
    Return in the window shows or hides them all); the Return let go in
    xmessage's window, where the program does not see the release, then at
    once Ctrl+N and two Returns: the new painting (the first Return is a new
    press, not the held one's repeat);
  the chooser's Return, then Tab as soon as the window has the focus back,
    while the painting is still being saved: the chooser is off the screen
    before the saved file is there, and the Tab reaches the window (the
    panes tuck away); a second Tab brings them back. From that Return to
    the saved file the program runs on a twentieth of a core (a CPU control
    group of its own), so that its save lasts long enough to watch in every
    build: unhindered, the optimised build saves a small painting in a few
    hundredths of a second, before the first look;
  of the three choosers closed with a single Return, at least one is off
    the screen within 0.4 s of it (GTK's own way keeps it up half a second);
  Ctrl+Q and N end the program with status 0 and no sanitizer or GTK
    report."""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_support as ss  # noqa: E402
import window_manager_session as wm  # noqa: E402

OWN_BUS = "VELMORA_DIALOG_KEYS_OWN_BUS"
# The new painting pane's root, and the tool picker's (docked, shown unless
# every pane is hidden).
NEW_PAINTING_PANE = 2000
TOOL_PICKER = wm.TOOL_PICKER


def shown(places, root):
    return root in wm.shown_roots(places)


def open_chooser(session, window, name, elsewhere):
    """Ctrl+Shift+S, the name typed into the chooser's name field. The
    chooser is the one window shown besides the program's and `elsewhere`
    (xdotool's search by process also answers windows that carry a name)."""
    session.keys(window, "ctrl+shift+s")

    def chooser_up():
        others = [w for w in ss.visible_windows() if w not in (window, elsewhere)]
        return others[0] if others else None
    chooser = ss.wait_for(chooser_up, 60, "the chooser")
    session.focus(chooser)
    time.sleep(0.5)
    ss.xdotool("key", "--clearmodifiers", "ctrl+a")
    ss.xdotool("type", "--delay", "20", name)
    time.sleep(0.3)
    return chooser


# How long each chooser stayed on the screen after its Return.
CLOSING_TIMES = []
# GTK shows a button activated by a key pressed for a quarter of a second,
# and a chooser's accept button is activated twice: a chooser that keeps
# that way stays up half a second after its Return, whatever the load.
QUICK_CLOSE = 0.4


def gone(window):
    """Waits, closely, until `window` is no longer shown."""
    ss.wait_for(lambda: "IsViewable" not in ss.run(["xwininfo", "-id", window]).stdout, 30, "the chooser to go")


def made_new_painting(session, program, window, places, keys_went):
    try:
        ss.wait_for(lambda: ss.window_name(window) == session.options.title, 20, "the new painting")
        ss.wait_for(lambda: not shown(places, NEW_PAINTING_PANE), 20, "the new painting pane to go")
    except ss.Failure:
        up = shown(places, NEW_PAINTING_PANE)
        raise ss.Failure("Ctrl+N and two Returns %s did not make the new painting: the title is %r, the new "
                         "painting pane is %s" % (keys_went, ss.window_name(window), "up" if up else "not up"))
    ss.check(program.poll() is None, "the new painting ended the program: " + session.output(program))
    ss.check(shown(places, TOOL_PICKER), "the panes went: a Return reached the painting")


def saved(session, window, name):
    target = os.path.join(session.documents, name + ".vlmr")
    ss.wait_for(lambda: os.path.exists(target), 30, "the saved " + name)


def return_then_new(session, program, window, places, name, at_once, elsewhere):
    """The chooser confirmed with Return, then Ctrl+N and two Returns: the
    first leaves the new painting pane's width field, which has the focus,
    the second makes the painting. With `at_once` the keys go as soon as the
    chooser has gone; without, each waits for what the last one did."""
    chooser = open_chooser(session, window, name, elsewhere)
    ss.xdotool("key", "--clearmodifiers", "Return")
    closed = time.monotonic()
    gone(chooser)
    CLOSING_TIMES.append(time.monotonic() - closed)
    if at_once:
        ss.xdotool("windowfocus", "--sync", window, "key", "--clearmodifiers", "ctrl+n", "Return", "Return")
    else:
        saved(session, window, name)
        ss.wait_for(lambda: ss.window_name(window) == name, 30, "the title to name " + name)
        session.keys(window, "ctrl+n")
        ss.wait_for(lambda: shown(places, NEW_PAINTING_PANE), 30, "the new painting pane")
        ss.xdotool("key", "--clearmodifiers", "Return")
        time.sleep(0.5)
        ss.check(shown(places, NEW_PAINTING_PANE), "the Return that left the width field closed the pane")
        ss.xdotool("key", "--clearmodifiers", "Return")
    made_new_painting(session, program, window, places,
                      "%.1f s after the chooser's Return" % (time.monotonic() - closed))
    saved(session, window, name)


def place_of(places, root):
    """Where the pane's root `root` is shown now, or None."""
    ask = places + ".ask"
    open(ask, "w").close()
    ss.wait_for(lambda: not os.path.exists(ask), 30, "the program to say where its widgets are")
    with open(places) as text:
        for line in text:
            fields = line.split()
            if fields[0] == "1" and int(fields[1]) == root:
                return tuple(int(value) for value in fields[2:6])
    return None


# The share of a core the program runs on while its save is watched: of
# every tenth of a second, this many microseconds.
SLOW_QUOTA_US = 5000
SLOW_PERIOD_US = 100000
CPU_GROUPS = "/sys/fs/cgroup/cpu"


class SlowedProgram:
    """The process `pid` held to a twentieth of a core, in a CPU control
    group (cgroup v1) of its own, while the block runs; put back in its own
    group and the group removed afterwards. `why` says why it is not
    slowed, when no group could be made."""

    def __init__(self, pid):
        self.pid = pid
        self.group = os.path.join(CPU_GROUPS, "velmora-keys-%d" % pid)
        self.home = CPU_GROUPS
        self.why = None

    def __enter__(self):
        try:
            with open("/proc/%d/cgroup" % self.pid) as text:
                for line in text:
                    _, kinds, path = line.rstrip("\n").split(":", 2)
                    if "cpu" in kinds.split(","):
                        self.home = CPU_GROUPS + path
            os.mkdir(self.group)
        except OSError as error:
            self.why = "no CPU control group could be made: %s" % error
            return self
        try:
            for name, value in (("cpu.cfs_period_us", SLOW_PERIOD_US), ("cpu.cfs_quota_us", SLOW_QUOTA_US),
                                ("cgroup.procs", self.pid)):
                with open(os.path.join(self.group, name), "w") as control:
                    control.write(str(value))
        except OSError as error:
            self.why = "the CPU control group could not hold the program: %s" % error
            self.__exit__(None, None, None)
        return self

    def __exit__(self, *_):
        if not os.path.isdir(self.group):
            return
        try:
            with open(os.path.join(self.home, "cgroup.procs"), "w") as control:
                control.write(str(self.pid))
        except OSError:
            pass
        try:
            os.rmdir(self.group)
        except OSError:
            pass


def tab_right_after_return(session, program, window, places, name, elsewhere):
    """The chooser confirmed with Return, and Tab typed as soon as the
    window has the focus back, while the painting is still being saved: the
    chooser must be off the screen before the save ends (the file is
    there), and the Tab must reach the window rather than a chooser frozen
    on the screen: the panes tuck away. A second Tab brings them back."""
    open_place = place_of(places, TOOL_PICKER)
    ss.check(open_place is not None, "the tool picker is not shown")
    chooser = open_chooser(session, window, name, elsewhere)
    target = os.path.join(session.documents, name + ".vlmr")
    with SlowedProgram(program.pid) as slowed:
        ss.xdotool("key", "--clearmodifiers", "Return")
        closed = time.monotonic()
        tab_at = None
        while tab_at is None and not os.path.exists(target) and time.monotonic() - closed < 120:
            if ("IsViewable" not in ss.run(["xwininfo", "-id", chooser]).stdout
                    and ss.run(["xdotool", "getwindowfocus"]).stdout.strip() == window):
                ss.xdotool("key", "--clearmodifiers", "Tab")
                tab_at = time.monotonic()
                CLOSING_TIMES.append(tab_at - closed)
        saved_before_tab = os.path.exists(target)
        ss.wait_for(lambda: os.path.exists(target), 120, "the saved " + name)
    lasted = time.monotonic() - closed
    if slowed.why:
        # Unhindered, the save may end before the first look in one build
        # and not in another: what it shows would depend on the build.
        print("Skipped the order of the chooser and the save: " + slowed.why)
    else:
        ss.check(tab_at is not None and not saved_before_tab,
                 "the chooser stayed on the screen, or kept the focus, until the painting was saved (%.2f s after "
                 "its Return)" % lasted)
    if tab_at is None:
        session.keys(window, "Tab")
        tab_at = time.monotonic()
    try:
        ss.wait_for(lambda: place_of(places, TOOL_PICKER) != open_place, 30, "the panes to tuck away")
    except ss.Failure:
        raise ss.Failure("the Tab typed %.2f s after the chooser's Return, during the save, did not reach the "
                         "window" % (tab_at - closed))
    ss.check(program.poll() is None, "the Tab ended the program: " + session.output(program))
    session.keys(window, "Tab")
    ss.wait_for(lambda: place_of(places, TOOL_PICKER) == open_place, 30, "the panes to come back")


def another_program():
    """xmessage's window beside the program's, and the process."""
    other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another program"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = ss.wait_for(lambda: ss.visible_windows(klass="xmessage"), 30, "xmessage's window")[0]
    return other, window


def held_return_let_go_elsewhere(session, program, window, places, name, elsewhere):
    """Return held in the chooser through the save, repeating into the
    window once the chooser has gone, then let go in another program's
    window, where the program does not see the release: the repeats are the
    chooser's, the panes stay up (a Return in the window shows or hides
    every pane); Ctrl+N and two Returns right after, well within a second of
    the last repeat, make the new painting: the first Return is new, not
    the held one. `elsewhere` is another program's window."""
    chooser = open_chooser(session, window, name, elsewhere)
    ss.check(ss.run(["xset", "r", "rate", "250", "5"]).returncode == 0, "xset cannot set the key repeat")
    let_go = None
    try:
        ss.xdotool("keydown", "--clearmodifiers", "Return")
        gone(chooser)
        ss.wait_for(lambda: ss.run(["xdotool", "getwindowfocus"]).stdout.strip() == window, 30,
                    "the window to have the focus back")
        # Five repeats a second, each of which would show or hide the
        # panes: sampled through a second, the panes stay.
        end = time.monotonic() + 1.0
        while time.monotonic() < end:
            ss.check(shown(places, TOOL_PICKER), "the panes went: the held Return's repeats reached the window")
        ss.xdotool("windowactivate", "--sync", elsewhere)
        ss.xdotool("keyup", "Return")
        let_go = time.monotonic()
    finally:
        if let_go is None:
            ss.xdotool("keyup", "Return")
        ss.run(["xset", "r", "rate"])
    ss.xdotool("windowactivate", "--sync", window, "key", "--clearmodifiers", "ctrl+n", "Return", "Return")
    made_new_painting(session, program, window, places,
                      "%.1f s after the held Return was let go elsewhere" % (time.monotonic() - let_go))
    saved(session, window, name)


def run_session(session):
    # The chooser leaves GTK's and GIO's own allocations behind.
    session.env = ss.gtk_leaks_allowed(session)
    session.env["VELMORA_WIDGET_PLACES"] = places = os.path.join(session.folder, "places")
    # Up before the program, so that it does not take the focus from it.
    other, elsewhere = another_program()
    try:
        program, window = ss.start_and_wait(session)
        session.pointer_away()
        for turn, at_once in enumerate((False, True)):
            session.stroke(ss.window_origin(window))
            return_then_new(session, program, window, places, "kept%d" % turn, at_once, elsewhere)
        session.stroke(ss.window_origin(window))
        held_return_let_go_elsewhere(session, program, window, places, "held", elsewhere)
        session.stroke(ss.window_origin(window))
        tab_right_after_return(session, program, window, places, "tabbed", elsewhere)
        # The quickest of three, so that a busy moment of the machine does
        # not decide it.
        ss.check(min(CLOSING_TIMES) < QUICK_CLOSE,
                 "every chooser stayed on the screen after its Return, keys typed meanwhile going to it: %s s"
                 % ", ".join("%.2f" % t for t in CLOSING_TIMES))
        ss.quit_without_saving(session, program, window)
    finally:
        other.terminate()
        other.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--title", required=True)
    options = parser.parse_args()
    missing = [tool for tool in ("Xvfb", "openbox", "wmctrl", "xdotool", "xwininfo", "xset", "xmessage", "import") if not shutil.which(tool)]
    if missing:
        print("FAILED: missing " + " ".join(missing))
        return 1
    return wm.run_under_manager(options, OWN_BUS, "velmora-keys-", run_session)


if __name__ == "__main__":
    sys.exit(main())
