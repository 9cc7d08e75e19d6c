"""Fails if a C++ source of the project differs from what clang-format makes of it with the
project's .clang-format, and shows where.

Usage: check_format.py CLANG_FORMAT SOURCE_DIR
"""

import os
import subprocess
import sys

LEFT_OUT = {"build", "node_modules", ".git"}


def sources(top):
    for directory, subdirectories, files in os.walk(top):
        subdirectories[:] = sorted(name for name in subdirectories if name not in LEFT_OUT)
        yield from (os.path.join(directory, name) for name in sorted(files)
                    if name.endswith((".cpp", ".hpp")))


def main():
    clang_format, top = sys.argv[1:]
    files = list(sources(top))
    result = subprocess.run([clang_format, "--dry-run", "--Werror", *files], check=False,
                            capture_output=True, text=True)
    print(result.stdout + result.stderr or f"{len(files)} sources formatted")
    return 0 if result.returncode == 0 and files else 1


if __name__ == "__main__":
    sys.exit(main())
