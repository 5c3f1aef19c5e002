#!/usr/bin/env python3
"""Changes settings inside a layer record, from the record layout alone:
the record's own field {u32 tag, i64 length}, then fields of the same form;
the properties block (tag 0xFF003087) holds u32 paperColour, seven f32
(paperGloss, grainDepth, paperValueLevel, grainScale, paperExtra, opacity,
paperOpacity) and two u32 flags; the blend mode field (0xFF003201) an i32.

  layer_patch.py IN OUT NAME=VALUE...
      NAME is gloss, depth, level, scale, extra, opacity or paper (a float:
      a number, inf, nan or max for the largest single), colour, visible or
      fill (a u32), or mode (an i32)
"""
import struct
import sys

PROPERTIES = 0xFF003087
MODE = 0xFF003201
FLOATS = ('gloss', 'depth', 'level', 'scale', 'extra', 'opacity', 'paper')
WORDS = {'colour': 0, 'visible': 32, 'fill': 36}
LARGEST_SINGLE = 3.4028234663852886e38


def fields(data):
    """Offsets and tags of the fields inside the record."""
    _, length = struct.unpack_from('<Iq', data, 0)
    p, end = 12, 12 + length
    while p < end:
        tag, size = struct.unpack_from('<Iq', data, p)
        yield p, tag
        p += 12 + size


def single(text):
    if text == 'max':
        return LARGEST_SINGLE
    if text == '-max':
        return -LARGEST_SINGLE
    return float(text)


def main():
    data = bytearray(open(sys.argv[1], 'rb').read())
    offsets = {tag: p + 12 for p, tag in fields(data)}
    for change in sys.argv[3:]:
        name, value = change.split('=', 1)
        if name in FLOATS:
            struct.pack_into('<f', data, offsets[PROPERTIES] + 4 + 4 * FLOATS.index(name), single(value))
        elif name in WORDS:
            struct.pack_into('<I', data, offsets[PROPERTIES] + WORDS[name], int(value, 0) & 0xFFFFFFFF)
        elif name == 'mode':
            struct.pack_into('<i', data, offsets[MODE], int(value, 0))
        else:
            raise SystemExit('unknown setting ' + name)
    open(sys.argv[2], 'wb').write(bytes(data))


if __name__ == '__main__':
    main()
