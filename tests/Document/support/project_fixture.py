#!/usr/bin/env python3
"""Builds project files byte by byte with struct, from the file layout
alone: two 8-bit lines ending LF CR, a u32 version word, then fields
{u32 tag; i64 length; payload}, all little-endian. Images inside fields are
PNG files made by Pillow.

  project_fixture.py KIND OUT [ARGUMENTS]

KIND is one of the fixtures below; each is described where it is built
(older-tool=N names the tool index N).
"""
import io
import random
import struct
import sys

from PIL import Image

HEADER = b'Quillmoor Project file. '
CURRENT = 0x00020500


def line(text):
    return text + b'\n\r'


def field(tag, payload):
    return struct.pack('<Iq', tag, len(payload)) + payload


def document(width, height, name='Old'):
    return field(0xFF003002, (name + '\0').encode('utf-16-le') + struct.pack('<ii', width, height))


def png(image):
    out = io.BytesIO()
    image.save(out, 'PNG')
    return out.getvalue()


def start(product=b'Velmora', version=CURRENT, header=HEADER):
    return line(header) + line(product) + struct.pack('<I', version)


# The fields the writer always puts before the layers: the colour, the
# colour value and the view (zoom, rotation, position).
def head(colour=0xFF6060FF):
    return (field(0xFF003003, struct.pack('<I', colour)) + field(0xFF00308E, struct.pack('<f', 0.0))
            + field(0xFF003083, struct.pack('<f', 1.0)) + field(0xFF003084, struct.pack('<f', 0.0))
            + field(0xFF003085, struct.pack('<ii', 0, 0)))


# The fields the writer always puts after the layers: the active and second
# layer, the tracing visibility, option and mode, its opacity, scale and
# value, and its offset.
def tail(visible=0, opacity=0.5, scale=1.0):
    longs = ((0xFF00308B, 0), (0xFF00308C, 0), (0xFF00300F, visible), (0xFF003010, 0), (0xFF003012, 0))
    floats = ((0xFF003090, opacity), (0xFF003091, scale), (0xFF003092, 0.0))
    return (b''.join(field(tag, struct.pack('<i', v)) for tag, v in longs)
            + b''.join(field(tag, struct.pack('<f', v)) for tag, v in floats)
            + field(0xFF003093, struct.pack('<ii', 0, 0)))


# A whole W x H painting as the writer lays it out around its layer
# records (LAYERS, their bytes), with FIELDS after the tail.
def painting(w, h, layers, name='Old', fields=b'', before=b'', **tail_values):
    return start() + document(w, h, name) + before + head() + layers + tail(**tail_values) + fields


# The older painting: 60 x 50, tool index 6, size 250 hundredths, paper
# colour, grain depth 7.5 (kept as 1), paper gloss -2 (kept as 0), and the
# three images of the single layer:
#  colour: (x, y) = 0xFF000000 | (x << 16) | (y << 8) | 0x40 where x + y is
#          even, alpha 0 elsewhere;
#  relief: low 16 bits 0x0300 at (1, 1), 0x0002 at (2, 2) (a thickness of
#          0), 0x0909 elsewhere (thickness 771);
#  gloss:  alpha (x * 4) & 0xFF.
def older_fields(tool_index):
    w, h = 60, 50
    colour = Image.new('RGBA', (w, h))
    relief = Image.new('RGBA', (w, h))
    gloss = Image.new('RGBA', (w, h))
    for y in range(h):
        for x in range(w):
            a = 255 if (x + y) % 2 == 0 else 0
            colour.putpixel((x, y), (x, y, 0x40, a))
            low = 0x0909
            if (x, y) == (1, 1):
                low = 0x0300
            elif (x, y) == (2, 2):
                low = 0x0002
            relief.putpixel((x, y), (0, low >> 8, low & 0xFF, 255))
            gloss.putpixel((x, y), (10, 20, 30, (x * 4) & 0xFF))
    return (document(w, h) + field(0xFF003003, struct.pack('<I', 0xFF123456))
            + field(0xFF003004, struct.pack('<i', tool_index))
            + field(0xFF003005, struct.pack('<i', 250))
            + field(0xFF003007, struct.pack('<I', 0xFFEEDDCC))
            + field(0xFF003008, struct.pack('<f', 7.5))
            + field(0xFF003009, struct.pack('<f', -2.0))
            + field(0xFF00300A, struct.pack('<f', 3.0))
            + field(0xFF00300B, png(colour)) + field(0xFF00300C, png(relief))
            + field(0xFF00300D, png(gloss)) + field(0xFF00300E, b'skip'))


