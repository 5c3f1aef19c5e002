"""Reference text rendering for the text renderer's tests, from Pillow's
FreeType glyphs (basic layout, the same font file and pixel size) and NumPy.

  gamma G
      the dark table round(255 (c/255)^G) then the light table
      round(255 (c/255)^(1/G)), halves away from zero: 512 numbers.
  advances FONT SIZE TEXT
      Pillow's advance of each character, in pixels.
  render FONT SIZE W H X Y TABLE KERNED TEXT
      the W x H coverage of TEXT drawn with its line box's top-left corner
      at (X, Y), as hexadecimal rows. TABLE is dark, light or none (the gamma
      tables for 1.3). KERNED 1 lays the whole text out with Pillow (the
      face's kerning applied); 0 sets each glyph at the sum of the advances
      before it. The baseline lies where the lowest point of the face's
      bounding box touches the bottom of the line box, the box being as tall
      as the larger of the bounding box and the face's line height.
"""
import struct
import sys

import numpy as np
from PIL import ImageFont

GAMMA = 1.3


def tables(gamma):
    c = np.arange(256, dtype=np.float64) / 255.0
    dark = np.floor(255.0 * c ** gamma + 0.5).astype(np.uint8)
    light = np.floor(255.0 * c ** (1.0 / gamma) + 0.5).astype(np.uint8)
    return dark, light


def head_box(path):
    data = open(path, 'rb').read()
    count = struct.unpack('>H', data[4:6])[0]
    for i in range(count):
        tag, _, offset, _ = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        if tag == b'head':
            units = struct.unpack('>H', data[offset + 18:offset + 20])[0]
            y_min, y_max = struct.unpack('>hxxh', data[offset + 38:offset + 44])
            return units, y_min, y_max
    raise SystemExit('no head table')


def font_of(path, size):
    return ImageFont.truetype(path, size, layout_engine=ImageFont.Layout.BASIC)


def place(canvas, mask, left, top):
    h, w = mask.shape
    H, W = canvas.shape
    y0, x0 = max(top, 0), max(left, 0)
    y1, x1 = min(top + h, H), min(left + w, W)
    if y0 >= y1 or x0 >= x1:
        return
    part = mask[y0 - top:y1 - top, x0 - left:x1 - left]
    np.maximum(canvas[y0:y1, x0:x1], part, out=canvas[y0:y1, x0:x1])


def glyph(font, text):
    mask, offset = font.getmask2(text, mode='L', anchor='ls')
    array = np.array(mask, dtype=np.uint8).reshape(mask.size[1], mask.size[0])
    return array, offset


def render(path, size, W, H, X, Y, table, kerned, text):
    font = font_of(path, size)
    units, y_min, y_max = head_box(path)
    per_unit = size / units
    line_height = int(max(per_unit * (y_max - y_min), font.font.height))
    value = ((H - 1) - Y - line_height + (-y_min) * per_unit) * 64
    baseline = int(np.floor(value + 0.5)) if value > 0 else -int(np.floor(-value + 0.5))
    baseline = (baseline + 32) & ~63
    row = H - 1 - (baseline >> 6)
    canvas = np.zeros((H, W), dtype=np.uint8)
    if kerned:
        mask, (ox, oy) = glyph(font, text)
        place(canvas, mask, X + ox, row + oy)
    else:
        pen = 0
        for ch in text:
            mask, (ox, oy) = glyph(font, ch)
            if ch != ' ':
                place(canvas, mask, X + pen + ox, row + oy)
            pen += int(round(font.getlength(ch)))
    dark, light = tables(GAMMA)
    if table == 'dark':
        canvas = dark[canvas]
    elif table == 'light':
        canvas = light[canvas]
    for line in canvas:
        print(line.tobytes().hex())


def main(argv):
    if argv[0] == 'gamma':
        dark, light = tables(float(argv[1]))
        print(' '.join(str(v) for v in list(dark) + list(light)))
    elif argv[0] == 'advances':
        font = font_of(argv[1], int(argv[2]))
        print(' '.join(repr(font.getlength(ch)) for ch in argv[3]))
    elif argv[0] == 'render':
        path, size, W, H, X, Y, table, kerned, text = argv[1:10]
        render(path, int(size), int(W), int(H), int(X), int(Y), table, kerned == '1', text)
    else:
        raise SystemExit('unknown command ' + argv[0])


main(sys.argv[1:])
