"""Writes a resource file of widget records from the published layout.

Usage: widget_records.py OUTPUT SPEC

SPEC is a Python literal: a list of records (type, id, name, chunks[, size]).
A record is {type as a four-character code, little-endian; u32 size of what
follows; u32 id; the name in UTF-16 with LF CR; payload}. A widget payload is
a u32 block size (the chunks' length unless `size` is given) and the chunks.
Chunks are (tag, kind, value) with kind:
  u32      the tag and a 32-bit word
  f32      the tag and a 32-bit float
  text     the tag and UTF-16 text, one LF pad unit and a NUL
  rawtext  the tag and UTF-16 text with no pad and no NUL
  hier     the tag, an i32 count and per child (name, type): text, type code
  bytes    the bytes of a hex string, as they stand
A record of the type 'vers' is the 12-byte version record (its id is the
version). A record of the type 'txlt' is a text list: its chunks are the
entries' texts, written as an i32 exclusivity 0, an i32 count and each text
in UTF-16 with LF CR.
"""
import ast
import struct
import sys


def code(text):
    return struct.pack('<I', int.from_bytes(text.encode('ascii'), 'big'))


def block_text(text):
    return text.encode('utf-16-le') + '\n'.encode('utf-16-le') + b'\0\0'


def chunk(tag, kind, value):
    if kind == 'bytes':
        return bytes.fromhex(value)
    head = code(tag)
    if kind == 'u32':
        return head + struct.pack('<I', value & 0xFFFFFFFF)
    if kind == 'f32':
        return head + struct.pack('<f', value)
    if kind == 'text':
        return head + block_text(value)
    if kind == 'rawtext':
        return head + value.encode('utf-16-le')
    if kind == 'hier':
        entries = b''.join(block_text(name) + code(kind_) for name, kind_ in value)
        return head + struct.pack('<i', len(value)) + entries
    raise ValueError(kind)


def record(spec):
    kind, rid, name, chunks = spec[:4]
    if kind == 'vers':
        return code('vers') + struct.pack('<II', 4, rid)
    if kind == 'txlt':
        payload = struct.pack('<ii', 0, len(chunks)) + b''.join(
            (t + '\n\r').encode('utf-16-le') for t in chunks)
    else:
        body = b''.join(chunk(*c) for c in chunks)
        size = spec[4] if len(spec) > 4 else len(body)
        payload = struct.pack('<I', size) + body
    rest = struct.pack('<I', rid) + name.encode('utf-16-le') + '\n\r'.encode('utf-16-le') + payload
    return code(kind) + struct.pack('<I', len(rest)) + rest


def main():
    records = ast.literal_eval(sys.argv[2])
    with open(sys.argv[1], 'wb') as out:
        out.write(b''.join(record(r) for r in records))


main()
