#!/bin/sh
# effect_seeds.sh <folder>: seeds for fuzz_WidgetEffects, packed with
# Python's struct module from the chunk layouts: the four leading bytes
# (tag choice, image flag, width - 1, height - 1), then each effect's
# payload whole, with a gradient point, and cut short.
set -eu
out=$1
mkdir -p "$out"
/usr/bin/python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
payloads = {
    0: struct.pack('<iIfiiiIi', 0, 0x000000, 3.0, 4, 4, 200, 2, 0),
    1: struct.pack('<iIfiiiIi', 1, 0xFFFF00, 5.0, 0, 0, 100, 1, 2),
    2: struct.pack('<iIfiiii', 2, 0x000000, 1.0, 1, 1, 128, 1),
    3: struct.pack('<iIIIIIIIIIfii', 3, 0xA0FFFFFF, 0xA0FFFFFF, 0x80000000, 0x80000000, 1, 1, 0, 0, 2, 1.0, 255, 1),
    4: struct.pack('<ifiiffiIfii', 0, 0.25, 6, 1, 0.3, 0.7, 1, 0xFF00FF00, 0.5, 255, 5),
    5: b'',
}
for kind, body in payloads.items():
    for image in (0, 1):
        head = bytes([kind, image, 40, 23])
        open('%s/effect-%d-%d' % (out, kind, image), 'wb').write(head + body)
        if body:
            open('%s/effect-%d-%d-cut' % (out, kind, image), 'wb').write(head + body[:len(body) // 2])
PY
touch "$out/.stamp"
