"""The real program on a new account, driven from outside as a person
would, on the sessions of session_support.py: every run starts with a home
folder that holds nothing yet, and quits by each of the ways a person or a
session ends it: Ctrl+Q (xdotool), the window manager's close request
(send_close_request, the WM_DELETE_WINDOW message a close button sends)
and SIGTERM (what a logout sends). Each run ends with status 0, without an
alert, and leaves its preferences file behind, in folders private to the
user (mode 0700).

Usage: newaccount_session.py --exe <velmora> --closer <send_close_request>
                             --title <name of a new painting>
                             --part home|missing|blocked
Parts:
  home: HOME is an empty folder and no XDG_*_HOME variable is set: the
    file is HOME/.config/Quillmoor/Velmora/Velmora.prs.
  missing: XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME name folders
    two levels below an empty HOME that do not exist yet.
  relative: XDG_CONFIG_HOME is a relative path, which names no folder by
    the desktop's rules: the file is HOME/.config/Quillmoor/Velmora/
    Velmora.prs, and nothing is made beside the working folder.
  blocked: the preferences cannot be written (a file stands where the
    configuration folder would be made): Ctrl+Q says so in an alert that
    names the file's whole path and the reason ("Not a directory"), and
    ends with 0 once it is answered; SIGTERM shows no alert (a logout must
    not wait for one), says it on the standard error stream and ends with
    0 by itself.
  question: SIGTERM while a question or a chooser is up. A painting with
    changes, Ctrl+O: the save question comes; SIGTERM; the program waits
    for the answer; N ends it with 0 (no Open chooser comes), the failure
    to write the preferences told on the standard error stream, not in an
    alert. A painting without changes, Ctrl+O: the Open chooser comes;
    SIGTERM closes it and ends the program with 0, nothing left on the
    screen."""

import os
import shutil
import signal
import stat
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_support as ss  # noqa: E402
import window_manager_session as wm  # noqa: E402

PRODUCT_FOLDER = os.path.join("Quillmoor", "Velmora")
NOT_SHOWN = "alert not shown, the session is ending"
RELATIVE_CONFIG = "velmora-relative-config"


def fresh_account(session, layout):
    """The environment of a new account: an empty home folder, and the XDG
    variables as `layout` says (none set, or naming missing folders)."""
    home = os.path.join(session.folder, "account")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home, mode=0o700)
    env = dict(session.env)
    env["HOME"] = home
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env.pop(name, None)
    if layout == "relative":
        env["XDG_CONFIG_HOME"] = RELATIVE_CONFIG
    if layout == "missing":
        for name, folder in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                             ("XDG_CACHE_HOME", "cache")):
            env[name] = os.path.join(home, "not-yet", folder)
    config = env.get("XDG_CONFIG_HOME", "")
    if not config.startswith("/"):
        config = os.path.join(home, ".config")
    return env, config


def quit_by(session, way, program, window):
    if way == "ctrl+q":
        session.keys(window, "ctrl+q")
    elif way == "close":
        ss.run([session.options.closer, window])
    else:
        program.send_signal(signal.SIGTERM)


def check_private(path, top):
    """Every folder from `path` up to `top` is the user's alone."""
    while True:
        mode = stat.S_IMODE(os.stat(path).st_mode)
        ss.check(mode == 0o700, "%s has mode %o" % (path, mode))
        if os.path.samefile(path, top):
            return
        path = os.path.dirname(path)


def new_account_part(session, layout):
    for way in ("ctrl+q", "close", "SIGTERM"):
        env, config = fresh_account(session, layout)
        home = env["HOME"]
        ss.check(os.listdir(home) == [], "the home folder is not empty")
        program, window = ss.start_and_wait(session, env=env)
        quit_by(session, way, program, window)
        status = session.ended(program)
        text = session.output(program)
        ss.check(status == 0, "%s on a new account ended with %s" % (way, status))
        ss.check(not session.alerts(program) and NOT_SHOWN not in text,
                 "%s on a new account: %s" % (way, session.alerts(program) or text))
        session.no_sanitizer_report(program)
        folder = os.path.join(config, PRODUCT_FOLDER)
        path = os.path.join(folder, "Velmora.prs")
        ss.check(os.path.isfile(path) and os.path.getsize(path) > 100,
                 "%s left no preferences file at %s" % (way, path))
        check_private(folder, home if layout == "missing" else config)
        ss.check(not os.path.exists(RELATIVE_CONFIG) and not os.path.exists(os.path.join(home, RELATIVE_CONFIG)),
                 "%s made a folder for a relative XDG_CONFIG_HOME" % way)


