"""What the real program costs while the mouse button is held still on the
canvas, against the same window with the pointer still over the canvas and
no button down, in the same run.

Usage: python3 bench/held_still_bench.py --exe "<build>/Velmora 2.app/Contents/MacOS/velmora"
           [--spells 3] [--seconds 10]
Build it in optimised form first. Starts itself under xvfb-run and
dbus-run-session when it has no display or session bus of its own.

The pointer is put with XTest on the middle of the canvas. Each spell reads
the process's CPU time (all threads, from /proc) over the given seconds,
first with the pointer still and no button down (the reference: the idle
window), then with the left button pressed there and held still (a stroke
that does not move); the button is let go between the pairs, and each spell
begins after a settling second. Also given: the wake-ups of all threads a
second (context switches) and the DAMAGE reports on the window (drawings
that reached it) a second. Printed: each spell and the medians; the held
button's median must stay within 2 % of a core.
"""

import argparse
import os
import statistics
import sys
import time

import x_session

BUDGET_PERCENT = 2.0
SETTLE_SECONDS = 1.0


def spell(pid, xtest, seconds):
    """CPU per cent of a core, wake-ups a second and drawings a second over
    one still spell."""
    hz = os.sysconf("SC_CLK_TCK")
    xtest.drain()
    ticks, switches = x_session.cpu_ticks(pid), x_session.context_switches(pid)
    start = time.time()
    draws = 0
    while xtest.next_damage(start + seconds - time.time()) is not None:
        draws += 1
        xtest.drain()
    elapsed = time.time() - start
    cpu = 100.0 * (x_session.cpu_ticks(pid) - ticks) / hz / elapsed
    return cpu, (x_session.context_switches(pid) - switches) / elapsed, draws / elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--spells", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10.0)
    options = parser.parse_args()
    x_session.enter()
    _, env = x_session.program_env()
    program = x_session.start_usable(options.exe, env)
    figures = {"idle": [], "held": []}
    try:
        window, geometry = x_session.find_window(program.pid, "Untitled")
        x, y = x_session.content_origin(geometry)
        xtest = x_session.XTest()
        xtest.watch(window)
        middle = (x + geometry[2] // 2, y + x_session.CONTENT_HEIGHT // 2)
        xtest.move(middle[0] - 30, middle[1] - 20)
        time.sleep(0.2)
        xtest.move(*middle)
        time.sleep(2.0)
        for n in range(options.spells):
            time.sleep(SETTLE_SECONDS)
            figures["idle"].append(spell(program.pid, xtest, options.seconds))
            xtest.drain()
            xtest.button(True)
            # The press paints its first dab: without one the button never
            # reached the canvas and the spell would measure an idle window.
            if xtest.next_damage(SETTLE_SECONDS) is None:
                print("the press drew nothing on the canvas: no figure")
                return 1
            time.sleep(SETTLE_SECONDS)
            figures["held"].append(spell(program.pid, xtest, options.seconds))
            xtest.button(False)
            print("spell %d: idle %.2f %% of a core, %.1f wake-ups/s, %.1f drawings/s; held still %.2f %%, "
                  "%.1f wake-ups/s, %.1f drawings/s" % ((n + 1,) + figures["idle"][-1] + figures["held"][-1]))
    finally:
        x_session.stop(program)
    idle = statistics.median(f[0] for f in figures["idle"])
    held = statistics.median(f[0] for f in figures["held"])
    print("median CPU over %.0f s spells: pointer still, no button %.2f %% of a core; button held still %.2f %% "
          "(budget %.1f %%), %.1f wake-ups/s; load average %s on %d cores" % (
              options.seconds, idle, held, BUDGET_PERCENT, statistics.median(f[1] for f in figures["held"]),
              x_session.load_average(), os.cpu_count()))
    return 0 if held <= BUDGET_PERCENT else 1


if __name__ == "__main__":
    sys.exit(main())
