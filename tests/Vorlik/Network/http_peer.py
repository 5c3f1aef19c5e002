"""An HTTP server for one connection, written from the protocol alone.

Listens on 127.0.0.1 (a port the kernel picks), prints "port N", accepts one
connection, reads the request up to its blank line, writes the request's
bytes to --capture when given, and plays one mode:

  respond FILE     sends FILE's bytes, cut at --cuts (byte offsets) with
                   --gap milliseconds between pieces, then closes (or holds
                   the connection --hold seconds first)
  flood-header     sends a status line and then header bytes without a blank
                   line, up to 1 MiB; prints "sent N" with what was taken
  endless-chunks   a chunked body of 1-byte chunks that never ends (20 s at
                   most); prints "sent N"
  silent           sends nothing and holds the connection --hold seconds
  drip FILE        sends FILE one byte per --gap milliseconds
  reset FILE       sends FILE, then resets the connection instead of
                   closing it
Every mode ends within its own time limit.
"""
import argparse
import socket
import struct
import sys
import time


def read_request(conn):
    data = b''
    conn.settimeout(20)
    while b'\r\n\r\n' not in data and len(data) < 65536:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


def send_quietly(conn, data):
    try:
        conn.sendall(data)
        return True
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('mode')
    parser.add_argument('file', nargs='?')
    parser.add_argument('--capture')
    parser.add_argument('--cuts', default='')
    parser.add_argument('--gap', type=float, default=50)
    parser.add_argument('--hold', type=float, default=0)
    args = parser.parse_args()

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', 0))
    server.listen(1)
    print('port %d' % server.getsockname()[1], flush=True)
    server.settimeout(30)
    conn, _ = server.accept()
    request = read_request(conn)
    if args.capture:
        with open(args.capture, 'wb') as f:
            f.write(request)

    if args.mode == 'respond':
        body = open(args.file, 'rb').read()
        cuts = [int(c) for c in args.cuts.split(',') if c]
        start = 0
        for cut in cuts + [len(body)]:
            if not send_quietly(conn, body[start:cut]):
                break
            start = cut
            if cut != len(body):
                time.sleep(args.gap / 1000.0)
        time.sleep(args.hold)
    elif args.mode == 'flood-header':
        sent = 0
        conn.settimeout(10)
        piece = b'HTTP/1.1 200 OK\r\nX-Long: ' + b'a' * 4075
        try:
            while sent < (1 << 20):
                conn.sendall(piece)
                sent += len(piece)
                piece = b'a' * 4096
        except OSError:
            pass
        print('sent %d' % sent, flush=True)
    elif args.mode == 'endless-chunks':
        sent = 0
        end = time.time() + 20
        conn.settimeout(10)
        send_quietly(conn, b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n')
        try:
            while time.time() < end:
                conn.sendall(b'1\r\na\r\n' * 1000)
                sent += 6000
        except OSError:
            pass
        print('sent %d' % sent, flush=True)
    elif args.mode == 'silent':
        time.sleep(args.hold)
    elif args.mode == 'drip':
        body = open(args.file, 'rb').read()
        for i in range(len(body)):
            if not send_quietly(conn, body[i:i + 1]):
                break
            time.sleep(args.gap / 1000.0)
    if args.mode == 'reset':
        send_quietly(conn, open(args.file, 'rb').read())
        time.sleep(0.2)
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
        conn.close()
        return 0
    try:
        conn.shutdown(socket.SHUT_WR)
        conn.settimeout(5)
        while conn.recv(4096):
            pass
    except OSError:
        pass
    conn.close()


if __name__ == '__main__':
    sys.exit(main())