# A large older painting, W x H (arguments after OUT): grey noise paint
# over a grey paper, of even thickness, with a noisy gloss, so reading its
# paint and its gloss each takes a while and nothing in it is blue.
def older_large(w, h):
    noise = random.Random(7)
    grey = Image.frombytes('L', (w, h), noise.randbytes(w * h))
    colour = Image.merge('RGBA', (grey, grey, grey, Image.new('L', (w, h), 255)))
    relief = Image.new('RGBA', (w, h), (0, 0x01, 0x80, 255))
    black = Image.new('L', (w, h), 0)
    gloss = Image.merge('RGBA', (black, black, black, Image.frombytes('L', (w, h), noise.randbytes(w * h))))
    return (start(b'Dravemox', 0x00010000) + document(w, h, 'Large')
            + field(0xFF003007, struct.pack('<I', 0xFFB0B0B0))
            + field(0xFF00300B, png(colour)) + field(0xFF00300C, png(relief))
            + field(0xFF00300D, png(gloss)))


# One layer record of a W x H painting wholly painted in one wet, thick,
# glossy colour: its properties, the channel count and the five channel
# blocks, each row one run-length repeat run, then the blend mode.
def painted_layer(w, h):
    return painted_layer_of(w, h, 1)


# The same record, its cells all of the painted values, or all empty for a
# `painted` of 0.
def painted_layer_of(w, h, painted):
    widths = (4, 2, 2, 1, 1)
    values = tuple(v * painted for v in (0xFF806040, 300, 200, 90, 128))
    properties = struct.pack('<I7f2I', 0xFFFFFFFA, 0.2, 0.5, 0.0, 0.5, 0.0, 1.0, 1.0, 1, 1)
    fields = field(0xFF003087, properties) + field(0xFF003089, struct.pack('<i', 5))
    for channel, (width, value) in enumerate(zip(widths, values)):
        row = struct.pack('<I', w) + value.to_bytes(width, 'little')
        fields += field(0xFF00308A, struct.pack('<iiiI', w, h, channel, 1) + row * h)
    fields += field(0xFF003201, struct.pack('<i', 0))
    return field(0xFF003086, fields)


# One layer record of a W x H painting holding two sets of channel blocks,
# each after its own channel count: a blank set (every row one empty run),
# then the set of painted_layer. A reader reads both into the one layer, so
# the layer ends wholly painted. With `painted_first` the painted set comes
# first: the layer's tiles are all made before the blank set is read.
def two_set_layer(w, h, painted_first=False):
    widths = (4, 2, 2, 1, 1)
    values = (0xFF806040, 300, 200, 90, 128)
    properties = struct.pack('<I7f2I', 0xFFFFFFFA, 0.2, 0.5, 0.0, 0.5, 0.0, 1.0, 1.0, 1, 1)
    fields = field(0xFF003087, properties)
    for painted in ((True, False) if painted_first else (False, True)):
        fields += field(0xFF003089, struct.pack('<i', 5))
        for channel, (width, value) in enumerate(zip(widths, values)):
            row = struct.pack('<I', w) + (value if painted else 0).to_bytes(width, 'little')
            fields += field(0xFF00308A, struct.pack('<iiiI', w, h, channel, 1) + row * h)
    fields += field(0xFF003201, struct.pack('<i', 0))
    return field(0xFF003086, fields)


# A W x H painting of COUNT such two-set layer records (arguments after
# OUT: COUNT W H).
def two_set_layers(count, w, h, painted_first=False):
    return painting(w, h, two_set_layer(w, h, painted_first) * count, 'Two sets')


