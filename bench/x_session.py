"""What the window benchmarks share: an X session of their own, the real
program started in it, XTest input and DAMAGE reports, and the process's
CPU time from /proc.

Imported by the bench/*.py scripts, which run from this folder.
"""

import ctypes
import os
import select
import subprocess
import sys
import tempfile
import threading
import time

# XDamageReportNonEmpty: one event each time the damage goes from empty to
# not empty.
DAMAGE_REPORT_NON_EMPTY = 3
# The main window's content; the menu bar adds to the window's height.
CONTENT_HEIGHT = 768


def enter():
    """Runs this script again under xvfb-run and dbus-run-session unless it
    already runs there, and then exits with the inner run's status; returns
    in the inner run."""
    if os.environ.get("VELMORA_BENCH_INNER"):
        return
    env = dict(os.environ, VELMORA_BENCH_INNER="1")
    sys.exit(subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "dbus-run-session", "--",
                              sys.executable, *sys.argv], env=env))


def program_env():
    """The program's surroundings: a home, settings and cache of its own, the
    start-up trace on, no sound device."""
    home = tempfile.mkdtemp(prefix="velmora-bench-")
    return home, dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
                      XDG_CACHE_HOME=home + "/cache", VELMORA_STARTUP_TRACE="1", NO_AT_BRIDGE="1",
                      GSETTINGS_BACKEND="memory", SDL_AUDIODRIVER="dummy")


def start_usable(exe, env):
    """Starts the program and returns it once its start-up trace says it is
    usable; what it says later is read away so the pipe never stops it."""
    program = subprocess.Popen([exe], env=env, stderr=subprocess.PIPE, text=True)
    for line in program.stderr:
        if "velmora-startup usable" in line:
            break
    threading.Thread(target=lambda: program.stderr.read(), daemon=True).start()
    return program


def stop(program, ask=None):
    """Asks the program to quit (`ask`, else a terminate signal) and waits,
    killing it when it does not."""
    if ask:
        ask()
    else:
        program.terminate()
    try:
        program.wait(timeout=20)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()


def find_window(pid, name, seconds=60):
    """The X id and geometry (x, y, width, height) of the process's visible
    window whose name matches."""
    def found():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", name],
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None
    end = time.monotonic() + seconds
    while not found():
        if time.monotonic() > end:
            raise SystemExit("no window named %r" % name)
        time.sleep(0.2)
    window = found()
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True).stdout
    fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(window), (int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"]))


def content_origin(geometry):
    """The screen point of the main window's content, below its menu bar."""
    x, y, _, height = geometry
    return x, y + height - CONTENT_HEIGHT


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the whole line.
    return int(fields[11]) + int(fields[12])


def cpu_ns(pid):
    """Every thread's time on a processor so far, in nanoseconds."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as stat:
                total += int(stat.read().split()[0])
        except OSError:
            pass
    return total


def context_switches(pid):
    """Every thread's context switches so far: each wake-up of a thread
    that then sleeps again is one."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def load_average():
    return " ".join(open("/proc/loadavg").read().split()[:3])


class XTest:
    """XTest input from this process and DAMAGE reports on one window."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.damage = ctypes.CDLL("libXdamage.so.1")
        self.x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x11.XPending.argtypes = [ctypes.c_void_p]
        self.x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                      ctypes.POINTER(ctypes.c_int)]
        self.damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.damage.XDamageCreate.restype = ctypes.c_ulong
        self.damage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.damage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("cannot open the display")
        self.event_base = ctypes.c_int()
        error_base = ctypes.c_int()
        if not self.damage.XDamageQueryExtension(self.display, ctypes.byref(self.event_base), ctypes.byref(error_base)):
            raise SystemExit("the X server has no DAMAGE extension")
        self.watched = None
        self.event = ctypes.create_string_buffer(192)

    def watch(self, window):
        if self.watched:
            self.damage.XDamageDestroy(self.display, self.watched)
        self.watched = self.damage.XDamageCreate(self.display, window, DAMAGE_REPORT_NON_EMPTY)
        self.x11.XSync(self.display, 0)

    def drain(self):
        """Forgets the damage so far: the next drawing reports anew."""
        self.damage.XDamageSubtract(self.display, self.watched, 0, 0)
        self.x11.XSync(self.display, 0)
        while self.x11.XPending(self.display):
            self.x11.XNextEvent(self.display, self.event)

    def next_damage(self, seconds):
        """The wall-clock time of the next damage report, None after
        `seconds` without one."""
        end = time.time() + seconds
        fd = self.x11.XConnectionNumber(self.display)
        while True:
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, self.event)
                kind = ctypes.c_int.from_buffer(self.event).value
                if kind == self.event_base.value:
                    return time.time()
            left = end - time.time()
            if left <= 0:
                return None
            select.select([fd], [], [], left)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XSync(self.display, 0)

    def move_now(self, x, y):
        """Sends a motion and returns the time it left, just after the flush."""
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)
        return time.time()

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        self.x11.XSync(self.display, 0)

    def click(self):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.x11.XFlush(self.display)
        at = time.time()
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XSync(self.display, 0)
        return at
