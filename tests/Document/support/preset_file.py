#!/usr/bin/env python3
"""Preset files built and read with struct, from the file layout alone:
a UTF-16LE header line ended by LF CR, then records {u32 tag, i64 length,
payload}.

  preset_file.py write OUT HEADER FIELD...
      FIELD is TAG=KIND:VALUE with KIND u32, i32, f32 (a float or nan/inf),
      text (UTF-16LE + LF CR), hex (raw payload bytes), or bare:LENGTH (the
      tag and that length, no payload)
  preset_file.py dump IN
      prints the header text, then one line per record: TAG LENGTH HEX
"""
import struct
import sys


def line(text):
    return text.encode('utf-16-le') + b'\n\x00\r\x00'


def record(field):
    tag, rest = field.split('=', 1)
    kind, value = rest.split(':', 1)
    tag = int(tag)
    if kind == 'bare':
        return struct.pack('<Iq', tag, int(value))
    if kind == 'u32':
        payload = struct.pack('<I', int(value, 0))
    elif kind == 'i32':
        payload = struct.pack('<i', int(value, 0))
    elif kind == 'f32':
        payload = struct.pack('<f', float(value))
    elif kind == 'text':
        payload = line(value)
    elif kind == 'hex':
        payload = bytes.fromhex(value)
    else:
        raise SystemExit('unknown kind ' + kind)
    return struct.pack('<Iq', tag, len(payload)) + payload


def main():
    if sys.argv[1] == 'write':
        data = line(sys.argv[3]) if sys.argv[3] != '-' else b''
        for field in sys.argv[4:]:
            data += record(field)
        open(sys.argv[2], 'wb').write(data)
        return
    data = open(sys.argv[2], 'rb').read()
    end = data.find(b'\n\x00\r\x00')
    print(data[:end].decode('utf-16-le'))
    p = end + 4
    while p < len(data):
        tag, length = struct.unpack_from('<Iq', data, p)
        print(tag, length, data[p + 12:p + 12 + length].hex())
        p += 12 + length


if __name__ == '__main__':
    main()
