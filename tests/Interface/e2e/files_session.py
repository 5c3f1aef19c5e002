"""Files the program cannot write, met in the real program as a user without
privileges meets them, on the sessions of session_support.py (temporary
home and XDG folders, xdotool, the GTK file chooser given a whole path).

Usage: files_session.py --exe <velmora> --title <name of a new painting>
                        --part <part>
Parts: readonly (a painting saved through the GTK dialog into a folder of
mode 0555, then exported there with Ctrl+E: each time an alert naming the
file and the system's reason, the painting still changed, its title
unchanged, nothing written; the save prompt then still asks), nocache (the
undo folder cannot be made: XDG_CACHE_HOME names a file, then ~/.cache is
another user's: one alert at start naming the folder and the reason, then
painting without undo).
The program runs as a user of its own: under root, whom 0555 does not stop,
it is started through setpriv as a throwaway user id that owns the session's
folders, without a session bus (the test's bus is root's). When that cannot
be done the part is skipped, or fails under VELMORA_REQUIRE_ORACLES=1.
Exits 0 when every check of the part holds; prints what failed otherwise."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_support as ss  # noqa: E402
from session_support import check, wait_for, window_name  # noqa: E402

# Owns the session's folders and runs the program under root; no account
# has it.
THROWAWAY_UID = 43210
PERMISSION_DENIED = os.strerror(13)


def required():
    return os.environ.get("VELMORA_REQUIRE_ORACLES", "0") not in ("", "0")


def unprivileged_prefix():
    """The command that runs a program as a user without privileges: none
    when the test is not root, setpriv to the throwaway user under root.
    None when that cannot be done here."""
    if os.geteuid() != 0:
        return []
    setpriv = shutil.which("setpriv")
    if not setpriv:
        return None
    prefix = [setpriv, "--reuid=%d" % THROWAWAY_UID, "--regid=%d" % THROWAWAY_UID, "--clear-groups", "--"]
    probe = subprocess.run(prefix + ["sh", "-c", "test $(id -u) = %d" % THROWAWAY_UID], capture_output=True)
    return prefix if probe.returncode == 0 else None


def unreachable_folder(prefix, exe):
    """The first folder on the way to the program that the user of `prefix`
    cannot pass through (a checkout in a private home, say), else None: the
    program would start there without its resources and the test would only
    time out."""
    folder = "/"
    for name in os.path.dirname(os.path.abspath(exe)).split("/")[1:]:
        folder = os.path.join(folder, name)
        if subprocess.run(prefix + ["test", "-x", folder], capture_output=True).returncode != 0:
            return folder
    return None


def bundle_of(exe):
    """The application bundle that holds the program (…/X.app/Contents/MacOS/x)."""
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(exe))))


def copy_within_reach(session):
    """A build in a folder closed to other users (a private checkout, a
    mktemp folder) is run from a copy of its bundle in the session's folder,
    with the leak suppressions the program reads at its exit."""
    bundle = bundle_of(session.options.exe)
    copy = os.path.join(session.folder, "program", os.path.basename(bundle))
    shutil.copytree(bundle, copy, symlinks=True)
    session.options.exe = os.path.join(copy, os.path.relpath(os.path.abspath(session.options.exe), bundle))
    options = session.env.get("LSAN_OPTIONS", "").split(":")
    for at, option in enumerate(options):
        if option.startswith("suppressions="):
            kept = os.path.join(session.folder, "program", "lsan.supp")
            shutil.copyfile(option[len("suppressions="):], kept)
            options[at] = "suppressions=" + kept
    session.env["LSAN_OPTIONS"] = ":".join(options)


def as_user(session, prefix, copied=False):
    """The session made ready for a program run through `prefix`: its
    folders the user's own, the program copied within the user's reach when
    asked, and no session bus (the test's is root's)."""
    session.prefix = prefix
    session.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    if copied:
        copy_within_reach(session)
    if prefix:
        os.chmod(session.folder, 0o755)
        for root, dirs, files in os.walk(session.folder):
            for name in dirs + files:
                os.chown(os.path.join(root, name), THROWAWAY_UID, THROWAWAY_UID)
        os.chown(session.folder, THROWAWAY_UID, THROWAWAY_UID)
    return session


def start_as_user(session, *files):
    log = open(os.path.join(session.folder, "velmora%d.log" % len(session.programs)), "w+")
    program = subprocess.Popen(session.prefix + [session.options.exe, *files], env=session.env, stdout=log,
                               stderr=subprocess.STDOUT)
    program.log = log
    session.programs.append(program)
    window = session.main_window(program)
    session.usable(program)
    wait_for(lambda: not ss.visible_windows(klass=ss.SPLASH_CLASS), 20, "the splash to go")
    return program, window


def failed_write(session, program, window, keys, path, said):
    """Keys that bring a save dialog, the path chosen in it: one alert, of a
    window of its own, naming the file and the system's reason; Return
    takes it away and the program goes on."""
    before = len(session.alerts(program))
    session.keys(window, keys)
    ss.choose_by_path(session, program, window, path, save=True)
    alert = session.other_window(program, window, 30)
    wait_for(lambda: len(session.alerts(program)) > before, 30, "the alert in the log")
    text = session.alerts(program)[before]
    name = "\u201c" + os.path.basename(path) + "\u201d: " + PERMISSION_DENIED
    check(name in text and said in text, "the alert does not name %r and say %r: %r" % (name, said, text))
    session.keys(alert, "Return")
    session.wait_gone(alert)
    check(program.poll() is None, "the program ended after the alert")
    check(len(session.alerts(program)) == before + 1, "more than one alert: %r" % session.alerts(program)[before:])
    check(not os.path.exists(path), "a file was written: " + path)


def readonly_part(session):
    read_only = os.path.join(session.documents, "ReadOnly")
    os.makedirs(read_only)
    if session.prefix:
        os.chown(read_only, THROWAWAY_UID, THROWAWAY_UID)
    os.chmod(read_only, 0o555)
    program, window = start_as_user(session)
    origin = ss.window_origin(window)
    session.pointer_away()
    session.stroke(origin)

    failed_write(session, program, window, "ctrl+shift+s", os.path.join(read_only, "painting.vlmr"),
                 "The painting could not be saved.")
    check(window_name(window) == session.options.title, "the title changed: " + window_name(window))
    # The type menu starts at BMP, which names the file.
    failed_write(session, program, window, "ctrl+e", os.path.join(read_only, "export.bmp"),
                 "The painting could not be exported.")
    check(os.listdir(read_only) == [], "files in the folder: %r" % os.listdir(read_only))

    # Still changed: quitting asks, and N ends the program with 0.
    quit_asked(session, program, window, origin)


def quit_asked(session, program, window, origin):
    """A changed painting: Ctrl+Q asks whether to save, and N ends the
    program with 0 and no sanitizer report."""
    unasked = session.settled_capture(origin, ss.PROMPT_REGION)
    session.keys(window, "ctrl+q")
    session.save_prompt(program, window, origin, unasked)
    session.keys(window, "n")
    check(session.ended(program) == 0, "quitting without saving did not end with 0")
    session.no_sanitizer_report(program)


def undo_off_session(session, env, folder, reason):
    """A start whose undo folder cannot be made: one alert before the
    painter can paint, naming the folder and the system's reason, over the
    window with its painting (no splash, no empty window); after it
    the program paints, Ctrl+Z changes nothing and says nothing more."""
    session.env = env
    log = open(os.path.join(session.folder, "velmora%d.log" % len(session.programs)), "w+")
    program = subprocess.Popen(session.prefix + [session.options.exe], env=env, stdout=log,
                               stderr=subprocess.STDOUT)
    program.log = log
    session.programs.append(program)
    said = "Changes cannot be undone in this session: the undo folder %s could not be made (%s)." % (folder, reason)
    def alerts():
        return [text.strip() for text in session.alerts(program)]
    wait_for(alerts, 60, "the alert about the undo folder")
    check(alerts() == [said], "the alerts at start are %r, not %r" % (alerts(), said))
    alert = wait_for(lambda: [w for w in ss.visible_windows(pid=program.pid) if window_name(w) == said], 30,
                     "the alert's window")[0]
    # It comes over the window showing its new painting, the splash gone.
    titles = [window_name(w) for w in ss.visible_windows(pid=program.pid) if w != alert]
    check(titles == [session.options.title], "under the alert the program shows %r" % titles)
    session.keys(alert, "Return")
    session.wait_gone(alert)
    window = session.main_window(program)
    session.usable(program)
    wait_for(lambda: not ss.visible_windows(klass=ss.SPLASH_CLASS), 20, "the splash to go")
    origin = ss.window_origin(window)
    session.pointer_away()
    blank = session.settled_capture(origin, ss.REGION)
    session.stroke(origin)
    painted = session.settled_capture(origin, ss.REGION)
    check(ss.differing(blank, painted) > 200, "the stroke was not painted")
    session.keys(window, "ctrl+z")
    time.sleep(1.0)
    session.pointer_away()
    check(ss.differing(session.settled_capture(origin, ss.REGION), painted) == 0, "Ctrl+Z changed the canvas")
    check(alerts() == [said], "more alerts: %r" % alerts())
    quit_asked(session, program, window, origin)


def nocache_part(session):
    """Undo is off when its folder cannot be made, and the painter is told
    once as the program starts: with XDG_CACHE_HOME naming a regular file,
    then with ~/.cache a folder the user may not write (another user's,
    mode 755)."""
    cache_file = os.path.join(session.folder, "cachefile")
    with open(cache_file, "w") as stand_in:
        stand_in.write("not a folder")
    if session.prefix:
        os.chown(cache_file, THROWAWAY_UID, THROWAWAY_UID)
    env = dict(session.env)
    env["XDG_CACHE_HOME"] = cache_file
    undo_off_session(session, env, cache_file + "/velmora", os.strerror(20))

    closed = os.path.join(session.env["HOME"], ".cache")
    os.makedirs(closed, exist_ok=True)
    # Root's own under root (the program runs as another user), else closed
    # to its owner.
    if session.prefix:
        os.chown(closed, 0, 0)
        os.chmod(closed, 0o755)
    else:
        os.chmod(closed, 0o555)
    env = dict(session.env)
    env.pop("XDG_CACHE_HOME", None)
    undo_off_session(session, env, closed + "/velmora", PERMISSION_DENIED)


PARTS = {"readonly": readonly_part, "nocache": nocache_part}


def main():
    parser = ss.part_parser(PARTS)
    parser.add_argument("--extension", default=".vlmr")
    options = parser.parse_args()
    prefix = unprivileged_prefix()
    text = None
    copied = False
    if prefix is None:
        text = "cannot run the program as a user without privileges (setpriv as uid %d)" % THROWAWAY_UID
    elif prefix and unreachable_folder(prefix, options.exe):
        # The session's folder, under the temporary folder, is the user's.
        copied = True
        if closed := unreachable_folder(prefix, os.path.join(tempfile.gettempdir(), "x")):
            text = "uid %d cannot reach the temporary folder: %s is closed to other users" % (THROWAWAY_UID, closed)
    if text:
        if required():
            print("FAILED:", text)
            return 1
        print("skipped:", text)
        return 0
    body = PARTS[options.part]
    return ss.run_session(options, "velmora-files-", options.part,
                          lambda session: body(as_user(session, prefix, copied)))


if __name__ == "__main__":
    sys.exit(main())
