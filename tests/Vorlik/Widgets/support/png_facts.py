"""Describes a PNG file from its bytes and, through Pillow, its pixels.

Usage: png_facts.py PICTURE OUT

OUT gets one line "width height bit_depth colour_type chunk,chunk,..." read
from the file's own chunks with the struct module, then the picture laid
over opaque black by Pillow's alpha_composite as 0xAARRGGBB words, little
endian, row by row.
"""
import struct
import sys

from PIL import Image


def chunks(data):
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    at = 8
    names = []
    header = None
    while at < len(data):
        length, = struct.unpack('>I', data[at:at + 4])
        name = data[at + 4:at + 8].decode('ascii')
        if name == 'IHDR':
            header = struct.unpack('>IIBBBBB', data[at + 8:at + 8 + 13])
        names.append(name)
        at += 12 + length
    return header, names


def main():
    picture, out = sys.argv[1], sys.argv[2]
    data = open(picture, 'rb').read()
    header, names = chunks(data)
    image = Image.open(picture).convert('RGBA')
    ground = Image.new('RGBA', image.size, (0, 0, 0, 255))
    laid = Image.alpha_composite(ground, image)
    words = bytearray()
    for r, g, b, a in laid.getdata():
        words += struct.pack('<I', (a << 24) | (r << 16) | (g << 8) | b)
    with open(out, 'wb') as f:
        f.write(('%d %d %d %d %s\n' % (header[0], header[1], header[2], header[3], ','.join(names))).encode('ascii'))
        f.write(bytes(words))


if __name__ == '__main__':
    main()
