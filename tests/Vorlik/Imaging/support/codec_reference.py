"""Reference pixels for the image codec tests, from Pillow.

Usage: codec_reference.py MODE FILE...
Writes "WIDTH HEIGHT TOLERANCE\n" and then the pixels, row by row, to standard
output, for each file in turn; TOLERANCE is the largest difference per sample
a decoder may show. A file Pillow cannot read gives "0 0 -1".
  rgba       R, G, B, A bytes of any file Pillow reads (16-bit grey keeps its
             high byte).
  png-rgba   as rgba, for PNG files, with the file's bKGD colour put behind
             transparent and partly transparent pixels, as a reader that
             honours bKGD shows them.
  png-grey   one grey byte per pixel: png-rgba's colours (alpha dropped), colour
             turned grey with the weights 6968, 23434 and 2366 of 32768
             (ITU-R BT.709 luma in 15-bit fixed point). When the file's gAMA
             is not within 5% of linear, libpng weighs the colours in linear
             light, through 8-bit tables, and so does this script (tolerance
             0 then, 1 otherwise).
  info       "FORMAT MODE WIDTH HEIGHT" and, for PNG, one "key=value" line per
             text chunk.
"""
import math
import struct
import sys
import zlib

from PIL import Image


def png_chunks(path):
    data = open(path, 'rb').read()
    chunks = []
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        chunks.append((kind.decode('latin-1'), data[at + 8:at + 8 + length]))
        at += 12 + length
    return chunks


def first_chunk(chunks, kind):
    for k, body in chunks:
        if k == kind:
            return body
    return None


def grey_high_bytes(image):
    """Grey samples of a 16-bit image as their high bytes, and the full values."""
    raw = image.tobytes('raw', 'I;16B')
    full = [(raw[2 * i] << 8) | raw[2 * i + 1] for i in range(len(raw) // 2)]
    return [v >> 8 for v in full], full


def rgba_pixels(path):
    image = Image.open(path)
    if image.mode in ('I', 'I;16', 'I;16B'):
        high, full = grey_high_bytes(image)
        key = image.info.get('transparency')
        pixels = [(g, g, g, 0 if key is not None and f == key else 255) for g, f in zip(high, full)]
        return image.size, pixels
    if image.mode == 'L' and 'transparency' in image.info and image.format == 'PNG':
        # Pillow compares the key with samples already scaled to 8 bits;
        # the key of a 1, 2 or 4-bit file must be scaled the same way.
        depth = first_chunk(png_chunks(path), 'IHDR')[8]
        key = image.info['transparency'] * 255 // ((1 << depth) - 1)
        return image.size, [(g, g, g, 0 if g == key else 255) for g in image.getdata()]
    return image.size, list(image.convert('RGBA').getdata())


def png_background(path):
    chunks = png_chunks(path)
    body = first_chunk(chunks, 'bKGD')
    if body is None:
        return None
    header = first_chunk(chunks, 'IHDR')
    depth, colour_type = header[8], header[9]
    if colour_type == 3:
        palette = first_chunk(chunks, 'PLTE')
        i = body[0]
        return palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]
    if colour_type in (0, 4):
        v = struct.unpack('>H', body)[0]
        v = v >> 8 if depth == 16 else v * 255 // ((1 << depth) - 1)
        return v, v, v
    r, g, b = struct.unpack('>HHH', body)
    return tuple(c >> 8 for c in (r, g, b)) if depth == 16 else (r, g, b)


def over_background(pixels, background):
    return [tuple((c * p[3] + b * (255 - p[3]) + 127) // 255 for c, b in zip(p[:3], background)) + (255,)
            for p in pixels]


def png_rgba(path):
    size, pixels = rgba_pixels(path)
    background = png_background(path)
    if background is not None:
        pixels = over_background(pixels, background)
    return size, pixels


def png_grey(path):
    chunks = png_chunks(path)
    colour_type = first_chunk(chunks, 'IHDR')[9]
    size, pixels = png_rgba(path)
    if colour_type in (0, 4):
        return size, [p[0] for p in pixels], 1
    gamma = first_chunk(chunks, 'gAMA')
    file_gamma = struct.unpack('>I', gamma)[0] if gamma is not None else 100000
    if abs(file_gamma - 100000) <= 5000:
        return size, [(6968 * p[0] + 23434 * p[1] + 2366 * p[2] + 16384) >> 15 for p in pixels], 1
    # Linear light, through 8-bit tables as libpng builds them: each sample
    # to linear with the exponent 1 / gamma, the weighted sum back with the
    # file's own gamma; a pixel whose three samples are equal stays as it is.
    to_linear = gamma_table(reciprocal(file_gamma))
    from_linear = gamma_table(file_gamma)
    grey = []
    for r, g, b, _ in pixels:
        if r == g == b:
            grey.append(r)
        else:
            weighted = 6968 * to_linear[r] + 23434 * to_linear[g] + 2366 * to_linear[b]
            grey.append(from_linear[(weighted + 16384) >> 15])
    return size, grey, 0


def reciprocal(fixed):
    """1 / fixed, both in units of 1/100000, rounded as libpng rounds it."""
    return int(math.floor(1e10 / fixed + .5))


def gamma_table(fixed):
    """The 256 levels of an 8-bit gamma table for the exponent fixed / 100000."""
    return [int(math.floor(255 * math.pow(i / 255, fixed * 1e-5) + .5)) for i in range(256)]


def info(path):
    image = Image.open(path)
    lines = ['%s %s %d %d' % (image.format, image.mode, image.size[0], image.size[1])]
    if image.format == 'PNG':
        for kind, body in png_chunks(path):
            if kind == 'tEXt':
                key, _, text = body.partition(b'\0')
                lines.append('%s=%s' % (key.decode('latin-1'), text.decode('latin-1')))
            elif kind == 'zTXt':
                key, _, rest = body.partition(b'\0')
                lines.append('%s=%s' % (key.decode('latin-1'), zlib.decompress(rest[1:]).decode('latin-1')))
    sys.stdout.write('\n'.join(lines) + '\n')


def write_pixels(out, mode, path):
    if mode == 'png-grey':
        size, pixels, tolerance = png_grey(path)
        data = bytes(pixels)
    else:
        size, pixels = {'rgba': rgba_pixels, 'png-rgba': png_rgba}[mode](path)
        tolerance = 1 if mode == 'png-rgba' else 0
        data = bytes(c for p in pixels for c in p)
    out.write(b'%d %d %d\n' % (size[0], size[1], tolerance))
    out.write(data)


def main():
    mode, paths = sys.argv[1], sys.argv[2:]
    if mode == 'info':
        for path in paths:
            info(path)
        return
    out = sys.stdout.buffer
    for path in paths:
        try:
            write_pixels(out, mode, path)
        except Exception:  # a file Pillow cannot read
            out.write(b'0 0 -1\n')


if __name__ == '__main__':
    main()
