# Writes the seeds of the TableWidgetBlocks fuzz target: a geometry byte,
# then a table's widget data block (u32 size, then chunks).
# Usage: table_seeds.py OUTPUT_FOLDER
import os
import struct
import sys


def tag(t):
    return struct.pack("<I", int.from_bytes(t.encode("ascii"), "big"))


def block(chunks):
    body = b"".join(chunks)
    return struct.pack("<I", len(body)) + body


seeds = {
    "colour": bytes([12]) + block([tag("colr") + struct.pack("<I", 0xFF9898B8), tag("vsbl") + struct.pack("<I", 1)]),
    "glow-refused": bytes([3]) + block([tag("glow") + struct.pack("<I", 0)]),
    "short-colour": bytes([40]) + block([tag("colr") + b"\x01\x02"]),
    "empty": bytes([7]) + block([]),
    # Effect payloads as the widget effect reader takes them.
    "shadow": bytes([21]) + block([tag("shad") + struct.pack("<iIfiiiIi", 0, 0x000000, 3.0, 4, 4, 200, 2, 0)]),
    "cutout": bytes([9]) + block([tag("ctot") + struct.pack("<iIfiiii", 2, 0x000000, 1.0, 1, 1, 128, 1)]),
}
os.makedirs(sys.argv[1], exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(sys.argv[1], name), "wb") as out:
        out.write(data)
