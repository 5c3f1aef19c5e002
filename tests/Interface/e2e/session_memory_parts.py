"""The part of velmora_session.py about new paintings where memory runs
short (shortmemory): an image opened as a painting (Ctrl+I) and a new
painting (Ctrl+N) that do not fit in the address space the program has
left are refused before the painting in hand is given up, each with the
alert that says there is not enough memory; the painting stays, shown and
painted on, and nothing of the refusal stays once the room is back. Then
strokes where memory runs short (strokememory), and images and exports
larger than the room left in a memory control group or the address space
(decodememory).

The part takes the Session that session_support.run_session made for it;
velmora_session.py's PARTS names it."""

import os
import re
import time

from session_support import (REGION, CLEAR_REGION, PROMPT_REGION, check, run, xdotool, wait_for, window_name,
                             window_origin, capture, differing, start_and_wait, gtk_leaks_allowed, choose_by_path,
                             visible_windows, ORACLE_PYTHON, create_sized)
from session_files_parts import address_space, next_alert, capped_below, uncapped

# Above what the program holds when the commands run: room for the image
# decoded (48 MB), not for the painting it would become.
ROOM = 150 << 20


def uniform_picture(path, width, height):
    """A PNG of one colour, small on disk and large decoded."""
    drawn = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\n"
                 "Image.new('RGB', (int(sys.argv[2]), int(sys.argv[3])), (90, 140, 200)).save(sys.argv[1])\n",
                 path, str(width), str(height)], timeout=120)
    check(drawn.returncode == 0, "the picture could not be drawn: " + drawn.stderr)


def dismiss(session, alert):
    session.keys(alert, "Return")
    session.wait_gone(alert)


def freed_used_again(env):
    """`env` with the address checker using memory freed again at once, as
    the C library's allocator does. Its quarantine otherwise keeps up to
    256 MB freed yet held, filling again between the program's looks at its
    room: refused strokes still free their working blocks, and in a memory
    group the blocks held so take the pages the program keeps back, until
    the kernel ends it."""
    env = dict(env)
    env["ASAN_OPTIONS"] = ":".join([o for o in env.get("ASAN_OPTIONS", "").split(":") if o]
                                   + ["quarantine_size_mb=0"])
    return env


def started_with_a_saved_stroke(session):
    """The program started, a stroke painted and the painting saved as
    "kept"; answers the program, its window, the window's origin and the
    capture of the painting as saved."""
    program, window = start_and_wait(session, env=freed_used_again(gtk_leaks_allowed(session)))
    origin = window_origin(window)
    session.pointer_away()
    session.stroke(origin)
    target = os.path.join(session.documents, "kept" + session.options.extension)
    session.keys(window, "ctrl+s")
    choose_by_path(session, program, window, target, save=True)
    wait_for(lambda: os.path.exists(target), 30, "the saved file")
    wait_for(lambda: window_name(window) == "kept", 10, "the title to name the file")
    session.pointer_away()
    return program, window, origin, session.settled_capture(origin, REGION)


