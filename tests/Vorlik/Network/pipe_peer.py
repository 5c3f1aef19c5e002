"""The far end of a pipe connection, written from the frame layout alone.

Listens on 127.0.0.1 (a port the kernel picks), prints "port N", accepts one
connection and plays one of the modes below. Frames are built and read with
struct: five little-endian 32-bit words (marker, code, marker, length,
marker), then the payload.
"""
import hashlib
import socket
import struct
import sys
import time

M1, M2, M3 = 0xFB91746A, 0xFB92746A, 0xFB93746A


def frame(code, payload=b''):
    return struct.pack('<5I', M1, code, M2, len(payload), M3) + payload


def drain(conn):
    """Reads until the other end closes (or 20 s pass)."""
    # Grown in place: joining bytes anew for each chunk copies the whole of
    # a large message again and again, too slow for a busy machine.
    data = bytearray()
    conn.settimeout(20)
    try:
        while True:
            chunk = conn.recv(1 << 16)
            if not chunk:
                break
            data += chunk
    except (socket.timeout, ConnectionResetError):
        pass
    return bytes(data)


def decode(data):
    """One line per frame: code, length, SHA-256 of the payload."""
    lines = []
    at = 0
    while at + 20 <= len(data):
        m1, code, m2, length, m3 = struct.unpack('<5I', data[at:at + 20])
        if (m1, m2, m3) != (M1, M2, M3):
            lines.append('bad marker at %d' % at)
            break
        payload = data[at + 20:at + 20 + length]
        lines.append('frame %d %d %s' % (code, len(payload), hashlib.sha256(payload).hexdigest()))
        at += 20 + length
    if at != len(data):
        lines.append('left %d' % (len(data) - at))
    return lines


def main():
    mode = sys.argv[1]
    server = socket.socket()
    server.bind(('127.0.0.1', 0))
    server.listen(1)
    server.settimeout(20)
    print('port %d' % server.getsockname()[1], flush=True)
    conn, _ = server.accept()
    if mode == 'two_frames':
        conn.sendall(frame(7, b'first') + frame(8, b'second'))
        drain(conn)
    elif mode == 'split_header':
        whole = frame(9, b'payload')
        conn.sendall(whole[:12])
        time.sleep(0.4)
        conn.sendall(whole[12:])
        drain(conn)
    elif mode == 'split_payload':
        whole = frame(10, b'0123456789' * 10)
        conn.sendall(whole[:60])
        time.sleep(0.4)
        conn.sendall(whole[60:])
        drain(conn)
    elif mode == 'zero_last':
        conn.sendall(frame(3, b'abc') + frame(4))
        drain(conn)
    elif mode == 'cut':
        conn.sendall(struct.pack('<5I', M1, 5, M2, 100, M3) + b'x' * 10)
        time.sleep(0.2)
        conn.close()
    elif mode == 'bad_marker':
        conn.sendall(frame(1, b'ok') + struct.pack('<5I', M1, 2, M2 ^ 1, 4, M3) + b'oops')
        drain(conn)
    elif mode == 'huge':
        conn.sendall(frame(1, b'ok') + struct.pack('<5I', M1, 2, M2, 0xFFFFFFFF, M3) + b'z' * 1000)
        drain(conn)
    elif mode == 'many':
        conn.sendall(b''.join(frame(i) for i in range(int(sys.argv[2]))))
        drain(conn)
    elif mode == 'capture':
        for line in decode(drain(conn)):
            print(line)
    print('done', flush=True)


main()
