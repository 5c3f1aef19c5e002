#!/bin/sh
# swatch_seeds.sh <folder>: seeds for fuzz_SwatchFile, swatch files packed
# with Python's struct module from the file layout: the UTF-16 header line
# ended by LF CR, then {u32 tag, i64 length, i32 count, colours}.
set -eu
out=$1
mkdir -p "$out"
/usr/bin/python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
header = 'Velmora swatch file'.encode('utf-16-le') + b'\n\x00\r\x00'
def field(count, colours, tag=0xFF00308F):
    body = struct.pack('<i', count) + b''.join(struct.pack('<I', c) for c in colours)
    return struct.pack('<Iq', tag, len(body)) + body
seeds = {
    'two': header + field(2, [0xFF6060FF, 0x00FFFFFF]),
    'short-count': header + field(5, [1, 2, 3]),
    'negative-count': header + field(-1, [1]),
    'huge-count': header + field(0x7FFFFFFF, [7] * 8),
    'other-tag': header + field(1, [1], tag=0xFF003003),
    'no-field': header,
    'other-header': 'Velmora preset'.encode('utf-16-le') + b'\n\x00\r\x00' + field(1, [1]),
}
for name, data in seeds.items():
    open(out + '/' + name, 'wb').write(data)
open(out + '/.stamp', 'w').write('')
PY