def home_part(session):
    new_account_part(session, "home")


def missing_part(session):
    new_account_part(session, "missing")


def blocked_part(session):
    env, config = fresh_account(session, "home")
    open(config, "w").close()
    program, window = ss.start_and_wait(session, env=env)
    session.keys(window, "ctrl+q")
    alert = session.alert_window(program)
    ss.check(program.poll() is None, "the program ended before its alert was answered")
    named = os.path.join(config, PRODUCT_FOLDER, "Velmora.prs")
    ss.check(named in session.alerts(program)[0] and "Not a directory" in session.alerts(program)[0],
             "the alert does not name %s and its reason: %s" % (named, session.alerts(program)))
    session.keys(alert, "Return")
    ss.check(session.ended(program) == 0, "Ctrl+Q after the alert did not end with 0")
    session.no_sanitizer_report(program)

    program, window = ss.start_and_wait(session, env=env)
    program.send_signal(signal.SIGTERM)
    status = session.ended(program)
    text = session.output(program)
    ss.check(status == 0, "SIGTERM with preferences that cannot be written ended with %s" % status)
    ss.check(not session.alerts(program), "SIGTERM raised an alert: %s" % session.alerts(program))
    ss.check(NOT_SHOWN in text and "Velmora.prs" in text, "the failure was not told on stderr:\n" + text)
    session.no_sanitizer_report(program)


def relative_part(session):
    new_account_part(session, "relative")


def others_shown(program, window):
    return [w for w in ss.visible_windows(pid=program.pid) if w != window]


def question_part(session):
    # The chooser leaves GTK's and GIO's own allocations behind.
    session.env = ss.gtk_leaks_allowed(session)
    env, config = fresh_account(session, "home")
    open(config, "w").close()
    places = os.path.join(session.folder, "places")
    env["VELMORA_WIDGET_PLACES"] = places
    program, window = ss.start_and_wait(session, env=env)
    session.pointer_away()
    before = wm.shown_roots(places)
    session.stroke(ss.window_origin(window))
    session.keys(window, "ctrl+o")
    ss.wait_for(lambda: wm.shown_roots(places) - before, 30, "the save question")
    program.send_signal(signal.SIGTERM)
    time.sleep(1.0)
    ss.check(program.poll() is None, "SIGTERM ended the program under the save question, before its answer")
    session.keys(window, "n")
    status = session.ended(program)
    text = session.output(program)
    ss.check(status == 0, "N after SIGTERM under the save question ended with %s (an Open chooser?)" % status)
    ss.check(not session.alerts(program), "the answer's way out raised an alert: %s" % session.alerts(program))
    ss.check(NOT_SHOWN in text and "Velmora.prs" in text, "the failure was not told on stderr:\n" + text)
    session.no_sanitizer_report(program)

    env, config = fresh_account(session, "home")
    program, window = ss.start_and_wait(session, env=env)
    session.keys(window, "ctrl+o")
    ss.wait_for(lambda: others_shown(program, window), 60, "the Open chooser")
    program.send_signal(signal.SIGTERM)
    status = session.ended(program)
    ss.check(status == 0, "SIGTERM under the Open chooser ended with %s" % status)
    session.no_sanitizer_report(program)


PARTS = {"home": home_part, "missing": missing_part, "relative": relative_part, "blocked": blocked_part,
         "question": question_part}


def main():
    parser = ss.part_parser(PARTS)
    parser.add_argument("--closer", required=True)
    options = parser.parse_args()
    return ss.run_session(options, "velmora-newaccount-", options.part, PARTS[options.part],
                          fatal_criticals=True)


if __name__ == "__main__":
    sys.exit(main())
