"""From a slow stroke's motion to the first drawing that reaches the
window, in the real program and in a plain GTK program that draws on
motion, in the same run.

Usage: python3 bench/stroke_present_bench.py --exe "<build>/Velmora 2.app/Contents/MacOS/velmora"
           --plain <build>/bench/plain_gtk_window [--strokes 4] [--motions 60] [--pace-ms 30]
Build both in optimised form first (the plain one is the target
plain_gtk_window of a build with VELMORA_BENCH on). Starts itself under
xvfb-run and dbus-run-session when it has no display or session bus of its
own.

For each program in turn, the left button is pressed with XTest on the
middle of its canvas (the plain one's drawing area) and held still for half
a second, which must bring no drawing; then the stroke moves right two
pixels a motion, one motion each pace. Each motion's time is taken just
after the flush that sends it; the X server's DAMAGE extension, on a damage
object over the program's window drained just before, then tells when the
program's first drawing after it reached the window. The strokes alternate
between the two programs. Printed: the 50th and 99th percentiles and the
largest delay of each program, and the machine's load average; the real
program's must be at most 2 ms and 10 ms.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

import x_session

P50_BUDGET_MS = 2.0
P99_BUDGET_MS = 10.0
STEP = 2


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


class Target:
    """A program's window: its X id and the middle of its canvas."""

    def __init__(self, name, program, window, middle):
        self.name, self.program, self.window, self.middle = name, program, window, middle
        self.delays = []


def start_real(exe, env):
    program = x_session.start_usable(exe, env)
    window, geometry = x_session.find_window(program.pid, "Untitled")
    x, y = x_session.content_origin(geometry)
    return Target("Velmora", program, window, (x + geometry[2] // 2, y + x_session.CONTENT_HEIGHT // 2))


def start_plain(exe, env):
    program = subprocess.Popen([exe], env=env)
    window, (x, y, width, height) = x_session.find_window(program.pid, "Plain GTK Window")
    return Target("plain GTK", program, window, (x + width // 2, y + height // 2))


def stroke(xtest, target, row, options):
    """One slow stroke; False when the window draws while the button is
    held still, which would make any figure meaningless."""
    sx, sy = target.middle[0] - options.motions * STEP // 2, target.middle[1] + row
    xtest.watch(target.window)
    xtest.move(sx, sy)
    time.sleep(0.3)
    xtest.button(True)
    time.sleep(0.3)
    xtest.drain()
    if xtest.next_damage(0.5) is not None:
        xtest.button(False)
        return False
    for i in range(1, options.motions + 1):
        xtest.drain()
        at = xtest.move_now(sx + i * STEP, sy)
        drawn = xtest.next_damage(1.0)
        target.delays.append((drawn - at) * 1000.0 if drawn else float("inf"))
        time.sleep(max(0.0, at + options.pace_ms / 1000.0 - time.time()))
    xtest.button(False)
    time.sleep(0.3)
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--plain", required=True)
    parser.add_argument("--strokes", type=int, default=4)
    parser.add_argument("--motions", type=int, default=60)
    parser.add_argument("--pace-ms", type=float, default=30.0)
    options = parser.parse_args()
    x_session.enter()
    _, env = x_session.program_env()
    xtest = x_session.XTest()
    targets = []
    try:
        targets.append(start_real(options.exe, env))
        time.sleep(2.0)
        targets.append(start_plain(options.plain, env))
        time.sleep(1.0)
        for n in range(options.strokes):
            for target in targets:
                # The plain window lies over the real one; each is raised
                # for its own strokes.
                subprocess.run(["xdotool", "windowraise", str(target.window)])
                time.sleep(0.5)
                if not stroke(xtest, target, 30 * n - 45, options):
                    print("%s draws while the button is held still: no figure" % target.name)
                    return 1
    finally:
        for target in targets:
            x_session.stop(target.program)
    ok = True
    for target in targets:
        p50, p99 = percentile(target.delays, 0.5), percentile(target.delays, 0.99)
        print("%s: motion to first drawing over %d motions %.0f ms apart: p50 %.2f ms, p99 %.2f ms, largest %.2f ms, "
              "mean %.2f ms" % (target.name, len(target.delays), options.pace_ms, p50, p99, max(target.delays),
                                statistics.fmean(target.delays)))
        if target is targets[0]:
            ok = p50 <= P50_BUDGET_MS and p99 <= P99_BUDGET_MS
    print("budget for Velmora: p50 %.0f ms, p99 %.0f ms; load average %s on %d cores" % (
        P50_BUDGET_MS, P99_BUDGET_MS, x_session.load_average(), os.cpu_count()))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
