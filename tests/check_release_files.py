"""Fails unless a folder made by scripts/release-files holds exactly the release files that
the README lists, each a file that is not empty.

Usage: check_release_files.py FOLDER README VERSION
"""

import os
import re
import sys


def listed(readme, version):
    with open(readme, encoding="utf-8") as file:
        text = file.read()
    section = text.split("### Release files", 1)[1].split("\n#", 1)[0]
    names = re.findall(r"`(teilermenge[-_]VERSION[-_.\w]*\.(?:deb|zip|msi))`", section)
    return sorted({name.replace("VERSION", version) for name in names})


def main():
    folder, readme, version = sys.argv[1:]
    expected = listed(readme, version)
    found = sorted(name for name in os.listdir(folder)
                   if os.path.getsize(os.path.join(folder, name)) > 0)
    print("\n".join(found))
    if not expected or found != expected:
        print(f"the README lists {expected}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
