#!/usr/bin/env python3
"""Changes settings inside a layer record, from the record layout alone:
the record's own field {u32 tag, i64 length}, then fields of the same form;
the properties block (tag 0xFF003087) holds u32 paperColour, seven f32
(paperGloss, grainDepth, paperValueLevel, grainScale, paperExtra, opacity,
paperOpacity) and two u32 flags; the blend mode field (0xFF003201) an i32.

  layer_patch.py IN OUT [layer=N] NAME=VALUE...
      IN is a layer record, or a painting (two lines ended by LF CR, a u32
      version word, then top-level fields), whose Nth layer record (from 0,
      the first unless given) is changed. NAME is gloss, depth, level,
      scale, extra, opacity or paper (a float: a number, inf, nan, or max
      or -max for the largest single), colour, visible or fill (a u32), or
      mode (an i32)
"""
import struct
import sys

PROPERTIES = 0xFF003087
MODE = 0xFF003201
FLOATS = ('gloss', 'depth', 'level', 'scale', 'extra', 'opacity', 'paper')
WORDS = {'colour': 0, 'visible': 32, 'fill': 36}
LARGEST_SINGLE = 3.4028234663852886e38


RECORD = 0xFF003086


def fields(data, start):
    """Offsets and tags of the fields inside the record at start."""
    _, length = struct.unpack_from('<Iq', data, start)
    p, end = start + 12, start + 12 + length
    while p < end:
        tag, size = struct.unpack_from('<Iq', data, p)
        yield p, tag
        p += 12 + size


def record_start(data, index):
    """Where the layer record is: the file itself, or a painting's Nth."""
    if struct.unpack_from('<I', data, 0)[0] == RECORD:
        return 0
    p = 0
    for _ in range(2):
        p = data.index(b'\n\r', p) + 2
    p += 4
    while p < len(data):
        tag, size = struct.unpack_from('<Iq', data, p)
        if tag == RECORD:
            if index == 0:
                return p
            index -= 1
        p += 12 + size
    raise SystemExit('no such layer record')


def single(text):
    if text == 'max':
        return LARGEST_SINGLE
    if text == '-max':
        return -LARGEST_SINGLE
    return float(text)


def main():
    data = bytearray(open(sys.argv[1], 'rb').read())
    changes = sys.argv[3:]
    index = 0
    if changes and changes[0].startswith('layer='):
        index = int(changes.pop(0).split('=', 1)[1])
    offsets = {tag: p + 12 for p, tag in fields(data, record_start(data, index))}
    for change in changes:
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
