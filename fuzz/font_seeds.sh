#!/bin/sh
# font_seeds.sh <folder>: seeds for fuzz_FontRecord, the payloads of 'font'
# records (a little-endian byte count, then the font file) made from the
# Debian faces the program embeds: whole, cut short, and with a count that
# runs past the record.
set -eu
out=$1
mkdir -p "$out"
/usr/bin/python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
faces = {
    'dejavu': '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
    'liberation': '/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf',
}
for name, path in faces.items():
    data = open(path, 'rb').read()
    def write(tag, count, body):
        open('%s/%s-%s' % (out, name, tag), 'wb').write(struct.pack('<I', count) + body)
    write('whole', len(data), data)
    for cut in (12, 300, 4096, len(data) // 2):
        write('cut%d' % cut, cut, data[:cut])
    write('long', len(data) + 1, data)
PY
