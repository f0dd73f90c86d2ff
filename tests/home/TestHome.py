#!/usr/bin/env python3
"""The suite's test home and the guard of the account's own home (tests/home/CMakeLists.txt).

    TestHome.py prepare --listing FILE --home DIR --runtime DIR [--own DIR]...
    TestHome.py compare --listing FILE [--own DIR]...

`prepare` makes the test home (HOME and its XDG folders) and the runtime folder (private to the
user, as the XDG rules ask), then lists the account's home into FILE. `compare` lists it again
and names every entry made, changed or removed since; it exits with 1 when there is one.

The account's home is $HOME as the run was started with it, and the user's home in the password
database when that differs (a program without HOME finds it there), with the XDG folders the run
was started with. Listed are the home folder's own entries (an entry made or removed at the top,
a file changed there) and everything below the folders where programs keep what they keep for a
user: ~/.config, ~/.local, ~/.cache, the XDG folders and the user's folders (documents,
pictures, music, videos, ... as ~/.config/user-dirs.dirs names them, else by their usual names).
The rest of the home is the account's own work (projects, toolchains), not listed, so a big home
costs no time. Each entry is its type with its size and modification time (a folder's changes
when an entry is made in it or removed). Left out are the trees the run writes itself (--own: the
source and build trees, which may lie in the home) and the compiler cache, which every build of
the account writes (the fuzz build's too). The listing cannot tell who wrote: what another
program of the account writes there during the run (a desktop, a second suite of an older tree)
is named too, so run the suite where the account is otherwise quiet, as CI does.
"""

import argparse
import json
import os
import pwd
import shutil
import stat
import subprocess
import sys

USER_FOLDERS = {
    "XDG_DESKTOP_DIR": "Desktop",
    "XDG_DOCUMENTS_DIR": "Documents",
    "XDG_DOWNLOAD_DIR": "Downloads",
    "XDG_MUSIC_DIR": "Music",
    "XDG_PICTURES_DIR": "Pictures",
    "XDG_PUBLICSHARE_DIR": "Public",
    "XDG_TEMPLATES_DIR": "Templates",
    "XDG_VIDEOS_DIR": "Videos",
}
KEPT_FOR_THE_USER = [".config", ".local", ".cache"]
XDG_FOLDERS = ["XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"]
SHOWN = 40


def account_homes():
    homes = []
    for home in (os.environ.get("HOME"), pwd.getpwuid(os.getuid()).pw_dir):
        if home and os.path.isdir(home) and os.path.realpath(home) not in homes:
            homes.append(os.path.realpath(home))
    return homes


def user_folders(home):
    """The user's folders by ~/.config/user-dirs.dirs, else by their usual names."""
    folders = dict(USER_FOLDERS)
    try:
        with open(os.path.join(home, ".config", "user-dirs.dirs"), encoding="utf-8") as lines:
            for line in lines:
                name, _, value = line.strip().partition("=")
                if name in folders and value.startswith('"') and value.endswith('"'):
                    folders[name] = value[1:-1].replace("$HOME", home)
    except OSError:
        pass
    paths = [os.path.normpath(os.path.join(home, folder)) for folder in folders.values()]
    return [path for path in paths if path != os.path.normpath(home)]


def compiler_cache():
    if not shutil.which("ccache"):
        return []
    try:
        answer = subprocess.run(["ccache", "-k", "cache_dir"], capture_output=True, text=True,
                                timeout=60, check=True)
    except (OSError, subprocess.SubprocessError):
        return []
    return [answer.stdout.strip()] if answer.stdout.strip() else []


def describe(info):
    if stat.S_ISLNK(info.st_mode):
        return ["link"]
    kind = "folder" if stat.S_ISDIR(info.st_mode) else "file"
    return [kind, info.st_size if kind == "file" else 0, info.st_mtime_ns]


def list_tree(path, skipped, entries):
    if path in skipped:
        return
    try:
        info = os.lstat(path)
    except OSError:
        return
    entries[path] = describe(info)
    if stat.S_ISLNK(info.st_mode):
        entries[path].append(os.readlink(path))
    if not stat.S_ISDIR(info.st_mode):
        return
    try:
        names = sorted(os.listdir(path))
    except OSError:
        return
    for name in names:
        list_tree(os.path.join(path, name), skipped, entries)


def list_account_home(own):
    skipped = {os.path.realpath(path) for path in own + compiler_cache()}
    entries = {}
    for home in account_homes():
        for name in sorted(os.listdir(home)):
            path = os.path.join(home, name)
            if os.path.isdir(path) and not os.path.islink(path):
                entries[path] = ["folder"]
            else:
                list_tree(path, skipped, entries)
        watched = [os.path.join(home, name) for name in KEPT_FOR_THE_USER] + user_folders(home)
        for folder in watched:
            list_tree(folder, skipped, entries)
    for name in XDG_FOLDERS:
        if os.environ.get(name, "").startswith("/"):
            list_tree(os.path.realpath(os.environ[name]), skipped, entries)
    return entries


def prepare(arguments):
    for folder in (".config", ".local/share", ".local/state", ".cache"):
        os.makedirs(os.path.join(arguments.home, folder), exist_ok=True)
    os.makedirs(arguments.runtime, exist_ok=True)
    os.chmod(arguments.runtime, 0o700)
    with open(arguments.listing, "w", encoding="utf-8") as listing:
        json.dump(list_account_home(arguments.own), listing)
    return 0


def compare(arguments):
    with open(arguments.listing, encoding="utf-8") as listing:
        before = json.load(listing)
    after = list_account_home(arguments.own)
    changes = [("made", path) for path in sorted(after.keys() - before.keys())]
    changes += [("removed", path) for path in sorted(before.keys() - after.keys())]
    changes += [("changed", path) for path in sorted(before.keys() & after.keys())
                if before[path] != after[path]]
    if not changes:
        print(f"The account's home is as it was ({len(after)} entries).")
        return 0
    print(f"The run wrote into the account's home ({', '.join(account_homes())}):")
    for change, path in changes[:SHOWN]:
        print(f"  {change:8} {path}")
    if len(changes) > SHOWN:
        print(f"  ... and {len(changes) - SHOWN} more")
    return 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=["prepare", "compare"])
    parser.add_argument("--listing", required=True)
    parser.add_argument("--home")
    parser.add_argument("--runtime")
    parser.add_argument("--own", action="append", default=[])
    arguments = parser.parse_args()
    if arguments.command == "prepare":
        if not arguments.home or not arguments.runtime:
            parser.error("prepare needs --home and --runtime")
        return prepare(arguments)
    return compare(arguments)


if __name__ == "__main__":
    sys.exit(main())
