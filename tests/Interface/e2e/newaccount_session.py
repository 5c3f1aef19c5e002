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
  blocked: the preferences cannot be written (a file stands where the
    configuration folder would be made): Ctrl+Q says so in an alert and
    ends with 0 once it is answered; SIGTERM shows no alert (a logout must
    not wait for one), says it on the standard error stream and ends with
    0 by itself."""

import os
import shutil
import signal
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_support as ss  # noqa: E402

PRODUCT_FOLDER = os.path.join("Quillmoor", "Velmora")
NOT_SHOWN = "alert not shown, the session is ending"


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
    if layout == "missing":
        for name, folder in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                             ("XDG_CACHE_HOME", "cache")):
            env[name] = os.path.join(home, "not-yet", folder)
    config = env.get("XDG_CONFIG_HOME", os.path.join(home, ".config"))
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
    ss.check("Velmora.prs" in session.alerts(program)[0], "the alert: %s" % session.alerts(program))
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


PARTS = {"home": home_part, "missing": missing_part, "blocked": blocked_part}


def main():
    parser = ss.part_parser(PARTS)
    parser.add_argument("--closer", required=True)
    options = parser.parse_args()
    return ss.run_session(options, "velmora-newaccount-", options.part, PARTS[options.part],
                          fatal_criticals=True)


if __name__ == "__main__":
    sys.exit(main())