def shortmemory_part(session):
    """A painting with a stroke, saved through the chooser (which is then
    built while there is room), the program's address space then capped
    150 MB above what it holds (a soft limit: prlimit on the running
    program, the sanitizer's shadow memory ruling out one from the start).
    Ctrl+I of a 4000 x 3000 PNG (48 MB decoded, some 450 MB as a painting)
    is refused at once with the memory alert naming the file, and the
    window shows the painting in hand again, which a stroke still paints
    on; Ctrl+N, Don't Save, 12000 x 9000, Create is refused with the memory
    alert, the pane left up and the unsaved stroke kept. With the limit
    lifted the same image opens."""
    picture = os.path.join(session.documents, "wide.png")
    uniform_picture(picture, 4000, 3000)
    program, window, origin, kept = started_with_a_saved_stroke(session)

    limit = address_space(program.pid) + ROOM
    capped = run(["prlimit", "--pid", str(program.pid), "--as=%d:unlimited" % limit])
    check(capped.returncode == 0, "prlimit failed: " + capped.stderr)

    session.keys(window, "ctrl+i")
    choose_by_path(session, program, window, picture)
    text, alert = next_alert(session, program, 1)
    check(text.startswith("There is not enough memory to do this.") and "\u201cwide.png\u201d" in text
          and text.endswith("The image could not be opened."),
          "not the alert about the memory, the painting kept: %r" % text)
    dismiss(session, alert)
    check(program.poll() is None, "the refused image ended the program: " + session.output(program))
    check(window_name(window) == "kept", "the painting in hand did not stay: %r" % window_name(window))
    session.pointer_away()
    session.wait_for_capture(origin, REGION, kept, fuzz="1%")
    session.stroke((origin[0], origin[1] + 60))
    painted = session.settled_capture(origin, REGION)
    check(differing(painted, kept) > 200, "a stroke after the refusal did not reach the painting")

    # The stroke is not saved: the question comes first, Don't Save.
    unasked = session.settled_capture(origin, PROMPT_REGION)
    session.keys(window, "ctrl+n")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "n")
    wait_for(lambda: differing(capture(session.shot(), origin, REGION), painted) > 5000, 30,
             "the new painting pane")
    time.sleep(1.0)
    create_sized(12000, 9000)
    text, alert = next_alert(session, program, 2)
    check(text.startswith("There is not enough memory to do this.")
          and text.endswith("The new painting could not be made."),
          "not the alert about the memory, the painting kept: %r" % text)
    dismiss(session, alert)
    session.keys(window, "Escape")
    check(program.poll() is None, "the refused painting ended the program: " + session.output(program))
    check(window_name(window) == "kept", "the painting in hand did not stay: %r" % window_name(window))
    session.pointer_away()
    session.wait_for_capture(origin, REGION, painted, fuzz="1%")

    lifted = run(["prlimit", "--pid", str(program.pid), "--as=unlimited:unlimited"])
    check(lifted.returncode == 0, "prlimit failed: " + lifted.stderr)
    unasked = session.settled_capture(origin, PROMPT_REGION)
    session.keys(window, "ctrl+i")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "n")
    choose_by_path(session, program, window, picture)
    wait_for(lambda: window_name(window) == "wide", 180, "the image to open with the room back")
    check(len(session.alerts(program)) == 2, "other alerts: %r" % session.alerts(program))
    # The image is pasted and lit after the title changes: the question
    # comes once that is done, Don't Save ends the program.
    session.pointer_away()
    unasked = session.settled_capture(origin, PROMPT_REGION)
    session.keys(window, "ctrl+q")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "n")
    check(session.ended(program, 60) == 0, "quitting did not end with 0: " + session.output(program))
    session.no_sanitizer_report(program)


# Above what the program holds when the strokes start: room for a few
# strokes of a wide brush across a large painting, not for all of them.
STROKE_ROOM = 150 << 20
# Rows of the window the strokes cross, left to right over the canvas.
STROKE_ROWS = list(range(140, 640, 36))


def across(session, origin, row):
    """A stroke along a row of the window, over the whole canvas."""
    xdotool("mousemove", str(origin[0] + 60), str(origin[1] + row))
    time.sleep(0.1)
    xdotool("mousedown", "1")
    for x in range(60, 980, 40):
        xdotool("mousemove", str(origin[0] + x), str(origin[1] + row))
        time.sleep(0.02)
    xdotool("mouseup", "1")
    time.sleep(0.3)


def strokes_until_told(session, program, window, origin, told, where):
    """Strokes row after row until the program's alert number `told` comes
    up (None when none came); the program alive after each."""
    for row in STROKE_ROWS:
        session.focus(window)
        across(session, origin, row)
        session.pointer_away()
        check(program.poll() is None, "a stroke %s ended the program: %s" % (where, session.output(program)))
        if len(session.alerts(program)) >= told:
            return next_alert(session, program, told)
    return None


