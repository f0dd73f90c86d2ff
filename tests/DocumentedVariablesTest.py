#!/usr/bin/env python3
"""Every environment variable of the project's own (QUELLARY_...) that the sources read is a row
of the tables of docs/variables.md, and every row is one the sources read.

    DocumentedVariablesTest.py SOURCE

Read are the names the code gives the environment: a quoted name in C++ (getenv, qgetenv,
qEnvironmentVariable, setenv, a process environment), ENV{NAME} in CMake, os.environ in Python
and $NAME or ${NAME} in the shell scripts. The build's own names (CMake options, compile
definitions) are not the environment's and are not looked at.
"""

import os
import re
import sys

DOCUMENT = os.path.join("docs", "variables.md")
# The folders of the sources, and the files of the top folder.
FOLDERS = ["app", "bench", "cmake", "core", "lib", "platform", "scripts", "tests", "toolkit",
           "tools"]
TOP_FILES = ["CMakeLists.txt"]
NAME = r"QUELLARY_[A-Z0-9_]+"
# How each kind of source, by the ends of its file names, names a variable of the environment.
READS = [
    ((".cpp", ".h"), re.compile(r'"(' + NAME + r')"')),
    ((".cmake", "CMakeLists.txt"), re.compile(r"ENV\{(" + NAME + r")\}")),
    ((".py",), re.compile(r"environ(?:\.get\(|\[)\s*[\"'](" + NAME + r")[\"']")),
]
# The shell scripts: the files of scripts/ without a suffix.
SHELL_READ = re.compile(r"\$\{?(" + NAME + r")\b")
ROW = re.compile(r"^\|\s*`(" + NAME + r")`\s*\|", re.MULTILINE)


def pattern_for(path):
    name = os.path.basename(path)
    for ends, pattern in READS:
        if name.endswith(ends):
            return pattern
    if os.path.basename(os.path.dirname(path)) == "scripts" and "." not in name:
        return SHELL_READ
    return None


def sources(top):
    for name in TOP_FILES:
        yield os.path.join(top, name)
    for folder in FOLDERS:
        for root, folders, files in os.walk(os.path.join(top, folder)):
            folders[:] = sorted(f for f in folders if not f.startswith("."))
            for name in sorted(files):
                yield os.path.join(root, name)


def read_variables(top):
    """Each variable the sources read, with the first file that reads it."""
    found = {}
    for path in sources(top):
        pattern = pattern_for(path)
        if not pattern:
            continue
        try:
            with open(path, encoding="utf-8", errors="replace") as file:
                text = file.read()
        except OSError:
            continue
        for name in pattern.findall(text):
            found.setdefault(name, os.path.relpath(path, top))
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip())
        return 2
    top = sys.argv[1]
    with open(os.path.join(top, DOCUMENT), encoding="utf-8") as file:
        documented = set(ROW.findall(file.read()))
    read = read_variables(top)
    faults = [f"{name} is read ({where}) but {DOCUMENT} has no row for it"
              for name, where in sorted(read.items()) if name not in documented]
    faults += [f"{DOCUMENT} has a row for {name}, which no source reads"
               for name in sorted(documented - read.keys())]
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(read)} variables read, each a row of {DOCUMENT}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
