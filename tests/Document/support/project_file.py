#!/usr/bin/env python3
"""Reads a project file with struct, from the file layout alone, and prints
what it holds, one item a line:

  lines <header hex> <product hex>     (each with its LF CR)
  version <u32>
  field <tag> <length>                 for every top-level field, in order
  document <name> <width> <height>
  png <tag> <width> <height> <mode>    a PNG field as Pillow reads it
  layer <paper fields> <record fields>  inside each layer record
  swatches <count> <colour>...
  end <offset> <file size>

  project_file.py FILE [DUMP_PNG_PREFIX]

With DUMP_PNG_PREFIX, every PNG field's bytes are also written to
PREFIX<tag>.png for outside checkers.
"""
import io
import struct
import sys

from PIL import Image


def read_line(data, p):
    end = data.index(b'\n', p)
    end += 1
    if end < len(data) and data[end:end + 1] == b'\r':
        end += 1
    return data[p:end], end


def main():
    data = open(sys.argv[1], 'rb').read()
    dump = sys.argv[2] if len(sys.argv) > 2 else None
    header, p = read_line(data, 0)
    product, p = read_line(data, p)
    out = ['lines %s %s' % (header.hex(), product.hex())]
    out.append('version %d' % struct.unpack_from('<I', data, p))
    p += 4
    while p + 12 <= len(data):
        tag, length = struct.unpack_from('<Iq', data, p)
        payload = data[p + 12:p + 12 + length]
        out.append('field %d %d' % (tag, length))
        if tag == 0xFF003002:
            end = 0
            while payload[end:end + 2] != b'\0\0':
                end += 2
            name = payload[:end].decode('utf-16-le')
            w, h = struct.unpack_from('<ii', payload, end + 2)
            out.append('document %s %d %d' % (name, w, h))
        elif tag in (0xFF003081, 0xFF003011):
            img = Image.open(io.BytesIO(payload))
            img.load()
            out.append('png %d %d %d %s' % (tag, img.size[0], img.size[1], img.mode))
            if dump:
                open('%s%d.png' % (dump, tag), 'wb').write(payload)
        elif tag == 0xFF003086:
            q, paper, count = 0, 0, 0
            while q < length:
                sub, sublength = struct.unpack_from('<Iq', payload, q)
                paper += sub == 0xFF003088
                count += 1
                q += 12 + sublength
            out.append('layer %d %d' % (paper, count))
        elif tag == 0xFF00308F:
            n, = struct.unpack_from('<I', payload, 0)
            colours = struct.unpack_from('<%dI' % n, payload, 4)
            out.append('swatches %d %s' % (n, ' '.join('%08X' % c for c in colours)))
        p += 12 + length
    out.append('end %d %d' % (p, len(data)))
    print('\n'.join(out))


if __name__ == '__main__':
    main()
