#!/usr/bin/env python3
"""Walks an undo page file with struct, from the page layout alone: records
of a 12-byte header {u32 kind, u32 param, u32 count}, the payload (kind 0:
count blocks of 2568 bytes, {u32 x, u32 y, 2560 bytes of cells}; other
kinds: count bytes), and the header again.

  undo_page.py FILE [END]
prints one line per record, "record KIND PARAM COUNT OK" (OK is 1 when the
header copy matches), then for paint records one line per block,
"block X Y HEX" with the block's 2560 cell bytes.
"""
import struct
import sys

data = open(sys.argv[1], 'rb').read()
end = int(sys.argv[2]) if len(sys.argv) > 2 else len(data)
p = 0
while p + 24 <= end:
    kind, param, count = struct.unpack_from('<III', data, p)
    size = count * 2568 if kind == 0 else count
    copy = struct.unpack_from('<III', data, p + 12 + size)
    print('record', kind, param, count, int(copy == (kind, param, count)))
    if kind == 0:
        for i in range(count):
            q = p + 12 + i * 2568
            x, y = struct.unpack_from('<II', data, q)
            print('block', x, y, data[q + 8:q + 2568].hex())
    p += 24 + size
print('end', p)
