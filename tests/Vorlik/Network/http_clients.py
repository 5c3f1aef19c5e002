"""Clients of a file server on 127.0.0.1, written from the protocol alone.

Each mode prints one line per result and ends within its own time limit;
PATH is --path (/f.bin unless given):

  stall N           opens N connections that each send one byte of a request
                    and then nothing; prints "ready" once all are open, then
                    fetches PATH as a normal client would ("get")
  restall N SECS    keeps N such connections for SECS seconds, opening a new
                    one 20 ms after the server closes one; prints "ready"
                    once the first N are open and "dropped D" at the end;
                    with --start-file it begins once that file exists
  nonreaders N      N connections that ask for PATH and never read a byte;
                    prints "ready", then holds them --hold seconds
  slowread N        N connections that ask for PATH and read their answers
                    steadily but slowly (about 4 MB/s each, through a small
                    receive buffer); prints "ready" once all have asked,
                    then "ok SHA256" (or "fail WHY") for each answer
  get COUNT         COUNT normal requests for PATH, --gap seconds apart; one
                    line "ok SECONDS SHA256" or "fail SECONDS WHY" for each
  halfclose COUNT   COUNT requests for PATH, each followed by a shutdown of
                    the sending side; one line "ok SHA256" or "fail WHY" each
  trickle           sends a request one byte per --gap seconds and prints
                    "closed SECONDS" when the server closes (or "open" after
                    --hold seconds)
  raw REQUEST       sends REQUEST as it stands (Python escapes such as \\r
                    decoded) and prints the reply's status line (or "none")
"""
import argparse
import hashlib
import os
import select
import socket
import sys
import time


def connect(port, timeout=5):
    return socket.create_connection(('127.0.0.1', port), timeout=timeout)


def request_bytes(path, host='127.0.0.1'):
    return ('GET %s HTTP/1.1\r\nHost: %s\r\n\r\n' % (path, host)).encode()


def read_reply(conn, limit):
    """The whole reply up to the close, or None when none came in time."""
    end = time.monotonic() + limit
    data = b''
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return None
        conn.settimeout(left)
        try:
            piece = conn.recv(65536)
        except socket.timeout:
            return None
        if not piece:
            return data
        data += piece


def body_of(reply):
    head, sep, body = reply.partition(b'\r\n\r\n')
    if not sep or not head.startswith(b'HTTP/1.1 200 '):
        return None
    return body


def get_once(port, path, limit):
    """("ok", seconds, sha) or ("fail", seconds, why)."""
    start = time.monotonic()
    try:
        conn = connect(port, limit)
        conn.sendall(request_bytes(path))
        reply = read_reply(conn, limit)
        conn.close()
    except OSError as e:
        return 'fail', time.monotonic() - start, type(e).__name__
    seconds = time.monotonic() - start
    if reply is None:
        return 'fail', seconds, 'timeout'
    body = body_of(reply)
    if body is None:
        return 'fail', seconds, 'status:' + reply[:30].decode('latin-1').split('\r')[0].replace(' ', '_')
    return 'ok', seconds, hashlib.sha256(body).hexdigest()


def report_gets(port, path, count, gap, limit):
    for i in range(count):
        if i:
            time.sleep(gap)
        outcome, seconds, what = get_once(port, path, limit)
        print('%s %.3f %s' % (outcome, seconds, what), flush=True)


def staller(port):
    conn = connect(port)
    try:
        conn.sendall(b'G')
    except OSError:
        # Closed by the server at once: seen as closed below.
        pass
    conn.setblocking(False)
    return conn


def is_closed(conn):
    try:
        return conn.recv(1) == b''
    except BlockingIOError:
        return False
    except OSError:
        return True


def restall(port, count, seconds, start_file):
    if start_file:
        give_up = time.monotonic() + 60
        while not os.path.exists(start_file) and time.monotonic() < give_up:
            time.sleep(0.01)
    conns = [staller(port) for _ in range(count)]
    print('ready', flush=True)
    dropped = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        readable, _, _ = select.select(conns, [], [], 0.05)
        closed = [conn for conn in readable if is_closed(conn)]
        if not closed:
            continue
        # A pause before coming back, so the churn stays within what a
        # shared test machine bears; the server is kept full all the same.
        time.sleep(0.02)
        for conn in closed:
            conn.close()
            conns.remove(conn)
            dropped += 1
            try:
                conns.append(staller(port))
            except OSError:
                pass
    print('dropped %d' % dropped, flush=True)


def nonreaders(port, path, count, hold):
    conns = []
    for _ in range(count):
        conn = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        # A small window, so the server's sending stalls soon.
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        conn.connect(('127.0.0.1', port))
        conn.sendall(request_bytes(path))
        conns.append(conn)
    print('ready', flush=True)
    time.sleep(hold)


