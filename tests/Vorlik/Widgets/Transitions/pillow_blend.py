# Pillow's blend of two RGBA pictures of the same size, read and written as
# raw bytes in memory order B, G, R, A: argv = width height alpha from to out.
import sys
from PIL import Image

w, h, alpha = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])


def load(path):
    return Image.frombytes("RGBA", (w, h), open(path, "rb").read(), "raw", "BGRA")


out = Image.blend(load(sys.argv[4]), load(sys.argv[5]), alpha)
open(sys.argv[6], "wb").write(out.tobytes("raw", "BGRA"))
