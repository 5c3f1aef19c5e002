# Writes the seeds of the TransitionEffects fuzz target: widget size, slots,
# effect, snapshots (size, one alpha byte a pixel, offset), wipe angle and
# edge, colour alpha, then frames (resize byte and progress).
# Usage: transition_seeds.py OUTPUT_FOLDER
import os
import struct
import sys


def snapshot(w, h, alpha, dx, dy):
    return bytes([w, h]) + bytes([alpha]) * (w * h) + struct.pack("<bb", dx * 2, dy * 2)


def frames(*ps):
    return b"".join(bytes([0]) + struct.pack("<f", p) for p in ps)


os.makedirs(sys.argv[1], exist_ok=True)
for effect in range(6):
    one = bytes([30, 20, 1, effect]) + snapshot(12, 8, 255, 5, 3) + struct.pack("<ff", 0.25, 0.04) + bytes([255])
    two = (bytes([24, 24, 3, effect]) + snapshot(10, 10, 200, 2, 2) + snapshot(14, 9, 255, -3, 6)
           + struct.pack("<ff", 0.1, 0.2) + bytes([128]))
    with open(os.path.join(sys.argv[1], "one-%d" % effect), "wb") as out:
        out.write(one + frames(0.0, 0.5, 1.0))
    with open(os.path.join(sys.argv[1], "two-%d" % effect), "wb") as out:
        out.write(two + frames(1.0, 0.3, 0.9))
