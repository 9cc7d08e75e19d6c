#!/usr/bin/env python3
"""Reads cmake/targets.txt, the table of every target: one row a target, the columns named in
its last comment line, - for none.

As a command, prints the named columns of every row, one row a line, leaving out the rows
whose value in the first of them is -:  scripts/targets.py packages
scripts/targets.py files preset (the release files and preset of each target that makes any)
With --here first, only the rows of the targets that this machine's Debian release builds;
with --elsewhere, only the others; with --debian-13-root, only those that this machine's release
does not build and the Debian 13 root does, for the test command on Debian 12.
With --release alone, prints this machine's Debian release (12 or 13; nothing elsewhere).
"""

import os
import re
import sys

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "targets.txt")


def rows():
    """Every target as a dict of its columns, in the table's order."""
    columns, found = None, []
    with open(TABLE, encoding="utf-8") as table:
        for line in table:
            if line.startswith("#"):
                words = line[1:].split()
                if words[:1] == ["preset"]:
                    columns = words
            elif line.strip():
                values = line.split()
                if columns is None or len(values) != len(columns):
                    raise ValueError(f"{TABLE}: a row that does not fit the columns: {line!r}")
                found.append(dict(zip(columns, values)))
    return found


def version():
    """The version that project() in CMakeLists.txt names."""
    with open(os.path.join(os.path.dirname(TABLE), "..", "CMakeLists.txt"), encoding="utf-8") as file:
        return re.search(r"project\(teilermenge VERSION ([0-9.]+)", file.read())[1]


def debian_release():
    """This machine's Debian release, as 12 or 13; None where it is not Debian. Tests make one
    up with TEILERMENGE_DEBIAN_RELEASE."""
    if "TEILERMENGE_DEBIAN_RELEASE" in os.environ:
        return os.environ["TEILERMENGE_DEBIAN_RELEASE"] or None
    try:
        with open("/etc/os-release", encoding="utf-8") as release:
            fields = dict(line.rstrip("\n").split("=", 1) for line in release if "=" in line)
    except OSError:
        return None
    if fields.get("ID") != "debian":
        return None
    return fields.get("VERSION_ID", "").strip('"') or None


def built_here(row, release=None):
    """Whether this machine builds the target: where its Debian release has the target's
    architecture (the debian_releases column), or where the machine is not Debian."""
    release = release or debian_release()
    return release is None or release in row["debian_releases"].split(",")


def built_in_debian_13_root(row, release=None):
    """Whether the test command builds the target in its Debian 13 root: where this machine's
    release does not build it, and Debian 13 does."""
    return not built_here(row, release) and "13" in row["debian_releases"].split(",")


def release_files_of(row, version):
    """The release files that one target's build makes, by name."""
    names = []
    files = row["files"].split(",")
    if "deb" in files:
        names.append(f"teilermenge_{version}_{row['debian']}.deb")
    if "rpm" in files:
        names.append(f"teilermenge-{version}-1.{row['rpm']}.rpm")
    if "zip" in files:
        names.append(f"teilermenge-{version}-windows-x86_64.zip")
    if "msi" in files:
        names.append(f"teilermenge-{version}-x64.msi")
    if "site" in files:
        names.append(f"teilermenge-{version}-web.zip")
    if "source" in files:
        names.append(f"teilermenge-{version}.tar.gz")
    if "arch" in files:
        names += ["PKGBUILD", f"teilermenge-{version}-1-x86_64.pkg.tar.zst"]
    return names


def release_files(version, release=None):
    """The release files that every target built here makes, by name."""
    return sorted(name for row in rows() if built_here(row, release)
                  for name in release_files_of(row, version))


if __name__ == "__main__":
    columns = sys.argv[1:]
    if columns == ["--release"]:
        print(debian_release() or "")
        sys.exit(0)
    chosen = {"--here": lambda row: built_here(row),
              "--elsewhere": lambda row: not built_here(row),
              "--debian-13-root": built_in_debian_13_root}.get(columns[0])
    columns = columns[1:] if chosen is not None else columns
    for row in rows():
        if row[columns[0]] != "-" and (chosen is None or chosen(row)):
            print(" ".join(row[column] for column in columns))
