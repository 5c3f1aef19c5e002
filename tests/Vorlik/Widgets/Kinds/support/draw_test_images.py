"""Draws the test images of the image and mask widget tests.

Usage: draw_test_images.py FOLDER

Each picture is a PNG written with stored (uncompressed) deflate blocks, so
the bytes are the same on every machine: 8-bit RGBA for the image widgets,
8-bit grey for the masks, never a bKGD chunk.
"""
import struct
import sys
import zlib


def stored_deflate(data):
    # zlib header, stored blocks of at most 65535 bytes, Adler-32.
    out = bytearray(b'\x78\x01')
    for start in range(0, max(len(data), 1), 65535):
        block = data[start:start + 65535]
        final = 1 if start + 65535 >= len(data) else 0
        out += struct.pack('<BHH', final, len(block), len(block) ^ 0xFFFF) + block
    out += struct.pack('>I', zlib.adler32(data) & 0xFFFFFFFF)
    return bytes(out)


def chunk(kind, body):
    return (struct.pack('>I', len(body)) + kind + body
            + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))


def png(width, height, colour_type, rows):
    header = struct.pack('>IIBBBBB', width, height, 8, colour_type, 0, 0, 0)
    raw = b''.join(b'\x00' + bytes(row) for row in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', stored_deflate(raw))
            + chunk(b'IEND', b''))


def rgba(width, height, pixel):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            row += pixel(x, y)
        rows.append(row)
    return png(width, height, 6, rows)


def grey(width, height, value):
    return png(width, height, 0, [[value(x, y) for x in range(width)] for y in range(height)])


PICTURES = {
    # Bands of colour under an alpha that runs across: every alpha from 0
    # to 255 appears, in runs and alone.
    'bands.png': lambda: rgba(40, 20, lambda x, y: [(x * 6) & 255, (y * 12) & 255, 200 - x * 3,
                                                   min(255, (x * 7 + y * 3) // 2 * 2)]),
    'tile_red.png': lambda: rgba(16, 12, lambda x, y: [220, 30, 30, 255 if (x + y) % 5 else 128]),
    'tile_green.png': lambda: rgba(16, 12, lambda x, y: [30, 200, 60, 255 - (x * 9)]),
    'tile_blue.png': lambda: rgba(16, 12, lambda x, y: [20, 40, 230, 255]),
    # Masks: a ramp and a disc.
    'ramp.png': lambda: grey(32, 8, lambda x, y: min(255, x * 8 + y)),
    'disc.png': lambda: grey(24, 24, lambda x, y: 255 if (x - 11.5) ** 2 + (y - 11.5) ** 2 < 100 else 0),
    'dots.png': lambda: grey(24, 24, lambda x, y: 200 if (x // 3 + y // 3) % 2 else 40),
}


def main():
    folder = sys.argv[1]
    for name, draw in PICTURES.items():
        with open(folder + '/' + name, 'wb') as out:
            out.write(draw())


main()
