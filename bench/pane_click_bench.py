"""From a click on a pane's button to the first changed frame the real
program presents, in its real window.

Usage: python3 bench/pane_click_bench.py --exe "<build>/Velmora 2.app/Contents/MacOS/velmora"
           [--clicks 20]
Starts itself under xvfb-run and dbus-run-session when it has no display or
session bus of its own.

The clicks alternate between the tool picker's oil brush and pencil
buttons, so each changes the picker (the pressed button and the sample
stroke). Each is put with XTest from this process, its time taken just
after the flush that sends the press; the X server's DAMAGE extension, on
a damage object over the program's window, then tells when the program's
first drawing reached the window: the first changed frame presented. The
pointer is moved onto the button, and the damage drained, half a second
before each click; first, two seconds with the pointer still on a button
must bring no damage at all, or no figure is given. Printed: each click's delay, the median (target: one
heartbeat, 10 ms, plus the frame's render time) and the machine's load
average.
"""

import argparse
import ctypes
import os
import select
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "Interface", "e2e"))
import velmora_session as vs  # noqa: E402

HEARTBEAT_MS = 10.0
# Content coordinates of the two tool buttons' middles (the picker's root
# stands at (−3, −3)).
BUTTONS = [(21, 23), (57, 23)]
# XDamageReportNonEmpty: one event each time the damage goes from empty to
# not empty.
DAMAGE_REPORT_NON_EMPTY = 3


class XTest:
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

    def click(self):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.x11.XFlush(self.display)
        at = time.time()
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XSync(self.display, 0)
        return at


def program_window(pid):
    def found():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "Untitled"],
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None
    end = time.monotonic() + 60
    while not found():
        if time.monotonic() > end:
            raise SystemExit("no window")
        time.sleep(0.2)
    window = found()
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True).stdout
    fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(window), int(fields["X"]), int(fields["Y"]), int(fields["HEIGHT"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--clicks", type=int, default=20)
    options = parser.parse_args()
    again = vs.on_own_display()
    if again is not None:
        return again
    home, env = vs.bench_home()
    program = subprocess.Popen([options.exe], env=env, stderr=subprocess.PIPE, text=True)
    for line in program.stderr:
        if "velmora-startup usable" in line:
            break
    threading.Thread(target=lambda: program.stderr.read(), daemon=True).start()
    window, x, y, height = program_window(program.pid)
    bar = height - 768
    xtest = XTest()
    xtest.watch(window)
    delays = []
    try:
        time.sleep(2.0)
        # Left alone, the window draws nothing: what follows a click is the
        # click's doing.
        xtest.move(x + BUTTONS[0][0], y + bar + BUTTONS[0][1])
        time.sleep(0.5)
        xtest.drain()
        if xtest.next_damage(2.0) is not None:
            print("the window draws with nothing happening: no figure")
            return 1
        for n in range(options.clicks + 1):
            bx, by = BUTTONS[n % 2]
            xtest.move(x + bx, y + bar + by)
            time.sleep(0.5)
            xtest.drain()
            at = xtest.click()
            drawn = xtest.next_damage(2.0)
            # The first click only brings the pointer in; it is not counted.
            if n > 0:
                delays.append((drawn - at) * 1000.0 if drawn else float("inf"))
            time.sleep(0.5)
    finally:
        program.terminate()
        try:
            program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            program.kill()
    load = open("/proc/loadavg").read().split()[:3]
    print("click to the first changed frame in the window, ms: " + ", ".join("%.1f" % d for d in delays))
    median = statistics.median(delays)
    print("median %.1f ms over %d clicks (target: %.0f ms heartbeat + the frame's render time); "
          "load average %s on %d cores" % (median, len(delays), HEARTBEAT_MS, " ".join(load), os.cpu_count()))
    return 0 if median != float("inf") else 1


if __name__ == "__main__":
    sys.exit(main())
