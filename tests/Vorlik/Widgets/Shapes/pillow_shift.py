# Pillow's bilinear affine transform of a raw BGRA picture shifted right by
# dx and down by dy pixels onto a canvas one pixel larger each way:
# argv = width height dx dy in out.
import sys
from PIL import Image

w, h, dx, dy = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
src = Image.frombytes("RGBA", (w, h), open(sys.argv[5], "rb").read(), "raw", "BGRA")
out = src.transform((w + 1, h + 1), Image.Transform.AFFINE, (1, 0, -dx, 0, 1, -dy), Image.Resampling.BILINEAR)
open(sys.argv[6], "wb").write(out.tobytes("raw", "BGRA"))
