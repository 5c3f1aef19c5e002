"""Timing shared by the Pillow comparison scripts in this folder."""
import time


def best_ms(action, repeats):
    """The best of `repeats` runs of `action`, in milliseconds: the least
    disturbed by whatever else the machine is doing."""
    best = None
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        elapsed = (time.perf_counter() - start) * 1000.0
        best = elapsed if best is None else min(best, elapsed)
    return best
