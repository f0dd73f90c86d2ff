#!/usr/bin/env python3
"""The guard of the account's home (TestHome.py) over a generated home: a write where the
project's programs write is named, another program's write in its own folder passes."""

import os
import subprocess
import sys
import tempfile
import unittest

GUARD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "TestHome.py")

# What the home holds before the run: a file of the home itself, the program's settings, a
# document, another program's files and a download. Paths are relative to the account's home;
# "cache/" is the XDG cache folder the run was started with, outside the home.
BEFORE = ["home/.bash_history", "home/.config/Quellary/Quellary.ini", "home/Documents/letter.odt",
          "home/.cache/another-program/pages.db", "home/.local/share/another-program/data",
          "home/Downloads/old.zip", "cache/another-program/old"]

# A write during the run, and whether the guard names it.
CASES = [
    ("home/.cache/another-program/pages.db", False),
    ("home/.cache/another-program/new.db", False),
    ("home/.config/another-program/settings.ini", False),
    ("home/.local/share/another-program/data", False),
    ("home/Downloads/browser-download.zip", False),
    ("home/Documents/letter.odt", False),
    ("home/.bash_history", False),
    ("cache/another-program/new", False),
    ("home/.cache/Quellary/ScaledPictures/a.bmp", True),
    ("home/.config/Quellary/Quellary.ini", True),
    ("home/.local/share/Quellary/Resource/AVFileResource.xml", True),
    ("home/.local/state/Quellary/log.txt", True),
    ("cache/Quellary/Update/x", True),
    ("home/Documents/Corvanta Quellary/Projects/a.vxp", True),
    ("home/Documents/Quellary/ImageSaved/a.png", True),
    ("home/Documents/new-letter.odt", True),
    ("home/Pictures/photo.png", True),
    ("home/Music/song.mp3", True),
    ("home/Videos/clip.mp4", True),
    ("home/made-in-the-home.txt", True),
]


def append(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "a", encoding="utf-8") as file:
        file.write(text)


class AccountHomeGuardTest(unittest.TestCase):
    def run_guard(self, folder, command, home):
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith("XDG_")}
        environment.update(HOME=home, XDG_CACHE_HOME=os.path.join(folder, "cache"))
        arguments = [sys.executable, GUARD, command, "--listing",
                     os.path.join(folder, "listing.json"), "--account-home", home]
        if command == "prepare":
            arguments += ["--home", os.path.join(folder, "test-home"),
                          "--runtime", os.path.join(folder, "test-runtime")]
        return subprocess.run(arguments, env=environment, capture_output=True, text=True,
                              check=False)

    def test_names_the_writes_of_the_projects_programs_only(self):
        for written, named in CASES:
            with self.subTest(written=written), tempfile.TemporaryDirectory() as scratch:
                folder = os.path.realpath(scratch)
                home = os.path.join(folder, "home")
                for path in BEFORE:
                    append(os.path.join(folder, path), "before\n")
                prepared = self.run_guard(folder, "prepare", home)
                self.assertEqual(prepared.returncode, 0, prepared.stderr)
                append(os.path.join(folder, written), "written during the run\n")
                compared = self.run_guard(folder, "compare", home)
                self.assertEqual(compared.returncode, 1 if named else 0,
                                 compared.stdout + compared.stderr)
                if named:
                    self.assertIn(os.path.join(folder, written), compared.stdout)


if __name__ == "__main__":
    unittest.main()
