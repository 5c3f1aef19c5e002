#!/bin/sh
# toolsettings_seeds.sh <folder>: seeds for fuzz_ToolSettings, settings
# blocks packed with Python's struct module from the block layout: the id,
# the common length and its fields (short, as written and long), the own
# length and the sampler's two switches (whole, empty and cut short).
set -eu
out=$1
mkdir -p "$out"
/usr/bin/python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
def block(tool, common, own):
    return struct.pack('<iI', tool, len(common)) + common + struct.pack('<I', len(own)) + own
full = struct.pack('<ifIifI', 3, 2.5, 1, 900, 0.75, 1)
seeds = {
    'sampler': block(4909, full, struct.pack('<II', 1, 0)),
    'sampler-empty-own': block(4909, full, b''),
    'sampler-short-own': block(4909, full, struct.pack('<I', 1)),
    'move-short-common': block(4910, struct.pack('<i', 7), b''),
    'zoom-long-common': block(4912, full + bytes(16), b''),
    'pencil': block(4901, full, struct.pack('<ff', 0.6, 0.9)),
    'pencil-side-only': block(4901, full, struct.pack('<f', 0.4)),
    'pencil-odd-floats': block(4901, full, struct.pack('<ff', 2.979, float('nan'))),
    'eraser': block(4906, full, struct.pack('<f', 0.2)),
    'eraser-odd-float': block(4906, full, struct.pack('<f', float('-inf'))),
    'pen': block(4904, full, struct.pack('<ffI', 0.25, 0.75, 1)),
    'pen-two-floats': block(4904, full, struct.pack('<ff', 0.25, 0.75)),
    'pen-odd-floats': block(4904, full, struct.pack('<ffI', float('nan'), 3.5, 7)),
    'knife': block(4905, full, struct.pack('<I', 1)),
    'knife-short-own': block(4905, full, b'\x01\x00'),
    'smudge': block(4907, full, struct.pack('<I', 5)),
    'oil': block(4900, full, struct.pack('<ffI', 0.7, 0.3, 1)),
    'oil-two-floats': block(4900, full, struct.pack('<ff', 0.7, 0.3)),
    'oil-odd-floats': block(4900, full, struct.pack('<ffI', float('inf'), float('nan'), 9)),
    'crayon': block(4902, full, struct.pack('<f', 0.8)),
    'crayon-odd-float': block(4902, full, struct.pack('<f', float('nan'))),
    'chalk': block(4903, full, b''),
    'chalk-stray-own': block(4903, full, struct.pack('<f', 0.5)),
    'rotate-odd-floats': block(4911, struct.pack('<ifIifI', -5, float('nan'), 2, -1, float('inf'), 7), b''),
}
# Wet media and effects: tube, roller, glitter and airbrush.
seeds.update({
    'tube': block(4908, full, b''),
    'roller': block(4915, full, struct.pack('<ff', 0.3, 0.9)),
    'roller-one-float': block(4915, full, struct.pack('<f', 0.3)),
    'roller-cut-float': block(4915, full, struct.pack('<f', 0.3) + b'\x01\x02'),
    'roller-odd-floats': block(4915, full, struct.pack('<ff', float('nan'), 7.5)),
    'glitter': block(4913, full, struct.pack('<fffi', 0.1, 0.6, 0.2, 3)),
    'glitter-no-choice': block(4913, full, struct.pack('<fff', 0.1, 0.6, 0.2)),
    'glitter-odd-choice': block(4913, full, struct.pack('<fffi', float('-inf'), -2.0, 0.2, -3)),
    'glitter-two-floats': block(4913, full, struct.pack('<ff', 0.1, 0.6)),
    'airbrush': block(4914, full, struct.pack('<ffI', 0.4, 0.7, 1)),
    'airbrush-floats-only': block(4914, full, struct.pack('<ff', 0.4, 0.7)),
    'airbrush-odd': block(4914, full, struct.pack('<ffI', float('nan'), 3.0, 5)),
})
for name, data in seeds.items():
    with open(f'{out}/{name}', 'wb') as f:
        f.write(data)
PY
touch "$out/.stamp"
