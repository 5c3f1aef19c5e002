#!/usr/bin/env python3
"""Reads a layer record with struct, from the record layout alone, and
prints what it holds, one item a line: the record length, every field's tag and
payload length in order (the five channel fields that follow the channel
count included), the properties block, the blend mode, and the paper
image as Pillow decodes it.

  layer_record.py FILE
"""
import io
import struct
import sys


def main():
    data = open(sys.argv[1], 'rb').read()
    tag, record = struct.unpack_from('<Iq', data, 0)
    out = ['record %d %d %d' % (tag, record, len(data) - 12)]
    p = 12
    end = 12 + record
    while p < end:
        tag, length = struct.unpack_from('<Iq', data, p)
        out.append('field %d %d' % (tag, length))
        payload = data[p + 12:p + 12 + length]
        if tag == 0xFF003087:
            colour, = struct.unpack_from('<I', payload, 0)
            floats = list(struct.unpack_from('<7f', payload, 4))
            flags = list(struct.unpack_from('<II', payload, 32))
            out.append('props %d %s %d %d' % (colour, ' '.join('%.9g' % f for f in floats), flags[0], flags[1]))
        elif tag == 0xFF003088:
            from PIL import Image
            img = Image.open(io.BytesIO(payload))
            img.load()
            out.append('png %s %d %d %s' % (img.mode, img.size[0], img.size[1], img.tobytes().hex()))
        elif tag == 0xFF003089:
            out.append('count %d' % struct.unpack_from('<i', payload, 0))
        elif tag == 0xFF00308A:
            w, h, ch, coded = struct.unpack_from('<iiiI', payload, 0)
            out.append('channel %d %d %d %d' % (w, h, ch, coded))
        elif tag == 0xFF003200:
            out.append('negative %d' % struct.unpack_from('<i', payload, 0))
        elif tag == 0xFF003201:
            out.append('mode %d' % struct.unpack_from('<i', payload, 0))
        p += 12 + length
    out.append('end %d' % p)
    print('\n'.join(out))


if __name__ == '__main__':
    main()