def memory_group(pid, room=STROKE_ROOM, name="strokes"):
    """A memory control group of the older hierarchy made for the program
    and the program moved into it, its limit `room` above what the program
    holds, or None where none can be made."""
    root = "/sys/fs/cgroup/memory"
    folder = os.path.join(root, "velmora-%s-%d" % (name, pid))
    try:
        os.mkdir(folder)
        with open(os.path.join(folder, "cgroup.procs"), "w") as procs:
            procs.write(str(pid))
        with open(os.path.join(folder, "memory.usage_in_bytes")) as usage:
            used = int(usage.read())
        with open(os.path.join(folder, "memory.limit_in_bytes"), "w") as limit:
            limit.write(str(used + room))
    except OSError:
        leave_group(pid, folder)
        return None
    return folder


def leave_group(pid, folder):
    try:
        with open(os.path.join(os.path.dirname(folder), "cgroup.procs"), "w") as procs:
            procs.write(str(pid))
    except OSError:
        pass
    try:
        os.rmdir(folder)
    except OSError:
        pass


def quit_unsaved(session, program, window, origin):
    """Ctrl+Q, answering No should the painting's changes be asked about
    (on a loaded machine the question may come late): the program ends
    with 0 and no sanitizer report."""
    session.pointer_away()
    unasked = session.settled_capture(origin, PROMPT_REGION)
    session.keys(window, "ctrl+q")
    wait_for(lambda: program.poll() is not None
             or differing(capture(session.shot(), origin, PROMPT_REGION), unasked) > 1000, 60,
             "the program to end or ask")
    if program.poll() is None:
        session.save_prompt(program, window, origin, unasked)
        session.keys(window, "n")
    check(session.ended(program, 60) == 0, "quitting did not end with 0: " + session.output(program))
    session.no_sanitizer_report(program)


