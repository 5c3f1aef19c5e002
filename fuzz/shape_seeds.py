# Writes the seeds of the ShapeWidgetBlocks fuzz target: a kind byte (0
# frame, 1 rounded rectangle, 2 shadow), then a widget data block.
# Usage: shape_seeds.py OUTPUT_FOLDER
import os
import struct
import sys


def tag(t):
    return struct.pack("<I", int.from_bytes(t.encode("ascii"), "big"))


def block(chunks):
    body = b"".join(chunks)
    return struct.pack("<I", len(body)) + body


seeds = {
    "frame": bytes([0]) + block([tag("frcl") + struct.pack("<I", 0x80FF0000), tag("colr") + struct.pack("<I", 0xFF00FF00),
                                 tag("vsbl") + struct.pack("<I", 1)]),
    "panel": bytes([1 + 3 * 9]) + block([tag("rrad") + struct.pack("<f", 7.5), tag("rbwd") + struct.pack("<f", 2.5),
                                         tag("rtbh") + struct.pack("<f", 12.0), tag("rctl") + struct.pack("<I", 0),
                                         tag("rbcl") + struct.pack("<I", 0xFF102030)]),
    "panel-wide-border": bytes([4]) + block([tag("rbwd") + struct.pack("<f", 90.0), tag("rrad") + struct.pack("<f", 40.0)]),
    "shadow": bytes([2 + 3 * 5]) + block([tag("swsb") + struct.pack("<I", 0), tag("swsr") + struct.pack("<I", 1),
                                          tag("swst") + struct.pack("<I", 1), tag("swrd") + struct.pack("<f", 2.0)]),
    "shadow-spread": bytes([5]) + block([tag("swsl") + struct.pack("<I", 1), tag("colr") + struct.pack("<I", 0x40123456)]),
}
os.makedirs(sys.argv[1], exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(sys.argv[1], name), "wb") as out:
        out.write(data)
