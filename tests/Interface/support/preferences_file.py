"""Reads and writes Velmora's preferences file with Python's struct alone,
from the published layout: fields of {u32 tag, u64 length, payload},
little-endian, one after another.

  preferences_file.py read FILE
      One line a field: the tag in hexadecimal, the length, and the value as
      the tag's kind gives it (a signed or unsigned 32-bit integer, a float
      to 9 significant digits, for a tool block "tool" and its first 32-bit
      integer, otherwise the bytes in hexadecimal). A last line "cut" when
      the file ends inside a field.
  preferences_file.py write FILE FIELD...
      Writes the fields in order. A field is TAG:KIND:VALUE with KIND one of
      i (int32), u (uint32), f (float32), x (bytes in hexadecimal), or
      TAG:raw:LENGTH:HEX for a field whose length says LENGTH whatever
      bytes follow, and cut:N ends the file N bytes before its end."""

import struct
import sys

FLOATS = {0xFF00308E, 0xFF00301F, 0xFF00309C, 0xFF00309D, 0xFF00309E, 0xFF00309F}
UNSIGNED = {0xFF0030A1}
TOOL = 0xFF003082


def read(path):
    data = open(path, "rb").read()
    at = 0
    lines = []
    while at < len(data):
        if at + 12 > len(data):
            lines.append("cut")
            break
        tag, length = struct.unpack_from("<IQ", data, at)
        at += 12
        payload = data[at:at + length]
        if len(payload) < length:
            lines.append("cut")
            break
        at += length
        if tag == TOOL:
            value = "tool %d" % struct.unpack_from("<i", payload)[0]
        elif length != 4:
            value = payload.hex()
        elif tag in FLOATS:
            value = "%.9g" % struct.unpack("<f", payload)[0]
        elif tag in UNSIGNED:
            value = "%d" % struct.unpack("<I", payload)[0]
        else:
            value = "%d" % struct.unpack("<i", payload)[0]
        lines.append("%08X %d %s" % (tag, length, value))
    print("\n".join(lines))


def payload_of(kind, value):
    if kind == "i":
        return struct.pack("<i", int(value, 0))
    if kind == "u":
        return struct.pack("<I", int(value, 0))
    if kind == "f":
        return struct.pack("<f", float(value))
    if kind == "x":
        return bytes.fromhex(value)
    raise SystemExit("unknown kind " + kind)


def write(path, fields):
    out = b""
    cut = 0
    for field in fields:
        parts = field.split(":")
        if parts[0] == "cut":
            cut = int(parts[1])
            continue
        tag = int(parts[0], 0)
        if parts[1] == "raw":
            out += struct.pack("<IQ", tag, int(parts[2], 0)) + bytes.fromhex(parts[3])
            continue
        payload = payload_of(parts[1], parts[2])
        out += struct.pack("<IQ", tag, len(payload)) + payload
    if cut:
        out = out[:-cut]
    open(path, "wb").write(out)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2])
    else:
        write(sys.argv[2], sys.argv[3:])