def strokememory_part(session):
    """A new painting of 6000 x 4500, oil with the brush made wide, the
    program's address space capped 150 MB above what it holds: strokes
    across the canvas, row after row, until one is refused with the memory
    alert saying the stroke was not painted; a stroke after it is refused
    without a second alert, and the window shows the painting as it was.
    The program lives; with the limit lifted Ctrl+S saves the painting.
    Then, where a memory control group can be made, the program in one with
    150 MB more than it holds: strokes until refused, the program alive."""
    program, window = start_and_wait(session, env=freed_used_again(gtk_leaks_allowed(session)))
    origin = window_origin(window)
    session.keys(window, "ctrl+n")
    time.sleep(1.0)
    create_sized(6000, 4500)
    session.pointer_away()
    session.settled_capture(origin, REGION)
    check(program.poll() is None, "the new painting ended the program: " + session.output(program))
    session.keys(window, "1")
    for _ in range(30):
        session.keys(window, "Right")

    limit = address_space(program.pid) + STROKE_ROOM
    capped = run(["prlimit", "--pid", str(program.pid), "--as=%d:unlimited" % limit])
    check(capped.returncode == 0, "prlimit failed: " + capped.stderr)
    told = strokes_until_told(session, program, window, origin, 1, "under the address space limit")
    check(told is not None, "no stroke was refused under the limit")
    text, alert = told
    check(text.startswith("There is not enough memory to do this.") and text.endswith(
          "The stroke was not painted: the painting and its undo history are as they were."),
          "not the alert about the stroke: %r" % text)
    dismiss(session, alert)
    session.pointer_away()
    before = session.settled_capture(origin, CLEAR_REGION)
    session.focus(window)
    across(session, origin, CLEAR_REGION[1] + CLEAR_REGION[3] // 2)
    session.pointer_away()
    check(program.poll() is None, "a refused stroke ended the program: " + session.output(program))
    session.wait_for_capture(origin, CLEAR_REGION, before, fuzz="1%")
    check(len(session.alerts(program)) == 1, "a second alert while short: %r" % session.alerts(program))

    lifted = run(["prlimit", "--pid", str(program.pid), "--as=unlimited:unlimited"])
    check(lifted.returncode == 0, "prlimit failed: " + lifted.stderr)
    target = os.path.join(session.documents, "strokes" + session.options.extension)
    session.keys(window, "ctrl+s")
    choose_by_path(session, program, window, target, save=True)
    wait_for(lambda: os.path.exists(target), 120, "the saved file")
    wait_for(lambda: window_name(window) == "strokes", 30, "the title to name the file")

    group = memory_group(program.pid)
    if group is None:
        print("no memory control group could be made: the strokes in one are left out")
    else:
        try:
            told = strokes_until_told(session, program, window, origin, 2, "in the memory group")
            check(program.poll() is None, "the strokes in the group ended the program: " + session.output(program))
            if told is not None:
                check(told[0].startswith("There is not enough memory to do this."),
                      "not the alert about the memory: %r" % told[0])
                dismiss(session, told[1])
        finally:
            leave_group(program.pid, group)
    # Strokes in the group may have painted before one was refused: the
    # question may come, on a loaded machine late.
    quit_unsaved(session, program, window, origin)


# Above what the program holds when the images come: far less than a
# camera's 6000 x 4000 photograph decoded (96 MB), and than a BMP or PSD of
# a 4000 x 3000 painting held whole before it is written (36 MB, taken
# twice over as the file grows) besides what the program keeps back.
DECODE_ROOM = 100 << 20


def camera_photo(path):
    """A JPEG of 6000 x 4000 like a camera's: fine detail, some 6 MB."""
    drawn = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image, ImageFilter\n"
                 "im = Image.effect_noise((3000, 2000), 70).convert('RGB').resize((6000, 4000))\n"
                 "im.filter(ImageFilter.GaussianBlur(1)).save(sys.argv[1], quality=92)\n", path], timeout=180)
    check(drawn.returncode == 0, "the photograph could not be drawn: " + drawn.stderr)


def refused(session, program, window, keys, path, count, ending, save=False):
    """The command of `keys` given `path` in its chooser is refused with
    alert number `count`, the memory alert naming the file and saying what
    was not done; the program lives."""
    session.keys(window, keys)
    choose_by_path(session, program, window, path, save=save)
    text, alert = next_alert(session, program, count)
    name = "\u201c%s\u201d" % os.path.basename(path)
    check(text.startswith("There is not enough memory to do this.") and name in text and text.endswith(ending),
          "not the memory alert about %s: %r" % (name, text))
    dismiss(session, alert)
    check(program.poll() is None, "the refused command ended the program: " + session.output(program))


def capped_rows(session, program, window, rows):
    """The rows, each (keys, path, ending, save), in a memory control group
    with DECODE_ROOM left (where one can be made) and then under an address
    space limit DECODE_ROOM above what the program holds; answers how many
    alerts came."""
    told = len(session.alerts(program))
    group = memory_group(program.pid, DECODE_ROOM, "decode")
    if group is None:
        print("no memory control group could be made: the commands in one are left out")
    else:
        try:
            for keys, path, ending, save in rows:
                told += 1
                refused(session, program, window, keys, path, told, ending, save)
        finally:
            leave_group(program.pid, group)
    limit = address_space(program.pid) + DECODE_ROOM
    capped = run(["prlimit", "--pid", str(program.pid), "--as=%d:unlimited" % limit])
    check(capped.returncode == 0, "prlimit failed: " + capped.stderr)
    try:
        for keys, path, ending, save in rows:
            told += 1
            refused(session, program, window, keys, path, told, ending, save)
    finally:
        lifted = run(["prlimit", "--pid", str(program.pid), "--as=unlimited:unlimited"])
        check(lifted.returncode == 0, "prlimit failed: " + lifted.stderr)
    return told


