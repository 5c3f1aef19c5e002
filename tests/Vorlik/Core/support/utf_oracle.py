#!/usr/bin/env python3
"""Decodes test inputs with Python's codecs, an oracle independent of ours.

Each input line is "8 <hex>" (UTF-8 bytes to decode) or "16 <hex>" (UTF-16LE
units to encode). Every ill-formed part is replaced by U+FFFD, the way Python
does it (one replacement per maximal ill-formed subpart). Each output line
is the hex of the result: UTF-16LE for "8", UTF-8 for "16".
"""
import sys

for line in sys.stdin:
    kind, _, data = line.strip().partition(" ")
    raw = bytes.fromhex(data)
    if kind == "8":
        out = raw.decode("utf-8", "replace").encode("utf-16-le", "surrogatepass")
    else:
        out = raw.decode("utf-16-le", "replace").encode("utf-8")
    print(out.hex())
