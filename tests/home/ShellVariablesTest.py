#!/usr/bin/env python3
"""The programs' variables of the shell that runs the suite reach no test: CTest, started with a
person's QUELLARY_ variables, reads the suite's file that gives every test its home (TestHome.cmake)
in a scratch project and runs a test that lists the QUELLARY_ variables it was started with.

    ShellVariablesTest.py --ctest CTEST --test-home-file FILE
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest

ARGUMENTS = None

# What the shell that runs the suite sets: the programs' variables as a person sets them, and the
# suite's own (a corpus, a folder for the window tests' pictures).
SHELL = {
    "QUELLARY_INI": "/home/person/.config/Quellary/Quellary.ini",
    "QUELLARY_RESOURCE_DIR": "/home/person/.local/share/Quellary/Resource",
    "QUELLARY_TRACE_DEBUG": "1",
    "QUELLARY_AUDIO": "pulse",
    "QUELLARY_CORPUS": "/home/person/corpus",
    "QUELLARY_SHOTS": "/home/person/shots",
}
# What the test sets itself (its ENVIRONMENT property).
OWN = {"QUELLARY_AUDIO": "null"}
# What the test is started with: its own and the suite's, nothing else of the shell's.
EXPECTED = {
    "QUELLARY_AUDIO": "null",
    "QUELLARY_CORPUS": "/home/person/corpus",
    "QUELLARY_SHOTS": "/home/person/shots",
}

# The test of the scratch project: writes the QUELLARY_ variables it was started with.
PROBE = ("import json, os, sys\n"
         "json.dump({name: value for name, value in os.environ.items()\n"
         "           if name.startswith('QUELLARY_')}, open(sys.argv[1], 'w'))\n")


def cmake_text(text):
    return "[==[" + text + "]==]"


class ShellVariablesTest(unittest.TestCase):
    def test_a_test_starts_with_its_own_and_the_suites_variables_only(self):
        with tempfile.TemporaryDirectory() as scratch:
            probe = os.path.join(scratch, "probe.py")
            seen = os.path.join(scratch, "seen.json")
            with open(probe, "w", encoding="utf-8") as file:
                file.write(PROBE)
            own = ";".join(f"{name}={value}" for name, value in OWN.items())
            with open(os.path.join(scratch, "CTestTestfile.cmake"), "w", encoding="utf-8") as file:
                file.write(f"add_test(Probe {cmake_text(sys.executable)} {cmake_text(probe)} "
                           f"{cmake_text(seen)})\n"
                           f"set_tests_properties(Probe PROPERTIES ENVIRONMENT {cmake_text(own)})\n"
                           f"include({cmake_text(os.path.abspath(ARGUMENTS.test_home_file))})\n")
            environment = {name: value for name, value in os.environ.items()
                           if not name.startswith("QUELLARY_")}
            environment.update(SHELL)
            run = subprocess.run([ARGUMENTS.ctest, "--test-dir", scratch, "--output-on-failure"],
                                 env=environment, capture_output=True, text=True, check=False)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            with open(seen, encoding="utf-8") as file:
                self.assertEqual(json.load(file), EXPECTED)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--test-home-file", required=True)
    ARGUMENTS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
