#!/usr/bin/env python3
"""Swatch files built with struct from the file layout alone: a UTF-16LE
header line ended by LF CR, then one record {u32 tag, i64 length, i32 count,
count x u32 colour}, nothing after it.

  swatch_file.py build OUT HEADER TAG COUNT COLOUR...
      TAG, COUNT and the colours in any base int() takes (0x...); COUNT may
      differ from the number of colours given. The length is 4 + 4 x the
      colours actually written. HEADER '-' writes no header line.
"""
import struct
import sys


def main():
    out, header, tag, count = sys.argv[2], sys.argv[3], int(sys.argv[4], 0), int(sys.argv[5], 0)
    colours = [int(c, 0) for c in sys.argv[6:]]
    data = b'' if header == '-' else header.encode('utf-16-le') + b'\n\x00\r\x00'
    data += struct.pack('<Iqi', tag, 4 + 4 * len(colours), count)
    data += b''.join(struct.pack('<I', c) for c in colours)
    open(out, 'wb').write(data)


if __name__ == '__main__':
    main()
