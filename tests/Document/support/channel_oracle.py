#!/usr/bin/env python3
"""An independent channel-block coder, written from the layout of a cell
channel block: header {i32 width, i32 height, i32 channel, u32 coded}, then
the rows, raw or as runs of a u32 count word (high bit set: a literal run of
the low bits' cells with one value each; clear: a repeat run with one value).

  channel_oracle.py encode CELLS W H CHANNEL OUT
      CELLS holds W*H ten-byte cells (u32 colour, u16 thickness, u16 wetness,
      u8 gloss, u8 level), row by row; OUT receives the block.
  channel_oracle.py decode BLOCK OUT
      OUT receives the W*H values of the block's channel as u32 words.
"""
import struct
import sys

WIDTHS = [4, 2, 2, 1, 1]
FORMATS = {4: '<I', 2: '<H', 1: '<B'}


def channel_values(cells, w, h, channel):
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            c = cells[(y * w + x) * 10:(y * w + x + 1) * 10]
            colour, thick, wet, gloss, level = struct.unpack('<IHHBB', c)
            row.append([colour, thick, wet, gloss, level][channel])
        rows.append(row)
    return rows


def same(channel, ref, other):
    if channel == 0 and (ref >> 24) == 0:
        return (other >> 24) == 0
    return ref == other


def runs(row, channel):
    """Yields ('rep', x, r) and ('lit', x, n) following the format's rule."""
    x, w = 0, len(row)
    while x < w:
        r = 1
        if x != w - 1:
            while x + r < w and same(channel, row[x], row[x + r]):
                r += 1
        if r >= 2:
            yield ('rep', x, r)
            x += r
            continue
        n, j = 1, x
        while j < w - 1:
            if same(channel, row[j], row[j + 1]):
                break
            n += 1
            j += 1
        yield ('lit', x, n)
        x += n


def encode(rows, w, h, channel):
    vw = WIDTHS[channel]
    fmt = FORMATS[vw]
    raw_size = w * h * vw
    body = bytearray()
    use_rle = False
    if not (w <= 8 or h <= 8 or raw_size <= 16):
        for row in rows:
            for kind, x, n in runs(row, channel):
                if kind == 'rep':
                    body += struct.pack('<I', n) + struct.pack(fmt, row[x])
                else:
                    body += struct.pack('<I', 0x80000000 | n)
                    for v in row[x:x + n]:
                        body += struct.pack(fmt, v)
        use_rle = 16 + len(body) < raw_size - 10
    if not use_rle:
        body = bytearray()
        for row in rows:
            for v in row:
                body += struct.pack(fmt, v)
    return struct.pack('<iiiI', w, h, channel, 1 if use_rle else 0) + bytes(body)


def decode(block):
    w, h, channel, coded = struct.unpack_from('<iiiI', block, 0)
    vw = WIDTHS[channel]
    fmt = FORMATS[vw]
    p = 16
    out = []
    for _ in range(h):
        if not coded:
            for _ in range(w):
                out.append(struct.unpack_from(fmt, block, p)[0])
                p += vw
            continue
        x = 0
        while x < w:
            word = struct.unpack_from('<I', block, p)[0]
            p += 4
            n = word & 0x7FFFFFFF
            if word & 0x80000000:
                for _ in range(n):
                    out.append(struct.unpack_from(fmt, block, p)[0])
                    p += vw
            else:
                v = struct.unpack_from(fmt, block, p)[0]
                p += vw
                out.extend([v] * n)
            x += n
    return b''.join(struct.pack('<I', v) for v in out)


def main():
    if sys.argv[1] == 'encode':
        cells = open(sys.argv[2], 'rb').read()
        w, h, channel = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
        open(sys.argv[6], 'wb').write(encode(channel_values(cells, w, h, channel), w, h, channel))
    elif sys.argv[1] == 'decode':
        open(sys.argv[3], 'wb').write(decode(open(sys.argv[2], 'rb').read()))
    else:
        sys.exit(2)


if __name__ == '__main__':
    main()
