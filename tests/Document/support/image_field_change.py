#!/usr/bin/env python3
"""Changes one image field of a painting file the program wrote, from the
file layout alone: two 8-bit lines ending LF CR, a u32 version word, then
fields {u32 tag; i64 length; payload}, little-endian. A layer record's
payload is its own fields; its length is made to match the changed field.

  image_field_change.py IN OUT WHERE CHANGE

WHERE is 'tracing' (the tracing image field) or 'paper=N' (the paper image
field of the Nth layer record, from 0). CHANGE is one of:
  flip-width   the top bit of the PNG header's width flipped
  claim=WxH    the PNG header's width and height set to W and H
  cut          the PNG cut to its first half
  noise=N      N bytes of noise in place of the PNG
  jpeg=WxH     a small JPEG written by Pillow in place of the PNG, its
               frame header's size then set to W and H
The header's checksum is made again after a change of the PNG's header, so
only the size it claims is wrong.
"""
import io
import random
import struct
import sys
import zlib

TRACING = 0xFF003011
LAYER = 0xFF003086
PAPER = 0xFF003088


def fields(data, at=0):
    out = []
    while at + 12 <= len(data):
        tag, length = struct.unpack_from('<Iq', data, at)
        if length <= 0 or length > len(data) - at - 12:
            raise SystemExit('a field runs past the end at %d' % at)
        out.append((tag, data[at + 12:at + 12 + length]))
        at += 12 + length
    if at != len(data):
        raise SystemExit('bytes left over at %d' % at)
    return out


def join(parts):
    return b''.join(struct.pack('<Iq', tag, len(payload)) + payload for tag, payload in parts)


def with_header_checksum(png):
    return png[:29] + struct.pack('>I', zlib.crc32(png[12:29])) + png[33:]


# A 64 x 48 JPEG of one scan whose frame (SOF0) claims W x H.
def jpeg_claiming(w, h):
    from PIL import Image
    out = io.BytesIO()
    Image.new('RGB', (64, 48), (200, 120, 30)).save(out, 'JPEG', quality=80)
    data = bytearray(out.getvalue())
    at = 2
    while data[at] == 0xFF and data[at + 1] != 0xC0:
        at += 2 + struct.unpack_from('>H', data, at + 2)[0]
    if data[at:at + 2] != b'\xff\xc0':
        raise SystemExit('the JPEG has no baseline frame header')
    struct.pack_into('>HH', data, at + 5, h, w)
    return bytes(data)


def changed(png, change):
    if change.startswith('jpeg='):
        w, h = (int(v) for v in change[5:].split('x'))
        return jpeg_claiming(w, h)
    if png[:8] != b'\x89PNG\r\n\x1a\n' or png[12:16] != b'IHDR':
        raise SystemExit('the field holds no PNG')
    if change == 'flip-width':
        return with_header_checksum(png[:16] + bytes([png[16] ^ 0x80]) + png[17:])
    if change.startswith('claim='):
        w, h = (int(v) for v in change[6:].split('x'))
        return with_header_checksum(png[:16] + struct.pack('>II', w, h) + png[24:])
    if change == 'cut':
        return png[:len(png) // 2]
    if change.startswith('noise='):
        return random.Random(11).randbytes(int(change[6:]))
    raise SystemExit('unknown change ' + change)


def main():
    source, target, where, change = sys.argv[1:5]
    data = open(source, 'rb').read()
    head = data.index(b'\n', data.index(b'\n') + 2) + 2 + 4
    top = fields(data, head)
    done = False
    if where == 'tracing':
        for i, (tag, payload) in enumerate(top):
            if tag == TRACING and not done:
                top[i] = (tag, changed(payload, change))
                done = True
    elif where.startswith('paper='):
        wanted = int(where[6:])
        layers = [i for i, (tag, _) in enumerate(top) if tag == LAYER]
        inner = fields(top[layers[wanted]][1])
        for j, (tag, payload) in enumerate(inner):
            if tag == PAPER and not done:
                inner[j] = (tag, changed(payload, change))
                done = True
        top[layers[wanted]] = (LAYER, join(inner))
    if not done:
        raise SystemExit('no such field: ' + where)
    with open(target, 'wb') as out:
        out.write(data[:head] + join(top))


if __name__ == '__main__':
    main()