# A W x H older painting whose three images are each of one value (so the
# file is small however large the painting): paint of a mid grey, an even
# thickness, a full gloss (arguments after OUT: W H).
def older_plain(w, h):
    images = (Image.new('RGBA', (w, h), (0x80, 0x80, 0x80, 255)), Image.new('RGBA', (w, h), (0, 0x01, 0x80, 255)),
              Image.new('RGBA', (w, h), (0, 0, 0, 255)))
    fields = start(b'Dravemox', 0x00010000) + document(w, h, 'Plain')
    for tag, image in zip((0xFF00300B, 0xFF00300C, 0xFF00300D), images):
        fields += field(tag, png(image))
    return fields


# The tracing image field of tracing_painting: a TW x TH image of one
# colour as a PNG, or the same PNG cut to its first half ('cut'), which no
# reader can decode, or as a JPEG of one scan ('jpeg') or a progressive one
# ('progressive').
def tracing_field(tw, th, form):
    plain = Image.new('RGB', (tw, th), (40, 90, 160))
    if form in ('jpeg', 'progressive'):
        out = io.BytesIO()
        plain.save(out, 'JPEG', quality=90, progressive=form == 'progressive')
        return field(0xFF003011, out.getvalue())
    image = png(plain)
    if form == 'cut':
        image = image[:len(image) // 2]
    return field(0xFF003011, image)


# A W x H painting of one blank layer carrying a TW x TH tracing image,
# shown, with a field after it that a save writes too (the swatches)
# (arguments after OUT: W H TW TH [cut|jpeg|progressive]).
def tracing_painting(w, h, tw, th, form='png'):
    return painting(w, h, painted_layer_of(w, h, 0), 'Traced', tracing_field(tw, th, form)
                    + field(0xFF00308F, struct.pack('<i', 1) + struct.pack('<I', 0xFF336699)), visible=1)


# A W x H painting whose layer record is repeated COUNT times, as a damaged
# copy or a hostile file may hold it (arguments after OUT: COUNT W H).
def repeated_layers(count, w, h):
    return painting(w, h, painted_layer(w, h) * count, 'Repeated')


# A W x H painting of COUNT layers, each empty but for a 40 x 40 square of
# paint, a different place and colour on each layer, and its paper: a
# well-formed painting whose layers take little memory however large it is
# (arguments after OUT: COUNT W H). Every channel is run-length coded, a
# row being one zero run, or a zero run, the square's run and a zero run.
def blank_layers(count, w, h):
    widths = (4, 2, 2, 1, 1)
    properties = struct.pack('<I7f2I', 0xFFFFFFFA, 0.2, 0.5, 0.0, 0.5, 0.0, 1.0, 1.0, 1, 1)
    out = b''
    for layer in range(count):
        x0, y0 = square_at(layer, w, h)
        values = (0xFF000000 | (layer * 0x0A0B0C), 100 + layer, 50 + layer, 10 + layer, 200 - layer)
        fields = field(0xFF003087, properties) + field(0xFF003089, struct.pack('<i', 5))
        for channel, (width, value) in enumerate(zip(widths, values)):
            zero = struct.pack('<I', w) + bytes(width)
            square = b''
            for run, v in ((x0, 0), (40, value), (w - x0 - 40, 0)):
                if run:
                    square += struct.pack('<I', run) + v.to_bytes(width, 'little')
            body = zero * y0 + square * 40 + zero * (h - y0 - 40)
            fields += field(0xFF00308A, struct.pack('<iiiI', w, h, channel, 1) + body)
        fields += field(0xFF003201, struct.pack('<i', 0))
        out += field(0xFF003086, fields)
    return painting(w, h, out, 'Blank')


# Where layer N's square of blank_layers starts: spread over the painting,
# some squares across a tile's edge.
def square_at(layer, w, h):
    return (layer * 997) % (w - 40), (layer * 613) % (h - 40)


def build(kind, *sizes):
    if kind == 'repeated-layers':
        return repeated_layers(*(int(v) for v in sizes))
    if kind == 'blank-layers':
        return blank_layers(*(int(v) for v in sizes))
    if kind == 'two-set-layers':
        return two_set_layers(*(int(v) for v in sizes))
    if kind == 'painted-first-layers':
        return two_set_layers(*(int(v) for v in sizes), painted_first=True)
    if kind == 'older-plain':
        return older_plain(*(int(v) for v in sizes))
    if kind == 'tracing':
        return tracing_painting(*(int(v) for v in sizes[:4]), *sizes[4:])
    if kind == 'document':
        # A painting of one blank layer of W x H, the least a painting holds.
        w, h = int(sizes[0]), int(sizes[1])
        return painting(w, h, painted_layer_of(w, h, 0))
    if kind == 'older-large':
        return older_large(*(int(v) for v in sizes))
    if kind == 'dravemox':
        return start(b'Dravemox', 0x00010000) + older_fields(6)
    if kind == 'velmora-older':
        # The product's own name with another version word is the older format.
        return start(b'Velmora', 0x00010203) + older_fields(9)
    if kind.startswith('older-tool='):
        # An older painting that holds only its size and a tool index.
        index = int(kind.split('=', 1)[1])
        return start(b'Dravemox', 0x00010000) + document(60, 50) + field(0xFF003004, struct.pack('<i', index))
    if kind == 'older-wrong-size':
        wrong = Image.new('RGBA', (59, 50), (1, 2, 3, 255))
        return start(b'Dravemox', 1) + document(60, 50) + field(0xFF00300C, png(wrong)) + field(
            0xFF003003, struct.pack('<I', 0xFF00FF00))
    if kind == 'empty':
        return b''
    if kind == 'one-line':
        return line(HEADER)
    if kind == 'other-product':
        return start(b'Velmoraa') + document(60, 50)
    if kind == 'no-space':
        return start(header=b'Quillmoor Project file.') + document(60, 50)
    if kind == 'doc-49x600':
        return start() + document(49, 600)
    if kind == 'doc-800x32001':
        return start() + document(800, 32001)
    if kind == 'doc-huge':
        return painting(32000, 32000, painted_layer_of(32000, 32000, 0))
    if kind == 'two-documents':
        return start() + document(60, 50) + document(70, 50)
    if kind == 'no-document':
        return start() + field(0xFF003003, struct.pack('<I', 0xFF00FF00))
    if kind == 'tool-4907':
        # A settings block of a tool nobody has, then fields that must still
        # be read: the colour and a tracing opacity that is no number (the
        # old value stays) and a tracing scale that is one.
        block = struct.pack('<i', 4907) + b'\x01' * 40
        return (start() + document(60, 50) + field(0xFF003082, block) + head(0xFF0A0B0C)
                + painted_layer_of(60, 50, 0) + tail(opacity=float('nan'), scale=0.75))
    if kind == 'broken-layer':
        # A good document record, then a layer record whose length runs past
        # the end of the file.
        return start() + document(60, 50) + struct.pack('<Iq', 0xFF003086, 1 << 40) + b'\0' * 16
    if kind == 'layer-first':
        # A layer record before the document record made the painting.
        return start() + field(0xFF003086, field(0x12345678, b'\0' * 4)) + document(60, 50)
    if kind == 'many-layers':
        # COUNT blank layer records (1001 unless given after OUT): by default
        # one more than a file may make.
        count = int(sizes[0]) if sizes else 1001
        return painting(60, 50, painted_layer_of(60, 50, 0) * count)
    if kind == 'wrong-channel-size':
        # A whole painting of W x H (arguments after OUT, else 60 x 50) whose
        # second layer record holds channel blocks of a painting one cell
        # wider: only reading them tells.
        w, h = (int(sizes[0]), int(sizes[1])) if sizes else (60, 50)
        return painting(w, h, painted_layer(w, h) + painted_layer(w + 1, h), 'Wrong')
    raise SystemExit('unknown fixture ' + kind)


def main():
    data = build(sys.argv[1], *sys.argv[3:])
    with open(sys.argv[2], 'wb') as out:
        out.write(data)


if __name__ == '__main__':
    main()
