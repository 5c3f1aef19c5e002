"""The update pane in the real program, driven from outside as a person
would (the session of tests/Interface/e2e/session_support.py: its own D-Bus
session, temporary home and XDG folders, xdotool, ImageMagick).

The program runs from a copy of the built bundle whose system.vsf names a
loopback update server (string 3000000072 = "127.0.0.1:PORT|/check?"),
written here from the file's record layout. The server, in this script,
holds its answer back for a while so the checking pane can be seen. The
desktop's handler of https addresses is a test desktop entry, made the
default in the private mimeapps.list, that records its arguments.

Ctrl+U shows the checking pane, then the answer; a click on the download
link and on a news link hands their https addresses to the handler; Escape
takes the pane away and the window is as before.

Usage: update_session.py --exe <velmora> --closer <send_close_request>
Exits 0 when every check holds; prints what failed otherwise."""

import argparse
import http.server
import os
import shutil
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Interface", "e2e"))
import session_support as ss  # noqa: E402

SERVICE_ID = 3000000072
PILLOW_PYTHON = "/usr/bin/python3"
# How long the server keeps the program checking.
HOLD_SECONDS = 3.0
# The window's content and the places in the pane's content box (the frame
# the code draws, found as the part of the window that changed) where the
# download link (107040) and the first news item (107012) lie; see
# resources/update/update.vrs.
WINDOW = (0, 0, 1024, 768)
LINK_AT = (40, 77)
MIDDLE_MARGIN = 100
FIRST_NEWS_AT = (20, 104)


def utf16_line(text):
    return text.encode("utf-16-le") + b"\x0a\x00\x0d\x00"


def read_line(data, at):
    """A 16-bit line ended by LF CR: its text and where the next begins."""
    end = at
    while end + 4 <= len(data) and data[end:end + 4] != b"\x0a\x00\x0d\x00":
        end += 2
    if end + 4 > len(data):
        raise ss.Failure("system.vsf: a line without its end")
    return data[at:end].decode("utf-16-le"), end + 4


def set_string(path, wanted_id, value):
    """Rewrites one record of a string table: {u32 id, i32 word, name line,
    value line}, every line 16-bit little-endian text ended by LF CR."""
    data = open(path, "rb").read()
    out = b""
    at = 0
    found = False
    while at < len(data):
        string_id, word = struct.unpack_from("<Ii", data, at)
        name, after_name = read_line(data, at + 8)
        old, after_value = read_line(data, after_name)
        if string_id == wanted_id:
            found = True
            old = value
        out += struct.pack("<Ii", string_id, word) + utf16_line(name) + utf16_line(old)
        at = after_value
    ss.check(found, "system.vsf has no string %d" % wanted_id)
    open(path, "wb").write(out)


def news_item(text):
    return b"\xff\xfe" + text.encode("utf-16-le") + b"%%"


