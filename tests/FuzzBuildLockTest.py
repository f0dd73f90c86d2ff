#!/usr/bin/env python3
"""scripts/fuzz-build waits while another fuzz build holds its tree, and goes on once that one
has ended: a copy of the script in a scratch tree, whose stand-in setup step ends the build."""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "fuzz-build")
SETUP_EXIT = 3


class FuzzBuildLockTest(unittest.TestCase):
    def test_a_second_build_waits_for_the_first(self):
        with tempfile.TemporaryDirectory() as tree:
            scripts = os.path.join(tree, "scripts")
            os.makedirs(scripts)
            shutil.copy(SCRIPT, scripts)
            with open(os.path.join(scripts, "setup"), "w", encoding="utf-8") as setup:
                setup.write(f"#!/bin/sh\necho 'setup ran' >&2\nexit {SETUP_EXIT}\n")
            os.chmod(os.path.join(scripts, "setup"), 0o755)
            os.makedirs(os.path.join(tree, "build-fuzz"))
            # The first build, holding the tree until it ends.
            first = os.open(os.path.join(tree, "build-fuzz"), os.O_RDONLY)
            fcntl.flock(first, fcntl.LOCK_EX)
            with subprocess.Popen([os.path.join(scripts, "fuzz-build")],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True) as second:
                said = second.stderr.readline()
                os.close(first)
                rest = second.stderr.read()
                self.assertIn("waiting for the fuzz build already running", said, rest)
                self.assertEqual(second.wait(), SETUP_EXIT, said + rest)
                self.assertIn("setup ran", rest)

if __name__ == "__main__":
    unittest.main()
