#!/usr/bin/env python3
"""The voice's refill, computed from its published formula in single
precision with NumPy, as an oracle for the sound player's tests.

Usage: fill_buffer.py <samples.raw> <bits> <channels> <semitones> <plays> <calls> <out.raw>
Runs <calls> refills of a 16384-byte buffer, writes their bytes one after
another to <out.raw> and prints the byte count of each refill.
"""
import sys

import numpy as np

f32 = np.float32
BUFFER = 16384


def nearest(v):
    return int(v + 0.5) if v > 0 else int(v - 0.5)


def main():
    raw, bits, channels, semitones, plays, calls, out = sys.argv[1:8]
    bits, channels, semitones, plays, calls = int(bits), int(channels), int(semitones), int(plays), int(calls)
    data = open(raw, "rb").read()
    per_frame = (bits // 8) * channels
    samples = np.frombuffer(data, dtype="<i2" if bits == 16 else "u1").astype(np.int64)
    frames = len(data) // per_frame
    step = f32(2.0 ** (semitones / 12.0))
    state = {"position": f32(0.0), "plays": plays}
    results = []
    lengths = []
    for _ in range(calls):
        buf = []
        position = state["position"]
        if position >= 1.0 or state["plays"] == 0 or frames < 3:
            lengths.append(0)
            continue
        last = f32(frames - 2)
        filled = 0
        room = (BUFFER - filled) // per_frame
        while room >= 256:
            start = f32(last * position)
            end = f32(start + f32(f32(room) * step))
            if end > last:
                end = last
            position = min(f32(1.0), f32(end / last))
            if position >= 1.0:
                if state["plays"] >= 1:
                    state["plays"] -= 1
                if state["plays"] > 0 or state["plays"] == -1:
                    position = f32(0.0)
            n = nearest(f32(f32(end - start) / step))
            n = min(n, room)
            for i in range(n):
                if step == 1.0:
                    k = nearest(start) + i
                    for c in range(channels):
                        buf.append(samples[k * channels + c])
                    continue
                q = nearest(float(f32(f32(f32(i) * step) + start)) * 256.0)
                k, w = q >> 8, (q & 255) + 1
                k1 = min(k + 1, frames - 1)
                for c in range(channels):
                    a, b = samples[k * channels + c], samples[k1 * channels + c]
                    buf.append(a + (((b - a) * w) >> 8))
            filled += n * per_frame
            if state["plays"] == 0 or position >= 1.0:
                break
            room = (BUFFER - filled) // per_frame
        state["position"] = position
        lengths.append(filled)
        arr = np.array(buf, dtype=np.int64)
        if bits == 16:
            results.append(((arr + 65536) % 65536).astype("<u2").tobytes())
        else:
            results.append((arr % 256).astype("u1").tobytes())
    open(out, "wb").write(b"".join(results))
    print(" ".join(str(n) for n in lengths))


main()
