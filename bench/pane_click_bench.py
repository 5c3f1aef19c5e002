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
import os
import statistics
import sys
import time

import x_session

HEARTBEAT_MS = 10.0
# Content coordinates of the two tool buttons' middles (the picker's root
# stands at (−3, −3)).
BUTTONS = [(21, 23), (57, 23)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--clicks", type=int, default=20)
    options = parser.parse_args()
    x_session.enter()
    _, env = x_session.program_env()
    program = x_session.start_usable(options.exe, env)
    window, geometry = x_session.find_window(program.pid, "Untitled")
    x, y = x_session.content_origin(geometry)
    xtest = x_session.XTest()
    xtest.watch(window)
    delays = []
    try:
        time.sleep(2.0)
        # Left alone, the window draws nothing: what follows a click is the
        # click's doing.
        xtest.move(x + BUTTONS[0][0], y + BUTTONS[0][1])
        time.sleep(0.5)
        xtest.drain()
        if xtest.next_damage(2.0) is not None:
            print("the window draws with nothing happening: no figure")
            return 1
        for n in range(options.clicks + 1):
            bx, by = BUTTONS[n % 2]
            xtest.move(x + bx, y + by)
            time.sleep(0.5)
            xtest.drain()
            at = xtest.click()
            drawn = xtest.next_damage(2.0)
            # The first click only brings the pointer in; it is not counted.
            if n > 0:
                delays.append((drawn - at) * 1000.0 if drawn else float("inf"))
            time.sleep(0.5)
    finally:
        x_session.stop(program)
    print("click to the first changed frame in the window, ms: " + ", ".join("%.1f" % d for d in delays))
    median = statistics.median(delays)
    print("median %.1f ms over %d clicks (target: %.0f ms heartbeat + the frame's render time); "
          "load average %s on %d cores" % (median, len(delays), HEARTBEAT_MS, x_session.load_average(), os.cpu_count()))
    return 0 if median != float("inf") else 1


if __name__ == "__main__":
    sys.exit(main())
