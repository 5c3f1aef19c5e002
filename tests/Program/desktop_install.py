"""The installed program as a desktop sees it. The build's install rule is run
into a scratch prefix; then the desktop's own tools judge what it put there:
desktop-file-validate the launcher entry, update-mime-database the painting
type, xdg-mime (through File::MimeInfo's mimetype and through GIO) the type
of a painting the document controller saved and the application that opens
it, before and after update-desktop-database. The icons are read with Pillow.

Usage: desktop_install.py --build <build dir> --saver <save_painting>
Exits 0 when every check holds; prints what failed otherwise."""

import argparse
import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

# Pillow comes with Debian's Python; another python3 first on the PATH (a
# user's own build) may lack it.
DEBIAN_PYTHON = "/usr/bin/python3"
if __name__ == "__main__" and os.path.exists(DEBIAN_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(
        DEBIAN_PYTHON):
    os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)

PAINTING_TYPE = "application/x-velmora-painting"
ICON_SIDES = (48, 128, 256)
MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"
TOOLS = ("desktop-file-validate", "update-mime-database", "update-desktop-database", "xdg-mime", "mimetype", "gio")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, env=None, timeout=120):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)


def install(build, prefix):
    result = run(["cmake", "--install", build, "--prefix", prefix], timeout=240)
    check(result.returncode == 0, "cmake --install failed:\n" + result.stdout + result.stderr)
    launcher = os.path.join(prefix, "bin", "velmora")
    check(os.path.isfile(launcher) and os.access(launcher, os.X_OK), "no runnable bin/velmora installed")


def desktop_entry(share):
    path = os.path.join(share, "applications", "velmora.desktop")
    check(os.path.isfile(path), "no share/applications/velmora.desktop")
    result = run(["desktop-file-validate", path])
    check(result.returncode == 0 and not result.stdout.strip() and not result.stderr.strip(),
          "desktop-file-validate: " + result.stdout + result.stderr)
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry["Desktop Entry"]


def icons(share, name):
    from PIL import Image
    for side in ICON_SIDES:
        path = os.path.join(share, "icons", "hicolor", "%dx%d" % (side, side), "apps", name + ".png")
        check(os.path.isfile(path), "no %d px icon named %s" % (side, name))
        with Image.open(path) as image:
            check(image.format == "PNG" and image.size == (side, side) and image.mode == "RGBA",
                  "%s is %s %s %s" % (path, image.format, image.size, image.mode))
            alpha = image.getchannel("A")
            # A tile on a transparent ground: clear corners, an opaque middle
            # that is not one flat colour.
            check(alpha.getpixel((0, 0)) == 0 and alpha.getpixel((side - 1, side - 1)) == 0,
                  "the %d px icon's corners are not transparent" % side)
            check(alpha.getpixel((side // 2, side // 2)) == 255, "the %d px icon's middle is not opaque" % side)
            colours = image.convert("RGB").getcolors(side * side)
            check(colours is not None and len(colours) > 20, "the %d px icon has almost no picture" % side)


def declared_types(share):
    path = os.path.join(share, "mime", "packages", "velmora.xml")
    check(os.path.isfile(path), "no share/mime/packages/velmora.xml")
    root = ElementTree.parse(path).getroot()
    return {element.get("type") for element in root.iter(MIME_NS + "mime-type")}


def query(args, env):
    result = run(["xdg-mime", "query", *args], env=env)
    check(result.returncode == 0, "xdg-mime query %s failed: %s" % (" ".join(args), result.stderr))
    return result.stdout.strip()


def environment(scratch, share, desktop):
    """Only the scratch prefix's data: an empty user data folder and
    configuration, no desktop's own defaults."""
    env = dict(os.environ)
    for name in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"):
        folder = os.path.join(scratch, name.lower())
        os.makedirs(folder, exist_ok=True)
        env[name] = folder
    env["XDG_DATA_DIRS"] = share
    env["GIO_USE_VFS"] = "local"
    env.pop("KDE_FULL_SESSION", None)
    env.pop("GNOME_DESKTOP_SESSION_ID", None)
    env.pop("DESKTOP_SESSION", None)
    if desktop:
        env["XDG_CURRENT_DESKTOP"] = desktop
    else:
        env.pop("XDG_CURRENT_DESKTOP", None)
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--saver", required=True)
    options = parser.parse_args()
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        text = "missing tools: " + " ".join(missing)
        if os.environ.get("VELMORA_REQUIRE_ORACLES", "0") != "0":
            print("FAILED:", text)
            return 1
        print("skipped:", text)
        return 0
    scratch = tempfile.mkdtemp(prefix="velmora-install-")
    try:
        prefix = os.path.join(scratch, "prefix")
        share = os.path.join(prefix, "share")
        install(options.build, prefix)
        entry = desktop_entry(share)
        check(entry.get("Icon") == "velmora", "Icon= is %r" % entry.get("Icon"))
        icons(share, entry["Icon"])
        claimed = [t for t in entry.get("MimeType", "").split(";") if t]
        # A launch opens paintings only: the entry claims that type alone,
        # and the installed package defines it.
        check(claimed == [PAINTING_TYPE], "MimeType= lists %s" % claimed)
        check(PAINTING_TYPE in declared_types(share), "the mime package does not define " + PAINTING_TYPE)

        result = run(["update-mime-database", os.path.join(share, "mime")])
        check(result.returncode == 0, "update-mime-database: " + result.stderr)

        paintings = os.path.join(scratch, "paintings")
        os.makedirs(paintings)
        saved = os.path.join(paintings, "harbour.vlmr")
        result = run([options.saver, saved], env=environment(scratch, share, None))
        check(result.returncode == 0 and os.path.isfile(saved), "the painting was not saved: " + result.stderr)
        # Known by its contents too, whatever it is called.
        renamed = os.path.join(paintings, "harbour-copy")
        shutil.copyfile(saved, renamed)
        other = os.path.join(paintings, "notes.txt")
        with open(other, "w") as text:
            text.write("A list of colours to buy.\n")

        for desktop in (None, "GNOME"):
            env = environment(scratch, share, desktop)
            how = "under " + desktop if desktop else "generic"
            for path in (saved, renamed):
                answer = query(["filetype", path], env)
                check(answer == PAINTING_TYPE, "%s: %s is %r" % (how, os.path.basename(path), answer))
            answer = query(["filetype", other], env)
            check(answer != PAINTING_TYPE, "%s: a text file passes for a painting" % how)
        env = environment(scratch, share, None)
        answer = query(["default", PAINTING_TYPE], env)
        check(answer == "velmora.desktop", "the default application is %r" % answer)
        result = run(["update-desktop-database", os.path.join(share, "applications")])
        check(result.returncode == 0, "update-desktop-database: " + result.stderr)
        answer = query(["default", PAINTING_TYPE], env)
        check(answer == "velmora.desktop", "after update-desktop-database the default application is %r" % answer)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