class CheckServer:
    """Answers GET /check?... with the reply after HOLD_SECONDS; counts the
    requests."""

    def __init__(self, body):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                time.sleep(HOLD_SECONDS)
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.requests = []
        self.httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def install_handler(session):
    """A desktop entry for http and https addresses that appends its
    arguments to a file, made the default in the private mimeapps.list."""
    record = os.path.join(session.folder, "launched.txt")
    script = os.path.join(session.folder, "record-address")
    with open(script, "w") as out:
        out.write('#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a" >> "%s"; done\n' % record)
    os.chmod(script, 0o755)
    applications = os.path.join(session.env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "velmora-test-browser.desktop"), "w") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=Velmora test browser\n"
                    "Exec=%s %%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n" % script)
    with open(os.path.join(session.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as defaults:
        defaults.write("[Default Applications]\n"
                       "x-scheme-handler/https=velmora-test-browser.desktop\n"
                       "x-scheme-handler/http=velmora-test-browser.desktop\n")
    return record


def launched(record):
    if not os.path.exists(record):
        return []
    return [line for line in open(record).read().split("\n") if line]


def bundle_copy(session, port):
    exe = os.path.realpath(session.options.exe)
    bundle = os.path.dirname(os.path.dirname(os.path.dirname(exe)))
    copy = os.path.join(session.folder, "bundle", "Velmora 2.app")
    shutil.copytree(bundle, copy, copy_function=os.link)
    strings = os.path.join(copy, "Contents", "Resources", "system.vsf")
    data = open(strings, "rb").read()
    os.unlink(strings)
    open(strings, "wb").write(data)
    set_string(strings, SERVICE_ID, "127.0.0.1:%d|/check?" % port)
    return os.path.join(copy, "Contents", "MacOS", "velmora")


def changed_box(a, b):
    """The box (left, top, right, bottom) where two captures differ, by
    Debian's Pillow; only the window's middle counts (the pane is centred,
    and a pointer drawn near a corner is not the pane)."""
    out = ss.run([PILLOW_PYTHON, "-c",
                  "import sys\nfrom PIL import Image, ImageChops\n"
                  "a = Image.open(sys.argv[1]).convert('RGB')\nb = Image.open(sys.argv[2]).convert('RGB')\n"
                  "m = %d\nbox = ImageChops.difference(a, b).crop((m, m, a.width - m, a.height - m)).getbbox()\n"
                  "print(*(v + m for v in box) if box else (0, 0, 0, 0))\n" % MIDDLE_MARGIN, a, b]).stdout
    return tuple(int(v) for v in out.split())


def click(origin, point):
    ss.xdotool("mousemove", str(origin[0] + point[0]), str(origin[1] + point[1]))
    time.sleep(0.2)
    ss.xdotool("click", "1")
    time.sleep(0.3)


def update_part(session):
    body = (b"Results:[UPTODATE:no,LATESTVER:2.5,UPDATEURL:https://a.test/get%%]News:["
            + news_item("Read {https://a.test/x}") + news_item("Nothing to open here.") + b"]")
    server = CheckServer(body)
    try:
        record = install_handler(session)
        exe = bundle_copy(session, server.port)
        program, window = launch(session, exe)
        origin = ss.window_origin(window)
        session.pointer_away()
        before = session.settled_capture(origin, WINDOW)

        # Ctrl+U: the pane says it is checking while the server holds back.
        session.keys(window, "ctrl+u")
        ss.wait_for(lambda: server.requests, 10, "the check's request")
        ss.check(server.requests[0].startswith("/check?lang="), "the request was " + server.requests[0])
        checking = session.settled_capture(origin, WINDOW)
        ss.check(ss.differing(before, checking) > 20000, "no checking pane")

        # The answer replaces it (the server's hold and the pane's second).
        def answered():
            shot = session.settled_capture(origin, WINDOW)
            return shot if ss.differing(shot, checking) > 2000 else None
        answer = ss.wait_for(answered, HOLD_SECONDS + 15, "the answer")
        left, top, right, bottom = changed_box(before, answer)
        ss.check(right - left > 300 and bottom - top > 200, "the pane's box %r" % ((left, top, right, bottom),))

        # The download link and the news link go to the desktop's handler.
        click(origin, (left + LINK_AT[0], top + LINK_AT[1]))
        ss.wait_for(lambda: "https://a.test/get" in launched(record), 15, "the download address at the handler")
        session.pointer_away()
        click(origin, (left + FIRST_NEWS_AT[0], top + FIRST_NEWS_AT[1]))
        ss.wait_for(lambda: "https://a.test/x" in launched(record), 15, "the news address at the handler")
        ss.check(launched(record) == ["https://a.test/get", "https://a.test/x"],
                 "the handler was given %r" % launched(record))

        # Escape: the window is as it was.
        session.pointer_away()
        session.keys(window, "Escape")
        session.wait_for_capture(origin, WINDOW, before)
        ss.check(len(server.requests) == 1, "%d requests" % len(server.requests))

        session.keys(window, "ctrl+q")
        ss.check(session.ended(program) == 0, "quitting did not end with 0")
        session.no_sanitizer_report(program)
    finally:
        server.stop()


def launch(session, exe):
    program = session.start(exe)
    window = session.main_window(program)
    session.usable(program)
    ss.wait_for(lambda: not ss.visible_windows(klass=ss.SPLASH_CLASS), 20, "the splash to go")
    return program, window


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--closer", required=True)
    parser.add_argument("--title", default="Untitled")
    options = parser.parse_args()
    return ss.run_session(options, "velmora-update-session-", "update", update_part)


if __name__ == "__main__":
    sys.exit(main())
