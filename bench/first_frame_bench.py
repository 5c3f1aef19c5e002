"""From the spawn of the real program to the first frame of its main
window, beside the same for a minimal GTK 3 window, in the same run.

Usage: python3 bench/first_frame_bench.py --exe "<build>/Velmora 2.app/Contents/MacOS/velmora"
           --plain <build>/bench/plain_gtk_window [--runs 7]
Build both in optimised form first (the plain one is the target
plain_gtk_window of a build with VELMORA_BENCH on). Starts itself under
xvfb-run and dbus-run-session when it has no display or session bus of its
own.

The runs alternate between the two programs. Each notes the time just
before the spawn; this process listens on the root window for top-level
windows being made, puts a DAMAGE object on each as soon as it is made
(before it can be mapped and drawn), and takes the first damage report of
a window at least 1024 × 768 as the first frame: the real program's main
window (its smaller splash comes before it), or the minimal window.
Printed: each run with the real program's start-up trace
(VELMORA_STARTUP_TRACE: each phase's time from the spawn / processor time); the medians of both and of their difference
(target: the real main window at most 150 ms after the minimal window);
the same for the processor time each had used by its first frame (all
threads, from /proc), which a busy machine stretches far less than the
time on the clock; and the machine's load average.
"""

import argparse
import ctypes
import os
import re
import statistics
import subprocess
import sys
import time

import x_session

BUDGET_MS = 150.0
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
CREATE_NOTIFY = 16
MARK = re.compile(r"velmora-startup (\S+) mono_ms=([\d.]+) \S+ cpu_ms=([\d.]+)")


class WindowWatch(x_session.XTest):
    """New top-level windows and the first drawing into each."""

    def __init__(self):
        super().__init__()
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + [
            ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        self.x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        # A window that is gone before it is asked about must not end the
        # run.
        self.ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        self.x11.XSetErrorHandler(ctypes.cast(self.ignore_errors, ctypes.c_void_p))
        self.x11.XSelectInput(self.display, self.x11.XDefaultRootWindow(self.display), SUBSTRUCTURE_NOTIFY_MASK)
        self.x11.XSync(self.display, 0)
        self.damages = []

    def is_large(self, window):
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.x11.XGetGeometry(self.display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                     ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                                     ctypes.byref(depth)):
            return False
        return width.value >= 1024 and height.value >= 768

    def first_frame(self, seconds, pid):
        """The time of the first drawing into a window at least 1024 × 768
        and the process's processor time then, None when none comes in
        time."""
        end = time.monotonic() + seconds
        fd = self.x11.XConnectionNumber(self.display)
        while time.monotonic() < end:
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, self.event)
                at = time.monotonic()
                kind = ctypes.c_int.from_buffer(self.event).value
                if kind == CREATE_NOTIFY:
                    window = ctypes.c_ulong.from_buffer(self.event, 40).value
                    self.damages.append(self.damage.XDamageCreate(self.display, window,
                                                                  x_session.DAMAGE_REPORT_NON_EMPTY))
                    self.x11.XFlush(self.display)
                elif kind == self.event_base.value:
                    window = ctypes.c_ulong.from_buffer(self.event, 32).value
                    if self.is_large(window):
                        return at, x_session.cpu_ns(pid) / 1.0e6
            select_timeout = max(0.0, end - time.monotonic())
            x_session.select.select([fd], [], [], select_timeout)
        return None, None

    def forget(self):
        for damage in self.damages:
            self.damage.XDamageDestroy(self.display, damage)
        self.damages = []
        self.x11.XSync(self.display, 0)
        while self.x11.XPending(self.display):
            self.x11.XNextEvent(self.display, self.event)


def one_run(watch, argv, env):
    """Milliseconds from the spawn to the first frame, the processor time
    the program had used by then, the spawn's time and what the program
    wrote on its error stream."""
    watch.forget()
    spawn = time.monotonic()
    program = subprocess.Popen(argv, env=env, stderr=subprocess.PIPE, text=True)
    drawn, cpu = watch.first_frame(60.0, program.pid)
    x_session.stop(program)
    trace = program.stderr.read()
    wall = (drawn - spawn) * 1000.0 if drawn else float("inf")
    return wall, cpu if cpu is not None else float("inf"), spawn * 1000.0, trace


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--plain", required=True)
    parser.add_argument("--runs", type=int, default=7)
    options = parser.parse_args()
    x_session.enter()
    home, env = x_session.program_env()
    watch = WindowWatch()
    real, plain, real_cpu, plain_cpu = [], [], [], []
    for n in range(options.runs):
        ms, cpu, _, _ = one_run(watch, [options.plain], env)
        plain.append(ms)
        plain_cpu.append(cpu)
        ms, cpu, spawn, trace = one_run(watch, [options.exe], env)
        real.append(ms)
        real_cpu.append(cpu)
        phases = ", ".join("%s %.0f/%.0f" % (m.group(1), float(m.group(2)) - spawn, float(m.group(3)))
                           for m in MARK.finditer(trace))
        print("run %d: minimal GTK window %.0f ms (%.0f ms of processor time), Velmora's main window %.0f ms (%.0f ms; "
              "%s)" % (n + 1, plain[-1], plain_cpu[-1], real[-1], real_cpu[-1], phases))
    median_gap = statistics.median(r - p for r, p in zip(real, plain))
    print("spawn to first frame, median: minimal GTK window %.0f ms, Velmora's main window %.0f ms; difference "
          "%.0f ms (median of the runs' differences; budget %.0f ms)" % (
              statistics.median(plain), statistics.median(real), median_gap, BUDGET_MS))
    print("processor time until the first frame, median: minimal GTK window %.0f ms, Velmora %.0f ms; difference "
          "%.0f ms; load average %s on %d cores" % (
              statistics.median(plain_cpu), statistics.median(real_cpu),
              statistics.median(r - p for r, p in zip(real_cpu, plain_cpu)), x_session.load_average(), os.cpu_count()))
    return 0 if median_gap <= BUDGET_MS else 1


if __name__ == "__main__":
    sys.exit(main())
