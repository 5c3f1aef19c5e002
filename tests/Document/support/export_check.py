#!/usr/bin/env python3
"""Opens an exported painting with Pillow and writes its pixels as RGBA.

  export_check.py FILE OUT
Prints "FORMAT WIDTH HEIGHT"; OUT receives WIDTH × HEIGHT × 4 bytes.
"""
import sys

from PIL import Image

with Image.open(sys.argv[1]) as image:
    image.load()
    print(image.format, image.width, image.height)
    with open(sys.argv[2], 'wb') as f:
        f.write(image.convert('RGBA').tobytes())
