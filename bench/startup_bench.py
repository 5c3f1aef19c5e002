"""How long the real program takes to become usable, and what it costs idle.

Usage: python3 bench/startup_bench.py --exe "<build>/Velmora 2.app/Contents/MacOS/velmora"
           [--runs 5] [--closer <send_close_request>]
Build it first in release form (scripts/build.sh build-release
-DCMAKE_BUILD_TYPE=Release). Starts itself under xvfb-run and
dbus-run-session when it has no display or session bus of its own.

Each run starts the program with VELMORA_STARTUP_TRACE set, notes the
monotonic clock just before the spawn, and reads the phases the program
prints on its standard error stream against that clock. "usable" is the
splash gone and the heartbeat on; the splash is held 2500 ms on purpose, so
the figure that counts is spawn-to-usable minus 2500 ms (median of the runs,
at most 300 ms). After the last run's start the process's CPU time over
10 s is read from /proc, once with the pointer still away from the window
and once still over the canvas (at most 1 % of a core each); then once more
away from the window after Tab has tucked every docked pane away and
brought them all back (after the first press they all end closed, after
the second all open), with the tool picker's corner checked to differ from
the canvas (at most 1 % of a core too). Each spell also gives the wake-ups
of all the program's threads a second (context switches): with nothing
happening the heartbeat rests, so there should be next to none.

A last run goes under strace, which notes the X connection when it is made
and every write to it: over the same two still spells, the writes to the X
server per heartbeat (one each 10 ms) are counted. With nothing happening
the program must send nothing at a heartbeat (at most one write in the 1000
heartbeats of a spell, for whatever GTK does on its own).
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "Interface", "e2e"))
import velmora_session as vs  # noqa: E402

SPLASH_HOLD_MS = 2500.0
BUDGET_MS = 300.0
IDLE_SECONDS = 10.0
IDLE_BUDGET_PERCENT = 1.0
SETTLE_SECONDS = 2.0
HEARTBEAT_SECONDS = 0.01
# Writes to the X server allowed in a still spell of IDLE_SECONDS.
IDLE_WRITES_BUDGET = 1
# The third idle spell's name.
DOCKED_OPEN = "every docked pane open after Tab, Tab"
MARK = re.compile(r"velmora-startup (\S+) mono_ms=([\d.]+)")


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the whole line.
    return int(fields[11]) + int(fields[12])


def program_window(pid):
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "."],
                             capture_output=True, text=True).stdout.split()
    return windows[0] if windows else None


def window_centre(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True).stdout
    fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(fields["X"]) + int(fields["WIDTH"]) // 2, int(fields["Y"]) + int(fields["HEIGHT"]) // 2


def still_spells(pid, spell):
    """Calls spell(name) with the pointer still away from the window, then
    still over the middle of its canvas, each after a settling pause."""
    results = {}
    window = program_window(pid)
    for name in ("outside", "inside"):
        if name == "outside":
            subprocess.run(["xdotool", "mousemove", "3", "3"])
        else:
            x, y = window_centre(window)
            subprocess.run(["xdotool", "mousemove", str(x - 40), str(y - 30)])
            time.sleep(0.2)
            subprocess.run(["xdotool", "mousemove", str(x), str(y)])
        time.sleep(SETTLE_SECONDS)
        results[name] = spell(name)
    return results


def region_capture(path, window, region):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True).stdout
    fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
    x, y = int(fields["X"]) + region[0], int(fields["Y"]) + int(fields["HEIGHT"]) - 768 + region[1]
    subprocess.run(["import", "-silent", "-window", "root", "-crop", "%dx%d+%d+%d" % (region[2], region[3], x, y),
                    "+repage", path], check=True)
    return path


def panes_open(window, folder):
    """Tab twice leaves every docked pane open; the tool picker's corner
    then shows the pane, not the canvas."""
    for _ in range(2):
        subprocess.run(["xdotool", "windowfocus", "--sync", window])
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Tab"])
        time.sleep(1.5)
    subprocess.run(["xdotool", "mousemove", "3", "3"])
    time.sleep(SETTLE_SECONDS)
    pane = region_capture(os.path.join(folder, "pane.png"), window, (0, 0, 150, 230))
    canvas = region_capture(os.path.join(folder, "canvas.png"), window, (600, 300, 150, 230))
    result = subprocess.run(["compare", "-metric", "AE", pane, canvas, "null:"], capture_output=True, text=True)
    return float((result.stderr.split() or ["0"])[0]) > 2000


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


def idle_cpu(pid, folder, wakeups):
    """CPU per still spell; `wakeups` is given each spell's wake-ups per
    second, all threads together."""
    hz = os.sysconf("SC_CLK_TCK")

    def spell(name):
        first, switches = cpu_ticks(pid), context_switches(pid)
        time.sleep(IDLE_SECONDS)
        wakeups[name] = (context_switches(pid) - switches) / IDLE_SECONDS
        return 100.0 * (cpu_ticks(pid) - first) / hz / IDLE_SECONDS
    spells = still_spells(pid, spell)
    if not panes_open(program_window(pid), folder):
        print("the docked panes did not come back open")
        spells[DOCKED_OPEN] = 100.0
    else:
        spells[DOCKED_OPEN] = spell(DOCKED_OPEN)
    return spells


def close(program, closer):
    if closer:
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid), "--name", "."],
                                capture_output=True, text=True).stdout.split()
        for w in window:
            subprocess.run([closer, w])
    else:
        program.terminate()
    try:
        program.wait(timeout=20)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()


def wait_usable(program, spawn):
    phases = []
    for line in program.stderr:
        match = MARK.search(line)
        if match:
            phases.append((match.group(1), float(match.group(2)) - spawn))
            if match.group(1) == "usable":
                break
    # Whatever the program says later must not fill the pipe and stop it.
    threading.Thread(target=lambda: program.stderr.read(), daemon=True).start()
    return phases


def one_run(exe, env, measure_idle, closer, folder, wakeups):
    spawn = time.monotonic() * 1000.0
    program = subprocess.Popen([exe], env=env, stderr=subprocess.PIPE, text=True)
    phases = wait_usable(program, spawn)
    idle = None
    if measure_idle:
        time.sleep(1.0)
        idle = idle_cpu(program.pid, folder, wakeups)
    close(program, closer)
    return phases, idle


X_CONNECT = re.compile(r"^(\d+) +[\d.]+ connect\((\d+), \{sa_family=AF_UNIX, sun_path=@?\"[^\"]*\.X11-unix/")
WRITE = re.compile(r"^(\d+) +([\d.]+) (?:writev|write|sendmsg)\((\d+),")


def x_writes(exe, env, closer, folder):
    """The program under strace: writes to its X connection in each still
    spell."""
    log = os.path.join(folder, "strace.log")
    program = subprocess.Popen(["strace", "-f", "-ttt", "-e", "trace=connect,write,writev,sendmsg", "-o", log,
                                exe], env=env, stderr=subprocess.PIPE, text=True)
    if not wait_usable(program, time.monotonic() * 1000.0):
        close(program, closer)
        return None
    time.sleep(1.0)
    spells = still_spells(program.pid, lambda _: (time.time(), time.sleep(IDLE_SECONDS), time.time()))
    close(program, closer)
    x_fds = set()
    counts = {name: 0 for name in spells}
    with open(log) as lines:
        for line in lines:
            connected = X_CONNECT.match(line)
            if connected:
                x_fds.add((connected.group(1), connected.group(2)))
                continue
            written = WRITE.match(line)
            if not written or (written.group(1), written.group(3)) not in x_fds:
                continue
            at = float(written.group(2))
            for name, (begin, _, end) in spells.items():
                if begin <= at <= end:
                    counts[name] += 1
    return counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--closer")
    options = parser.parse_args()
    again = vs.on_own_display()
    if again is not None:
        return again
    home, env = vs.bench_home()
    subprocess.run(["xdotool", "mousemove", "3", "3"])
    figures = []
    idle = None
    wakeups = {}
    for run in range(options.runs):
        phases, run_idle = one_run(options.exe, env, run == options.runs - 1, options.closer, home, wakeups)
        if not phases or phases[-1][0] != "usable":
            print("run %d: the program never became usable" % (run + 1))
            return 1
        usable = phases[-1][1]
        figures.append(usable - SPLASH_HOLD_MS)
        print("run %d: " % (run + 1) + ", ".join("%s %.1f" % phase for phase in phases) + " ms from spawn")
        if run_idle is not None:
            idle = run_idle
    median = statistics.median(figures)
    print("spawn to usable minus the %.0f ms splash hold: median %.1f ms (budget %.0f ms), runs %s" % (
        SPLASH_HOLD_MS, median, BUDGET_MS, ", ".join("%.1f" % f for f in figures)))
    ok = median <= BUDGET_MS
    for name, percent in idle.items():
        what = name + ", pointer still outside the window" if name == DOCKED_OPEN else \
            "pointer still %s the window" % name
        print("idle CPU over %.0f s, %s: %.2f %% of a core (budget %.1f %%), %.1f wake-ups a second" % (
            IDLE_SECONDS, what, percent, IDLE_BUDGET_PERCENT, wakeups.get(name, 0.0)))
        ok = ok and percent <= IDLE_BUDGET_PERCENT
    writes = x_writes(options.exe, env, options.closer, home)
    if writes is None:
        print("the run under strace never became usable")
        return 1
    heartbeats = IDLE_SECONDS / HEARTBEAT_SECONDS
    for name, count in writes.items():
        print("writes to the X server over %.0f s (%d heartbeats), pointer still %s the window: %d, %.4f per "
              "heartbeat (budget %d)" % (IDLE_SECONDS, heartbeats, name, count, count / heartbeats, IDLE_WRITES_BUDGET))
        ok = ok and count <= IDLE_WRITES_BUDGET
    return 0 if ok else 1

if __name__ == "__main__":
    sys.exit(main())
