#!/usr/bin/env python3
"""The table of targets, cmake/targets.txt, as its one reader, cmake/targets.cmake, prints it:
each row a dict of its columns by name, with built_here, in_debian_13_root and release_files.

As a command, prints the named columns of every row, one row a line, leaving out the rows
whose value in the first of them is -:  scripts/targets.py packages
scripts/targets.py files preset (the release files and preset of each target that makes any)
With --here first, only the rows of the targets that this machine's Debian release builds;
with --elsewhere, only the others; with --debian-13-root, only those that this machine's release
does not build and the Debian 13 root does, for the test command on Debian 12.
With --release alone, prints this machine's Debian release (12 or 13; nothing elsewhere).
"""

import functools
import json
import os
import re
import subprocess
import sys

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
READER = os.path.join(SOURCE_DIR, "cmake", "targets.cmake")


def rows():
    """Every target as a dict of its columns, in the table's order."""
    return [dict(row) for row in _printed_rows(os.environ.get("TEILERMENGE_DEBIAN_RELEASE"))]


@functools.lru_cache(maxsize=None)
def _printed_rows(_release):
    """The reader's rows, read once a process for each made-up release (the reader reads it)."""
    printed = subprocess.run(["cmake", "-P", READER], capture_output=True, text=True, check=False)
    if printed.returncode:
        raise ValueError(printed.stderr.strip())
    return tuple(json.loads(line) for line in printed.stdout.splitlines())


def version():
    """The version that project() in CMakeLists.txt names."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as file:
        return re.search(r"project\(teilermenge VERSION ([0-9.]+)", file.read())[1]


def debian_release():
    """This machine's Debian release, as 12 or 13; None where it is not Debian. Tests make one
    up with TEILERMENGE_DEBIAN_RELEASE."""
    return subprocess.run(["cmake", "-DPRINT=release", "-P", READER], capture_output=True,
                          text=True, check=True).stdout.strip() or None


def release_files():
    """The release files that every target built here makes, by name."""
    return sorted(name for row in rows() if row["built_here"] for name in row["release_files"])


if __name__ == "__main__":
    columns = sys.argv[1:]
    if columns == ["--release"]:
        print(debian_release() or "")
        sys.exit(0)
    chosen = {"--here": lambda row: row["built_here"],
              "--elsewhere": lambda row: not row["built_here"],
              "--debian-13-root": lambda row: row["in_debian_13_root"]}.get(columns[0])
    columns = columns[1:] if chosen is not None else columns
    for row in rows():
        if row[columns[0]] != "-" and (chosen is None or chosen(row)):
            print(" ".join(row[column] for column in columns))
