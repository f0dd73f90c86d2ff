#!/usr/bin/env python3
"""The suite's test home and the guard of the account's own home (tests/home/CMakeLists.txt).

    TestHome.py prepare --listing FILE --home DIR --runtime DIR [--own DIR]... [--account-home DIR]
    TestHome.py compare --listing FILE [--own DIR]... [--account-home DIR]

`prepare` makes the test home (HOME and its XDG folders) and the runtime folder (private to the
user, as the XDG rules ask), then lists the account's home into FILE. `compare` lists it again
and names every change since that this project's programs and tests could have made; it exits
with 1 when there is one.

The account's home is $HOME as the run was started with it, and the user's home in the password
database when that differs (a program without HOME finds it there), or the folder --account-home
names. Watched are the places where the project's programs and tools write for a user:

- the program's own folder, "Quellary", in each XDG folder (settings, data, state and cache: the
  folder the run was started with, and the usual one in each home), where they keep settings,
  resources, logs and caches;
- its folders in the documents folder: the data folder named after the product (projects,
  outputs, logs, temp) and the resource library's saved pictures;
- the entries of the home folder itself and of the user's folders where the program offers to
  open and save (documents, pictures, music, videos, as ~/.config/user-dirs.dirs names them,
  else by their usual names): a new entry there is named, a change inside another program's
  entry is not.

Each entry of the program's folders is its type with its size and modification time, so that
what is made, changed or removed there is named. Anything else, another program's writes in its
own folders (a browser's cache, a desktop's settings, the compiler cache that every build of the
account fills, the fuzz build's too), is not the suite's and passes; so does Qt's file-dialog
history, ~/.config/QtProject.conf, which the program's file dialogs write but so does every Qt
program's. Left out as well are the
trees the run writes itself (--own: the source and build trees, which may lie in the home) and
the compiler cache, wherever it lies.
"""

import argparse
import json
import os
import pwd
import shutil
import stat
import subprocess
import sys

# The user's folders where the program opens and saves, by their names in user-dirs.dirs.
USER_FOLDERS = {
    "XDG_DOCUMENTS_DIR": "Documents",
    "XDG_MUSIC_DIR": "Music",
    "XDG_PICTURES_DIR": "Pictures",
    "XDG_VIDEOS_DIR": "Videos",
}
# Each XDG folder by its variable and its place in a home when the variable is not set.
XDG_FOLDERS = {
    "XDG_CONFIG_HOME": ".config",
    "XDG_DATA_HOME": ".local/share",
    "XDG_STATE_HOME": ".local/state",
    "XDG_CACHE_HOME": ".cache",
}
# The program's folder in each XDG folder.
PROGRAM_FOLDER = "Quellary"
# In the documents folder: the data folder, named after the product (app/core/App.cpp), and the
# resource library's saved pictures (data/Resource/MoxResourceLib.xml).
DOCUMENTS_FOLDERS = ["Corvanta Quellary", "Quellary"]
SHOWN = 40


def account_homes(named):
    if named:
        return [os.path.realpath(named)]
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
    paths = {name: os.path.normpath(os.path.join(home, folder)) for name, folder in folders.items()}
    return {name: path for name, path in paths.items() if path != os.path.normpath(home)}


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


def list_names(folder, skipped, names):
    """The entries of a folder, by name only: only a new one counts."""
    try:
        found = os.listdir(folder)
    except OSError:
        return
    names.update(path for path in (os.path.join(folder, name) for name in found)
                 if path not in skipped)


def program_folders(home):
    """The folders the program keeps for a user, by the account's home and the run's XDG
    variables."""
    folders = []
    for variable, usual in XDG_FOLDERS.items():
        bases = [os.path.join(home, usual)]
        if os.environ.get(variable, "").startswith("/"):
            bases.append(os.environ[variable])
        folders += [os.path.join(base, PROGRAM_FOLDER) for base in bases]
    documents = user_folders(home).get("XDG_DOCUMENTS_DIR")
    if documents:
        folders += [os.path.join(documents, name) for name in DOCUMENTS_FOLDERS]
    return folders


def list_account_home(arguments):
    skipped = {os.path.realpath(path) for path in arguments.own + compiler_cache()}
    entries = {}
    names = set()
    for home in account_homes(arguments.account_home):
        list_names(home, skipped, names)
        for folder in user_folders(home).values():
            list_names(os.path.realpath(folder), skipped, names)
        for folder in program_folders(home):
            list_tree(os.path.realpath(folder), skipped, entries)
    return {"entries": entries, "names": sorted(names)}


def prepare(arguments):
    for folder in (".config", ".local/share", ".local/state", ".cache"):
        os.makedirs(os.path.join(arguments.home, folder), exist_ok=True)
    os.makedirs(arguments.runtime, exist_ok=True)
    os.chmod(arguments.runtime, 0o700)
    with open(arguments.listing, "w", encoding="utf-8") as listing:
        json.dump(list_account_home(arguments), listing)
    return 0


def compare(arguments):
    with open(arguments.listing, encoding="utf-8") as listing:
        before = json.load(listing)
    after = list_account_home(arguments)
    was, now = before["entries"], after["entries"]
    changes = [("made", path) for path in sorted(now.keys() - was.keys())]
    changes += [("removed", path) for path in sorted(was.keys() - now.keys())]
    changes += [("changed", path) for path in sorted(was.keys() & now.keys())
                if was[path] != now[path]]
    changes += [("made", path) for path in sorted(set(after["names"]) - set(before["names"]))]
    if not changes:
        print(f"The account's home is as it was ({len(now)} entries of the program's folders, "
              f"{len(after['names'])} names).")
        return 0
    homes = ", ".join(account_homes(arguments.account_home))
    print(f"The run wrote where the project's programs write in the account's home ({homes}):")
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
    parser.add_argument("--account-home")
    arguments = parser.parse_args()
    if arguments.command == "prepare":
        if not arguments.home or not arguments.runtime:
            parser.error("prepare needs --home and --runtime")
        return prepare(arguments)
    return compare(arguments)


if __name__ == "__main__":
    sys.exit(main())
