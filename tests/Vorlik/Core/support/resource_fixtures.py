#!/usr/bin/env python3
"""Writes resource files and string tables for the reader tests.

The layouts follow the published record formats, written here with `struct`
and Python's codecs, without any of the program's own writers:

  string table record: u32 id, i32 word, name line, value line
  resource record:     u32 type, i32 size (bytes after the size field),
                       u32 id, name line, payload
  'vers' record:       type, size 4, u32 version
  'txlt' payload:      i32 exclusivity, i32 count, count x (line [, i32 id])
  'text' payload:      one text, kept exactly as the line reader returns it

A line is UTF-16LE units followed by a line end; all numbers little-endian.
Four-character codes are u32 values whose first character is the most
significant byte, so they appear reversed in the file.

Usage: resource_fixtures.py <output folder>
Writes fixture.vsf, fixture.vrf, v1.vrf and v3.vrf there.
"""
import os
import struct
import sys

LFCR = "\n\r"


def u16le(text):
    return text.encode("utf-16-le")


def u16be(text):
    return text.encode("utf-16-be")


def code(four):
    return struct.pack("<I", int.from_bytes(four.encode("ascii"), "big"))


def record(four, rid, name_bytes, payload):
    body = struct.pack("<I", rid & 0xFFFFFFFF) + name_bytes + payload
    return code(four) + struct.pack("<i", len(body)) + body


def vers(version):
    return code("vers") + struct.pack("<iI", 4, version)


def text_list(entries, with_ids):
    out = struct.pack("<ii", 0, len(entries))
    for text, eid in entries:
        out += u16le(text + LFCR)
        if with_ids:
            out += struct.pack("<I", eid & 0xFFFFFFFF)
    return out


def string_record(sid, name_bytes, value_bytes, word=0):
    return struct.pack("<Ii", sid, word) + name_bytes + value_bytes


def string_table():
    out = b""
    # Every line end the reader accepts: LF CR, CR LF, LF, CR.
    out += string_record(3000000000, u16le("ProductName" + LFCR), u16le("Fixture" + LFCR), word=-7)
    out += string_record(101, u16le("CrLf\r\n"), u16le("a|b\r\n"))
    out += string_record(102, u16le("LoneLf\n"), u16le("|b\n"))
    out += string_record(103, u16le("LoneCr\r"), u16le("a||b\r"))
    out += string_record(104, u16le("Empty" + LFCR), u16le(LFCR))
    # A value written big-endian after a swapped byte-order mark; the next
    # record's name starts with the mark that switches swapping off again.
    out += string_record(105, u16le("Swapped" + LFCR), b"\xfe\xff" + u16be("Gr\u00fc\u00dfe|zwei" + LFCR))
    out += string_record(106, b"\xff\xfe" + u16le("AfterSwap" + LFCR), u16le("plain" + LFCR))
    # The same id twice: the first load keeps the first unless replacing.
    out += string_record(101, u16le("Again" + LFCR), u16le("second" + LFCR))
    # An id above 2^31 and a value with a character outside Latin-1.
    out += string_record(0xFFFFFFFF, u16le("Top" + LFCR), u16le("\u20ac" + LFCR))
    # The last line has no line end; no unit of it stands for one, so all stay.
    out += string_record(107, u16le("Last" + LFCR), u16le("tailX"))
    return out


def resource_file():
    out = b""
    out += record("text", 5, u16le("Hello" + LFCR), u16le("Hi there") + b"\x00\x00")
    out += record("txlt", 10, u16le("Colours" + LFCR),
                  text_list([("Red", 3000000092), ("Green", -2), ("Blue", 7)], True))
    # The version in the middle of the file holds for the whole file.
    out += vers(2)
    # The same id as the text list, another type: the directory points at the
    # first record of the id and loading this one scans on from there.
    out += record("text", 10, u16le("TenAsText" + LFCR), u16le("ten") + b"\x00\x00")
    # A text kept exactly: ended by LF CR it keeps one LF.
    out += record("text", 6, u16le("WithLineEnd" + LFCR), u16le("line" + LFCR))
    # Byte-swapped text: mark, big-endian units, the mark that ends swapping,
    # then the NUL.
    out += record("text", 7, u16le("Swapped" + LFCR),
                  b"\xfe\xff" + u16be("Gro\u00df") + b"\xff\xfe" + b"\x00\x00")
    # A name ended by CR LF, and a list whose count is 0.
    out += record("txlt", 12, u16le("Empty\r\n"), text_list([], True))
    # A record of a type this program does not know: skipped by its size.
    out += record("zzzz", 13, u16le("Unknown" + LFCR), b"\x01\x02\x03")
    out += record("txlt", 14, u16le("Last" + LFCR), text_list([("only", 99)], True))
    return out


def version_file(version):
    entries = [("one", 1), ("two", 2), ("three", 3)]
    out = vers(version) if version != 1 else b""
    # Version 1 lists have no ids; other versions are written like version 2.
    out += record("txlt", 20, u16le("Three" + LFCR), text_list(entries, version != 1))
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {
        "fixture.vsf": string_table(),
        "fixture.vrf": resource_file(),
        "v1.vrf": version_file(1),
        "v3.vrf": version_file(3),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
