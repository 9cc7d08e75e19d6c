"""Fails unless a folder made by scripts/release-files holds exactly the release files that
the README lists, each a file that is not empty; given a second such folder, built from other
build folders at another time, fails unless each file but the MSI is the same in both, and
shows with diffoscope what differs.

Usage: check_release_files.py FOLDER README VERSION [SECOND_FOLDER]
"""

import filecmp
import os
import re
import subprocess
import sys

# wixl gives every installer a new package code, as Windows Installer wants of every new build.
NOT_REPRODUCIBLE = re.compile(r".*\.msi")


def listed(readme, version):
    with open(readme, encoding="utf-8") as file:
        text = file.read()
    section = text.split("### Release files", 1)[1].split("\n#", 1)[0]
    names = re.findall(r"`(teilermenge[-_]VERSION[-_.\w]*\.(?:deb|rpm|zip|msi))`", section)
    return sorted({name.replace("VERSION", version) for name in names})


def differing(folder, second, names):
    """The names of the files that differ between the two folders, with what differs."""
    found = []
    for name in names:
        one, other = os.path.join(folder, name), os.path.join(second, name)
        if NOT_REPRODUCIBLE.fullmatch(name) or filecmp.cmp(one, other, shallow=False):
            continue
        found.append(name)
        print(subprocess.run(["diffoscope", "--text", "-", one, other], capture_output=True,
                             text=True, check=False).stdout[:20000])
    return found


def main():
    folder, readme, version, *second = sys.argv[1:]
    expected = listed(readme, version)
    found = sorted(name for name in os.listdir(folder)
                   if os.path.getsize(os.path.join(folder, name)) > 0)
    print("\n".join(found))
    if not expected or found != expected:
        print(f"the README lists {expected}")
        return 1
    if second:
        if sorted(os.listdir(second[0])) != found:
            print(f"the second build made {sorted(os.listdir(second[0]))}")
            return 1
        differ = differing(folder, second[0], found)
        if differ:
            print(f"the two builds differ in {differ}")
            return 1
        print("the two builds made the same files, the MSI aside")
    return 0


if __name__ == "__main__":
    sys.exit(main())
