"""Writes a 16-bit Photoshop document whose merged image is PackBits-packed
the way image editors pack it: every row is the byte string of its
big-endian samples, and the row counts are byte counts.

    psd16_reference.py OUT.psd grey|rgb WIDTH HEIGHT SEED

The document follows the published file layout (header, empty colour mode
data, empty resources, empty layer section, merged image). Standard output
is "WIDTH HEIGHT" and a newline, then the image as 8-bit R, G, B, A bytes:
the high byte of every sample, alpha 255."""

import random
import struct
import sys


def packbits(data):
    """PackBits of a byte string: runs of 2 to 128 equal bytes as one
    header byte 1 - n and the byte, everything else as literals of at most
    128 bytes behind a header byte n - 1."""
    out = bytearray()
    i = 0
    n = len(data)
    while i < n:
        run = 1
        while i + run < n and run < 128 and data[i + run] == data[i]:
            run += 1
        if run >= 2:
            out.append((257 - run) & 0xFF)
            out.append(data[i])
            i += run
            continue
        start = i
        while i < n and i - start < 128:
            if i + 1 < n and data[i + 1] == data[i]:
                break
            i += 1
        out.append(i - start - 1)
        out += data[start:i]
    return bytes(out)


def sample_rows(rng, width, height):
    """Rows of 16-bit samples with stretches of equal values, equal high
    bytes over different low bytes, and plain noise, so that runs and
    literals of every length meet the row ends."""
    rows = []
    for _ in range(height):
        row = []
        while len(row) < width:
            kind = rng.randrange(3)
            length = rng.randrange(1, 140)
            if kind == 0:
                row += [rng.randrange(65536)] * length
            elif kind == 1:
                high = rng.randrange(256) << 8
                row += [high | rng.randrange(256) for _ in range(length)]
            else:
                row += [rng.randrange(65536) for _ in range(length)]
        rows.append(row[:width])
    return rows


def main():
    path, mode, width, height, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    channels = {"grey": 1, "rgb": 3}[mode]
    rng = random.Random(seed)
    planes = [sample_rows(rng, width, height) for _ in range(channels)]

    packed = [[packbits(struct.pack(">%dH" % width, *row)) for row in plane] for plane in planes]
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, channels, height, width, 16, 1 if mode == "grey" else 3)
    body = bytearray(header)
    body += struct.pack(">I", 0)  # colour mode data
    body += struct.pack(">I", 0)  # image resources
    body += struct.pack(">I", 0)  # layer section
    body += struct.pack(">H", 1)
    for plane in packed:
        for row in plane:
            body += struct.pack(">H", len(row))
    for plane in packed:
        for row in plane:
            body += row
    with open(path, "wb") as f:
        f.write(body)

    out = bytearray()
    for y in range(height):
        for x in range(width):
            high = [plane[y][x] >> 8 for plane in planes]
            if mode == "grey":
                out += bytes([high[0], high[0], high[0], 255])
            else:
                out += bytes([high[0], high[1], high[2], 255])
    sys.stdout.buffer.write(b"%d %d\n" % (width, height))
    sys.stdout.buffer.write(bytes(out))


main()