def decodememory_part(session):
    """A painting with a stroke, saved as "kept". With 100 MB left in a
    memory control group (where one can be made), then under an address
    space limit 100 MB above what the program holds: Ctrl+T and Ctrl+I of a
    camera's 6000 x 4000 JPEG are each refused with the memory alert naming
    the file, and the window shows the painting in hand as it was, under
    its name, and its stroke is undone and redone; with the room back,
    Ctrl+I of a 16000 x 12000 PNG is told as too large for the program,
    with its size. Then a new painting of 4000 x 3000: its export as BMP and as
    PSD is refused the same way in the group and under the limit, and no
    file is left; with the room back the BMP is written."""
    photo = os.path.join(session.documents, "camera.jpg")
    camera_photo(photo)
    program, window, origin, kept = started_with_a_saved_stroke(session)

    capped_rows(session, program, window, [("ctrl+t", photo, "The image could not be loaded.", False),
                                          ("ctrl+i", photo, "The image could not be opened.", False)])
    check(window_name(window) == "kept", "the painting in hand did not stay: %r" % window_name(window))
    session.pointer_away()
    session.wait_for_capture(origin, REGION, kept, fuzz="1%")

    # With room to spare, an image past the largest the program opens is
    # told as too large, not as a file that could not be read.
    huge = os.path.join(session.documents, "huge.png")
    drawn = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\n"
                 "Image.new('1', (16000, 12000), 1).save(sys.argv[1])\n", huge], timeout=120)
    check(drawn.returncode == 0, "the huge picture could not be drawn: " + drawn.stderr)
    told = len(session.alerts(program)) + 1
    session.keys(window, "ctrl+i")
    choose_by_path(session, program, window, huge)
    text, alert = next_alert(session, program, told)
    check(text.startswith("The image is too large for this program to open.") and "\u201chuge.png\u201d" in text
          and "It is 16000 \u00d7 12000 pixels; this program opens images of up to 134 million pixels" in text
          and text.endswith("The image could not be opened."), "not the alert about a too large image: %r" % text)
    dismiss(session, alert)
    check(window_name(window) == "kept", "the painting in hand did not stay: %r" % window_name(window))

    # The painting's history is as it was: the stroke is undone and redone.
    session.keys(window, "ctrl+z")
    session.pointer_away()
    wait_for(lambda: differing(capture(session.shot(), origin, REGION), kept) > 200, 30, "undo to take the stroke")
    session.keys(window, "ctrl+shift+z")
    session.pointer_away()
    session.wait_for_capture(origin, REGION, kept, fuzz="1%")
    # Saved again, so that the new painting asks no question.
    session.keys(window, "ctrl+s")
    time.sleep(3.0)

    session.keys(window, "ctrl+n")
    wait_for(lambda: differing(capture(session.shot(), origin, REGION), kept) > 5000, 30, "the new painting pane")
    time.sleep(1.0)
    create_sized(4000, 3000)
    wait_for(lambda: window_name(window) == "Untitled", 60, "the new painting")
    session.pointer_away()
    session.settled_capture(origin, REGION)
    exports = [os.path.join(session.documents, name) for name in ("large.bmp", "large.psd")]
    told = capped_rows(session, program, window,
                       [("ctrl+e", path, "The painting could not be exported.", True) for path in exports])
    for path in exports:
        check(not os.path.exists(path), "a refused export left a file: " + path)
    check(window_name(window) == "Untitled", "the painting in hand did not stay: %r" % window_name(window))

    session.keys(window, "ctrl+e")
    choose_by_path(session, program, window, exports[0], save=True)
    wait_for(lambda: os.path.exists(exports[0]), 120, "the export with the room back")
    read = run([ORACLE_PYTHON, "-c", "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                "print(im.format, *im.size)", exports[0]])
    check(read.stdout.split() == ["BMP", "4000", "3000"], "not the painting as a BMP: " + read.stdout + read.stderr)
    check(len(session.alerts(program)) == told, "other alerts: %r" % session.alerts(program))
    quit_unsaved(session, program, window, origin)


# Under what the program holds when the second spell begins: its dialog
# reserve whole (256 MB) leaves a chooser room; the little a first spell
# left of it would not.
UNDER = 150 << 20


def shown_and_dismissed(session, program, window, what, shot):
    """The dialog the last key brought (a chooser, or the memory alert),
    on the screen and kept as `shot`, then closed."""
    dialog = session.other_window(program, window, 60)
    time.sleep(1.0)
    taken = run(["import", "-window", "root", os.path.join(session.folder, shot)], timeout=60)
    check(taken.returncode == 0, "the screenshot failed: " + taken.stderr)
    alerts = len(session.alerts(program))
    session.keys(dialog, "Escape")
    session.wait_gone(dialog, 30)
    check(program.poll() is None, "%s ended the program: %s" % (what, session.output(program)))
    return alerts


def reserveback_part(session):
    """A painting with a stroke; the address space capped at what the
    program holds, Save As shows its chooser (the dialog reserve lent to
    it), which is cancelled: the reserve taken again is left short. The
    cap lifted for a few seconds with nothing done, then set 150 MB under
    what the program holds: Save As and Ctrl+E each still show a dialog on
    the screen (screenshots kept in the session's folder), and so does the
    Save answer to the quit question, where the program used to show
    nothing at all; the painting and its stroke stay, and quitting with the
    cap lifted ends with 0. Under the address checker, memory freed is used
    again at once, allocations keep no stack and one refused answers null as
    the C library's allocator does, so the program can live on what it
    holds at all; its leak check is left out."""
    env = dict(session.env)
    env["ASAN_OPTIONS"] = ":".join([o for o in env.get("ASAN_OPTIONS", "").split(":") if o]
                                   + ["quarantine_size_mb=0", "malloc_context_size=0", "detect_leaks=0",
                                      "allocator_may_return_null=1"])
    program, window = start_and_wait(session, env=env)
    origin = window_origin(window)
    session.pointer_away()
    session.stroke(origin)
    session.pointer_away()

    def cap(limit):
        capped = run(["prlimit", "--pid", str(program.pid), "--as=%s:unlimited" % limit])
        check(capped.returncode == 0, "prlimit failed: " + capped.stderr)

    # A little over what it holds: the address checker maps for itself too.
    cap(address_space(program.pid) + (8 << 20))
    session.keys(window, "ctrl+shift+s")
    shown_and_dismissed(session, program, window, "Save As under the first cap", "first-spell.png")
    cap("unlimited")
    time.sleep(4.0)

    cap(address_space(program.pid) - UNDER)
    for key, what in (("ctrl+shift+s", "Save As"), ("ctrl+e", "Export")):
        session.keys(window, key)
        shown_and_dismissed(session, program, window, what, what.replace(" ", "-").lower() + ".png")
    unasked = session.settled_capture(origin, PROMPT_REGION)
    session.keys(window, "ctrl+q")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "y")
    shown_and_dismissed(session, program, window, "Save at the quit question", "quit-save.png")
    check(window_name(window) == "Untitled", "the painting in hand did not stay: %r" % window_name(window))

    cap("unlimited")
    unasked = session.settled_capture(origin, PROMPT_REGION)
    session.keys(window, "ctrl+q")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "n")
    check(session.ended(program, 60) == 0, "quitting did not end with 0: " + session.output(program))
    session.no_sanitizer_report(program)


