#!/usr/bin/env python3
"""Writes a RIFF/WAVE file built field by field with struct, for the sound
reader's tests. Usage: make_wav.py <out> [key=value ...]

Keys: channels, rate, bits, align (block align; default channels*bits/8),
fmtsize (16; larger sizes are padded with a cbSize word and zeros), facts
(number of "fact" chunks before "data"), list (1: a LIST/INFO chunk before
"data"), data (number of sample bytes), silence (frames of silence ending
the data: 0 for 16 bits, 128 for 8), riff (the RIFF size; default the
true size), tag (the first four bytes), datasize (the size written in the
data chunk; default the true one), trailing (bytes after the data chunk).

Prints "<offset of the first sample> <number of sample bytes>".
"""
import struct
import sys


def main():
    out = sys.argv[1]
    args = dict(a.split("=", 1) for a in sys.argv[2:])
    channels = int(args.get("channels", 1))
    rate = int(args.get("rate", 22050))
    bits = int(args.get("bits", 16))
    align = int(args.get("align", channels * bits // 8))
    fmtsize = int(args.get("fmtsize", 16))
    facts = int(args.get("facts", 0))
    listchunk = int(args.get("list", 0))
    count = int(args.get("data", 40))
    tag = args.get("tag", "RIFF").encode("ascii")
    trailing = int(args.get("trailing", 0))

    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    if fmtsize > 16:
        extra = struct.pack("<H", fmtsize - 18) + bytes(fmtsize - 18)
        fmt += extra[: fmtsize - 16]
    body = b"WAVE" + b"fmt " + struct.pack("<I", fmtsize) + fmt
    for i in range(facts):
        body += b"fact" + struct.pack("<I", 4) + struct.pack("<I", count // max(align, 1))
    if listchunk:
        info = b"INFO" + b"ICMT" + struct.pack("<I", 6) + b"hello\0"
        body += b"LIST" + struct.pack("<I", len(info)) + info
    samples = bytes((i * 37 + 11) & 255 for i in range(count))
    silence = int(args.get("silence", 0)) * align
    samples += bytes([128 if bits == 8 else 0]) * silence
    count += silence
    datasize = int(args.get("datasize", count))
    body += b"data" + struct.pack("<I", datasize)
    offset = 8 + len(body)
    body += samples + bytes(trailing)
    riff = int(args.get("riff", len(body)))
    with open(out, "wb") as f:
        f.write(tag + struct.pack("<I", riff) + body)
    print(offset, count)


main()
