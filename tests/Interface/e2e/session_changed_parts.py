"""The part of velmora_session.py about paintings changed after the program
wrote them (changed): another version word, a cut where a field ends, a
damaged layer tag, a field of a later version. Each opens whole, a stroke
and Ctrl+S then writing back every layer and field it held, or is refused
with the alert that says why, the file left as it was.

The part takes the Session that session_support.run_session made for it;
velmora_session.py's PARTS names it."""

import hashlib
import os
import struct
import time

from session_support import (check, run, wait_for, window_name, window_origin, capture, quit_without_saving,
                             start_and_wait, choose_by_path, gtk_leaks_allowed, ORACLE_PYTHON, REGION)
from session_files_parts import FIXTURE_SCRIPT, next_alert

LAYER_TAG = 0xFF003086
VIEW_TAGS = (0xFF003081, 0xFF003083, 0xFF003084, 0xFF003085)


def first_field(whole):
    """Where the first field starts: past the two header lines ending LF CR
    and the version word."""
    return whole.index(b"\n", whole.index(b"\n") + 2) + 2 + 4


def fields(whole):
    """The file's top level fields: (start, tag, length), in order."""
    found = []
    at = first_field(whole)
    while at + 12 <= len(whole):
        tag, length = struct.unpack_from("<Iq", whole, at)
        if length <= 0 or length > len(whole) - at - 12:
            break
        found.append((at, tag, length))
        at += 12 + length
    return found


def read(path):
    with open(path, "rb") as data:
        return data.read()


def write(path, whole):
    with open(path, "wb") as data:
        data.write(whole)


def kept_tags(whole):
    """The tags of the fields an open keeps (the preview is drawn and the
    view fitted afresh), in order."""
    return [tag for _, tag, _ in fields(whole) if tag not in VIEW_TAGS]


def open_path(session, program, window, path):
    session.keys(window, "ctrl+o")
    choose_by_path(session, program, window, path)


def digest(path):
    return hashlib.sha256(read(path)).hexdigest()


def changed_part(session):
    """A painting of three painted layers (the fixture script's), opened,
    painted on and saved by the program with Ctrl+S. Copies of that file:
    with the version word of a later version it opens whole under its own
    name, and a stroke and Ctrl+S write every layer and field back; cut
    after its last layer record, or with its second layer record's tag
    damaged, it is refused as a damaged painting, the painting in hand kept
    and the file unchanged; with a later version word and a field this
    program does not know, it is refused as a painting of a later version."""
    # The Open dialog's own allocations are left out of the leak report.
    program, window = start_and_wait(session, env=gtk_leaks_allowed(session))
    origin = window_origin(window)
    ext = session.options.extension
    three = os.path.join(session.documents, "three" + ext)
    made = run([ORACLE_PYTHON, FIXTURE_SCRIPT, "repeated-layers", three, "3", "400", "300"], timeout=120)
    check(made.returncode == 0, "the fixture could not be made: " + made.stderr)
    open_path(session, program, window, three)
    wait_for(lambda: window_name(window) == "three", 60, "the window to show the painting")
    before = read(three)
    session.stroke(origin)
    session.keys(window, "ctrl+s")
    wait_for(lambda: read(three) != before, 30, "the painting saved")
    written = read(three)
    tags = kept_tags(written)
    check(tags.count(LAYER_TAG) == 3, "the program's file does not hold three layers: %r" % tags)
    start = first_field(written)

    later = os.path.join(session.documents, "later" + ext)
    write(later, written[:start - 4] + struct.pack("<I", 0x00020600) + written[start:])
    open_path(session, program, window, later)
    wait_for(lambda: window_name(window) == "later", 60, "the window to show the painting of a later word")
    time.sleep(0.5)
    check(not session.alerts(program), "an alert: %r" % session.alerts(program))
    capture(os.path.join(session.folder, "later-opened.png"), origin, REGION)
    session.stroke((origin[0], origin[1] + 40))
    session.keys(window, "ctrl+s")
    wait_for(lambda: read(later)[start:] != written[start:], 30, "the painting of a later word saved")
    check(kept_tags(read(later)) == tags, "the save did not write every field back: %r" % kept_tags(read(later)))

    layers = [(at, length) for at, tag, length in fields(written) if tag == LAYER_TAG]
    after_layers = layers[-1][0] + 12 + layers[-1][1]
    cut = os.path.join(session.documents, "cut-after-layers" + ext)
    write(cut, written[:after_layers])
    flipped = os.path.join(session.documents, "flipped-layer" + ext)
    second = layers[1][0]
    write(flipped, written[:second + 3] + bytes([written[second + 3] ^ 0x10]) + written[second + 4:])
    unknown = os.path.join(session.documents, "unknown" + ext)
    write(unknown, written[:start - 4] + struct.pack("<I", 0x00020600) + written[start:]
          + struct.pack("<Iq", 0xFF003300, 4) + b"\1\2\3\4")
    kept = {path: digest(path) for path in (cut, flipped, unknown)}
    count = 0
    for path, said in ((cut, "The painting is damaged"), (flipped, "The painting is damaged"),
                       (unknown, "made by a later version")):
        name = os.path.splitext(os.path.basename(path))[0]
        open_path(session, program, window, path)
        count += 1
        text, alert = next_alert(session, program, count)
        check("\u201c" + name in text and said in text and "stands in its place" not in text,
              "not the alert for %s: %r" % (name, text))
        if count == 3:
            run(["import", "-window", alert, os.path.join(session.folder, "later-alert.png")])
        session.keys(alert, "Return")
        session.wait_gone(alert)
        check(window_name(window) == "later", "the painting in hand did not stay: %r" % window_name(window))
    session.keys(window, "ctrl+s")
    time.sleep(1.0)
    check({path: digest(path) for path in kept} == kept, "a refused file changed")
    check(kept_tags(read(later)) == tags, "the painting in hand lost fields: %r" % kept_tags(read(later)))
    quit_without_saving(session, program, window)