# The colours of the pane an alert is shown in inside the main window: its
# paper and its frame.
NOTICE_PAPER = (0xF3, 0xF0, 0xE8)
NOTICE_FRAME = (0x3C, 0x3A, 0x36)
NOTICE_WIDTH = 460

COUNT_COLOURS = """
import sys
from PIL import Image
colours = Image.open(sys.argv[1]).convert('RGB').getcolors(1 << 24)
counts = dict((c, n) for n, c in colours)
print(counts.get(%r, 0), counts.get(%r, 0))
""" % (NOTICE_PAPER, NOTICE_FRAME)


def notice_colours(path):
    counted = run([ORACLE_PYTHON, "-c", COUNT_COLOURS, path])
    check(counted.returncode == 0, "Pillow could not read the capture: " + counted.stderr)
    paper, frame = counted.stdout.split()
    return int(paper), int(frame)


def window_region(window):
    info = run(["xwininfo", "-id", window]).stdout
    width = int(re.search(r"Width:\s+(\d+)", info).group(1))
    height = int(re.search(r"Height:\s+(\d+)", info).group(1))
    return (0, 0, width, height)


def inwindow_part(session):
    """An alert GTK has no room to build, read in the main window itself:
    the dialog reserve held at nothing and the address space capped 8 MB
    over what the program holds (the address checker maps for itself too),
    Save As can show neither its chooser nor the alert that says so in a
    window of their own. The alert's pane
    stands in the main window (the screenshot kept in the session's folder
    as inwindow.png), framed, with the alert in the log; no other window of
    the program comes up. Return takes the pane away and the window shows
    again exactly what it showed before; the painting stays, and quitting
    with the cap lifted ends with 0. Under the address checker memory freed
    is used again at once, allocations keep no stack and one refused
    answers null; its leak check is left out."""
    env = dict(session.env)
    env["ASAN_OPTIONS"] = ":".join([o for o in env.get("ASAN_OPTIONS", "").split(":") if o]
                                   + ["quarantine_size_mb=0", "malloc_context_size=0", "detect_leaks=0",
                                      "allocator_may_return_null=1"])
    env["VELMORA_DIALOG_RESERVE_MB"] = "0"
    program, window = start_and_wait(session, env=env)
    origin = window_origin(window)
    session.pointer_away()
    session.stroke(origin)
    whole = window_region(window)
    before = session.settled_capture(origin, whole)
    kept = os.path.join(session.folder, "before-inwindow.png")
    os.replace(before, kept)
    paper_before, frame_before = notice_colours(kept)

    capped_below(session, program, -(8 << 20))
    session.keys(window, "ctrl+shift+s")
    said = wait_for(lambda: session.alerts(program), 60, "the alert in the log")
    check(said[0].startswith("There is not enough memory to do this."), "not the memory alert: %r" % said)

    def pane_shown():
        shot = capture(session.shot(), origin, whole)
        paper, frame = notice_colours(shot)
        # The frame's top and bottom edges alone, two pixels deep, are
        # four times its width.
        return shot if paper - paper_before > NOTICE_WIDTH * 40 and frame - frame_before >= 4 * NOTICE_WIDTH else None
    shot = wait_for(pane_shown, 30, "the alert's pane in the main window")
    os.replace(shot, os.path.join(session.folder, "inwindow.png"))
    check(visible_windows(pid=program.pid) == [window],
          "a window of its own came up: %r" % visible_windows(pid=program.pid))

    session.keys(window, "Return")
    session.wait_for_capture(origin, whole, kept)
    check(program.poll() is None, "the program ended: " + session.output(program))
    check(len(session.alerts(program)) == 1, "more alerts: %r" % session.alerts(program))
    check(window_name(window) == "Untitled", "the painting in hand did not stay: %r" % window_name(window))

    uncapped(session, program)
    unasked = session.settled_capture(origin, PROMPT_REGION)
    session.keys(window, "ctrl+q")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "n")
    check(session.ended(program, 60) == 0, "quitting did not end with 0: " + session.output(program))
    session.no_sanitizer_report(program)