class SlowReader:
    """One connection's answer, digested as it comes."""

    def __init__(self, conn):
        self.conn = conn
        self.head = b''
        self.digest = None

    def take(self, piece):
        if self.digest is not None:
            self.digest.update(piece)
            return
        self.head += piece
        head, sep, body = self.head.partition(b'\r\n\r\n')
        if sep:
            self.ok = head.startswith(b'HTTP/1.1 200 ')
            self.digest = hashlib.sha256(body)

    def outcome(self):
        if self.digest is None or not self.ok:
            return 'fail reply'
        return 'ok ' + self.digest.hexdigest()


def slowread(port, path, count, limit, start_file=''):
    readers = []
    for _ in range(count):
        conn = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 131072)
        conn.connect(('127.0.0.1', port))
        conn.sendall(request_bytes(path))
        conn.setblocking(False)
        readers.append(SlowReader(conn))
    print('ready', flush=True)
    end = time.monotonic() + limit
    # 40000 bytes each every 10 ms: about 4 MB/s, never a pause. Until the
    # start file exists, 2000 bytes (about 200 kB/s): still reading without a
    # pause, but slowly enough that no reader is done while a loaded server
    # is still taking the others.
    while readers and time.monotonic() < end:
        time.sleep(0.01)
        started = not start_file or os.path.exists(start_file)
        for reader in list(readers):
            quota = 40000 if started else 2000
            while quota > 0:
                try:
                    piece = reader.conn.recv(quota)
                except BlockingIOError:
                    break
                except OSError as e:
                    print('fail %s' % type(e).__name__, flush=True)
                    readers.remove(reader)
                    break
                if not piece:
                    print(reader.outcome(), flush=True)
                    reader.conn.close()
                    readers.remove(reader)
                    break
                reader.take(piece)
                quota -= len(piece)
    for _ in readers:
        print('fail timeout', flush=True)


def halfclose(port, path, count, limit):
    for _ in range(count):
        try:
            conn = connect(port, limit)
            conn.sendall(request_bytes(path))
            conn.shutdown(socket.SHUT_WR)
            reply = read_reply(conn, limit)
            conn.close()
        except OSError as e:
            print('fail %s' % type(e).__name__, flush=True)
            continue
        body = None if reply is None else body_of(reply)
        if body is None:
            print('fail %s' % ('timeout' if reply is None else 'reply'), flush=True)
        else:
            print('ok %s' % hashlib.sha256(body).hexdigest(), flush=True)


def trickle(port, path, gap, hold):
    conn = connect(port)
    start = time.monotonic()
    text = request_bytes(path)
    at = 0
    while time.monotonic() - start < hold:
        readable, _, _ = select.select([conn], [], [], gap)
        if readable:
            try:
                if conn.recv(4096) == b'':
                    break
            except OSError:
                break
            continue
        if at < len(text) - 1:
            # Never the last byte: the header stays unfinished.
            try:
                conn.send(text[at:at + 1])
            except OSError:
                break
            at += 1
    else:
        print('open', flush=True)
        return
    print('closed %.3f' % (time.monotonic() - start), flush=True)


def raw(port, request, limit):
    try:
        conn = connect(port, limit)
        conn.sendall(request.encode('latin-1'))
        reply = read_reply(conn, limit) or b''
        conn.close()
    except OSError:
        reply = b''
    line = reply.split(b'\r\n', 1)[0].decode('latin-1')
    print(line if line else 'none', flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('port', type=int)
    parser.add_argument('mode')
    parser.add_argument('values', nargs='*')
    parser.add_argument('--path', default='/f.bin')
    parser.add_argument('--gap', type=float, default=0.5)
    parser.add_argument('--hold', type=float, default=10)
    parser.add_argument('--limit', type=float, default=20)
    parser.add_argument('--start-file', default='')
    args = parser.parse_args()
    if args.mode == 'stall':
        conns = [staller(args.port) for _ in range(int(args.values[0]))]
        print('ready', flush=True)
        report_gets(args.port, args.path, 1, 0, args.limit)
        del conns
    elif args.mode == 'restall':
        restall(args.port, int(args.values[0]), float(args.values[1]), args.start_file)
    elif args.mode == 'nonreaders':
        nonreaders(args.port, args.path, int(args.values[0]), args.hold)
    elif args.mode == 'slowread':
        slowread(args.port, args.path, int(args.values[0]), args.limit, args.start_file)
    elif args.mode == 'get':
        report_gets(args.port, args.path, int(args.values[0]), args.gap, args.limit)
    elif args.mode == 'halfclose':
        halfclose(args.port, args.path, int(args.values[0]), args.limit)
    elif args.mode == 'trickle':
        trickle(args.port, args.path, args.gap, args.hold)
    elif args.mode == 'raw':
        raw(args.port, args.values[0].encode('latin-1').decode('unicode_escape'), args.limit)
    return 0


if __name__ == '__main__':
    sys.exit(main())
