"""A painting whose layer's paper image does not decode, opened in the real
window: part of the damaged-files part of the session (session_files_parts.py
calls it once its other opens are done)."""
import os
import struct

from session_support import check, run, wait_for, window_name, window_origin, choose_by_path, ORACLE_PYTHON

CHANGE_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Document", "support",
                             "image_field_change.py")
LAYER_TAG = 0xFF003086
PAPER_TAG = 0xFF003088


def fields(data, at):
    while at + 12 <= len(data):
        tag, length = struct.unpack_from("<Iq", data, at)
        if length <= 0 or length > len(data) - at - 12:
            return
        yield tag, data[at + 12:at + 12 + length]
        at += 12 + length


def first_paper(path):
    """The paper image field of the painting file's first layer record, whose
    payload is the record's own fields; None when there is none."""
    with open(path, "rb") as data:
        whole = data.read()
    at = whole.index(b"\n", whole.index(b"\n") + 2) + 2 + 4
    for tag, payload in fields(whole, at):
        if tag == LAYER_TAG:
            return next((inner for found, inner in fields(payload, 0) if found == PAPER_TAG), None)
    return None


def paper_opens(session, program, window, written, alerts):
    """`written` is a painting the program saved; its first layer's paper
    image made 1 KB of noise by the independent script, the painting opens
    under its own name with alert number `alerts` + 1 saying that a layer's
    paper image is damaged and kept, and painted and saved with Ctrl+S, the
    file holds the paper field as it was, byte for byte."""
    from session_files_parts import next_alert
    check(first_paper(written) is not None, "the program wrote its painting without a paper image")
    papered = os.path.join(session.documents, "papered" + session.options.extension)
    made = run([ORACLE_PYTHON, CHANGE_SCRIPT, written, papered, "paper=0", "noise=1024"], timeout=120)
    check(made.returncode == 0, "the paper image could not be changed: " + made.stderr)
    field = first_paper(papered)
    check(field is not None and len(field) == 1024, "the changed file has no such paper field")

    session.keys(window, "ctrl+o")
    choose_by_path(session, program, window, papered)
    text, alert = next_alert(session, program, alerts + 1)
    check(text.startswith("The painting opened without a layer's paper image.") and "\u201cpapered" in text
          and "A layer's paper image is damaged." in text and "writes it back unchanged" in text,
          "not the alert about the paper image: %r" % text)
    session.keys(alert, "Return")
    session.wait_gone(alert)
    wait_for(lambda: window_name(window) == "papered", 30, "the window to show the painting")
    before = open(papered, "rb").read()
    session.stroke(window_origin(window))
    session.keys(window, "ctrl+s")
    wait_for(lambda: open(papered, "rb").read() != before, 30, "the painting saved")
    check(first_paper(papered) == field, "the save did not write the paper field back as it was")
    check(len(session.alerts(program)) == alerts + 1, "other alerts: %r" % session.alerts(program))
    check(program.poll() is None, "the program ended: " + session.output(program))
