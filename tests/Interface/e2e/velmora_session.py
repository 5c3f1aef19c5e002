"""A person's session with the real program, driven from outside: the built
executable under its own D-Bus session on the current X display, with a
temporary home and XDG folders, the pointer and keys moved by xdotool, the
screen read back with ImageMagick, close requests sent by send_close_request.

Usage: velmora_session.py --exe <velmora> --closer <send_close_request>
                          --title <name of a new painting> --part <part>
Parts: paint (start, stroke, undo and redo, the save prompt on quitting and
on a close request, closing without saving), files (saving through the file
chooser, the save prompt's No, Cancel and Yes on a saved painting, reopening,
a second launch handing over a file, also while the splash is up), damaged
(bundle copies without or with damaged resource files), alone (no session
bus), launch (a launch file that is not there, names that are not UTF-8),
signals (SIGTERM, SIGINT, SIGHUP and SIGKILL, the private temporary
folders), fullsave (a save at quit onto a full 16 MiB tmpfs), undokept (undo
after strokes filled a 3 MiB tmpfs cache folder), open (the Open
dialog cancelled, then a file chosen in it by a path typed whole; under an
address space limit, a painting too large for it refused, one cut short
refused as damaged and one damaged inside its paint leaving a new untitled
painting), progress
(the progress bar while a large painting opens), shortcuts (an image opened
as a painting, the held view flip, the about pane, an export), keys (a new
painting typed in, a tracing image, Tab for the docked panes, F1 for the
guide), help (F1 on a desktop with no application for HTML files, with and
without a web browser; the update pane with no update server), largeimage
(a large image opened as a painting, with its progress), colour (a colour
picked on the disc, kept in a swatch and picked from it again, the brush
cleaned, the next stroke in that colour), folders (the export and tracing
dialogs' start folders, names typed alone), lowroom (Save As with the
address space used up: the chooser comes up, or the program says it
cannot and keeps its painting), shortmemory (an image opened as a painting
and a new painting refused under an address space limit, the painting in
hand kept), zoomedout (wide strokes on a large painting seen at 13 % show as a
whole redraw of the view shows them), strokememory (strokes across a large
painting until the memory runs out, under an address space limit and in a
memory control group: the stroke refused whole, told once, the program alive
and saving), changed (copies of a painting the program saved, changed: one of
a later version word opens whole and saves back whole; one cut short, one
with a damaged layer tag and one a later version cannot be read of are
refused with their alerts, the files unchanged), decodememory (a camera's
photograph as a tracing image and as a painting, and a large painting's BMP
and PSD exports, refused with the memory alert in a memory control group and
under an address space limit), reserveback (after a chooser under a tight
limit, the limit lifted and set again below what the program holds: Save As,
Ctrl+E and the quit question's Save still show a dialog), inwindow (an
alert GTK has no room to build, shown in the main window itself and taken
away with Return).
Exits 0 when every check of the part holds; prints what failed otherwise.
Re-runs itself inside dbus-run-session when no session bus of its own was
made for it, and the fullsave and undokept parts first in a mount namespace
of their own (unshare), where they may mount their tmpfs. Every program runs
with G_DEBUG=fatal-criticals: a GTK critical message ends it.

The parts live by concern in session_files_parts.py (files, damaged,
alone, launch, signals, fullsave, fullundo, undokept, open, shortcuts,
folders, lowroom), session_window_parts.py (paint, progress, keys, help,
colour, largeimage), session_memory_parts.py (shortmemory, strokememory,
decodememory, reserveback, inwindow), session_view_parts.py (zoomedout) and
session_changed_parts.py (changed), on the helpers, Session and run_session
of session_support.py; this program maps each part's name to its function
(PARTS) and runs one (main)."""

import os
import shutil
import subprocess
import sys

from session_support import OWN_MOUNTS, part_parser, run_session
from session_files_parts import (files_part, damaged_part, alone_part, launch_part, signals_part,
                                 fullsave_part, fullundo_part, undokept_part, open_part, shortcuts_part,
                                 folders_part, lowroom_part)
from session_window_parts import paint_part, progress_part, keys_part, help_part, colour_part, largeimage_part
from session_memory_parts import (decodememory_part, inwindow_part, reserveback_part, shortmemory_part,
                                  strokememory_part)
from session_view_parts import zoomedout_part
from session_changed_parts import changed_part


PARTS = {"paint": paint_part, "files": files_part, "damaged": damaged_part, "alone": alone_part,
         "launch": launch_part, "signals": signals_part, "fullsave": fullsave_part, "fullundo": fullundo_part,
         "undokept": undokept_part,
         "open": open_part, "progress": progress_part,
         "shortcuts": shortcuts_part, "keys": keys_part, "largeimage": largeimage_part,
         "colour": colour_part, "folders": folders_part, "help": help_part, "lowroom": lowroom_part,
         "shortmemory": shortmemory_part, "zoomedout": zoomedout_part, "strokememory": strokememory_part,
         "changed": changed_part, "decodememory": decodememory_part, "reserveback": reserveback_part,
         "inwindow": inwindow_part}


def main():
    parser = part_parser(PARTS)
    parser.add_argument("--closer", required=True)
    parser.add_argument("--extension", default=".vlmr")
    options = parser.parse_args()
    if options.part in ("fullsave", "undokept") and os.environ.get(OWN_MOUNTS) != "1":
        # A mount namespace of its own, where the tmpfs may be mounted (as a
        # user without privileges, in a user namespace too).
        env = dict(os.environ)
        env[OWN_MOUNTS] = "1"
        unshare = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-m"]
        if not shutil.which("unshare"):
            print("FAILED: unshare (util-linux) is needed for a tmpfs of the test's own")
            return 1
        return subprocess.call([*unshare, "--", sys.executable, *sys.argv], env=env)
    return run_session(options, "velmora-session-", options.part, PARTS[options.part])


if __name__ == "__main__":
    sys.exit(main())
