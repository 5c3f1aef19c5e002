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
at most 300 ms). After the last run's start the pointer stays still and the
process's CPU time over 10 s is read from /proc (under 2 %).
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SPLASH_HOLD_MS = 2500.0
BUDGET_MS = 300.0
IDLE_SECONDS = 10.0
IDLE_BUDGET_PERCENT = 2.0
MARK = re.compile(r"velmora-startup (\S+) mono_ms=([\d.]+)")


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the whole line.
    return int(fields[11]) + int(fields[12])


def one_run(exe, env, measure_idle, closer):
    spawn = time.monotonic() * 1000.0
    program = subprocess.Popen([exe], env=env, stderr=subprocess.PIPE, text=True)
    phases = []
    for line in program.stderr:
        match = MARK.search(line)
        if match:
            phases.append((match.group(1), float(match.group(2)) - spawn))
            if match.group(1) == "usable":
                break
    # Whatever the program says later must not fill the pipe and stop it.
    threading.Thread(target=lambda: program.stderr.read(), daemon=True).start()
    idle = None
    if measure_idle:
        time.sleep(1.0)
        hz = os.sysconf("SC_CLK_TCK")
        first = cpu_ticks(program.pid)
        time.sleep(IDLE_SECONDS)
        idle = 100.0 * (cpu_ticks(program.pid) - first) / hz / IDLE_SECONDS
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
    return phases, idle


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--closer")
    options = parser.parse_args()
    if not os.environ.get("VELMORA_BENCH_INNER"):
        env = dict(os.environ, VELMORA_BENCH_INNER="1")
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "dbus-run-session", "--",
                                sys.executable, *sys.argv], env=env)
    home = tempfile.mkdtemp(prefix="velmora-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", VELMORA_STARTUP_TRACE="1", NO_AT_BRIDGE="1",
               GSETTINGS_BACKEND="memory", SDL_AUDIODRIVER="dummy")
    subprocess.run(["xdotool", "mousemove", "3", "3"])
    figures = []
    idle = None
    for run in range(options.runs):
        phases, run_idle = one_run(options.exe, env, run == options.runs - 1, options.closer)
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
    print("idle CPU over %.0f s, pointer still: %.2f %% (budget %.1f %%)" % (IDLE_SECONDS, idle, IDLE_BUDGET_PERCENT))
    return 0 if median <= BUDGET_MS and idle < IDLE_BUDGET_PERCENT else 1


if __name__ == "__main__":
    sys.exit(main())
