"""Runs a GoogleTest program with a filter, and fails unless every pattern of the filter ran
at least one test and all of them passed: GoogleTest passes a filter that matches nothing, so a
renamed test would otherwise drop out of a filtered run unseen.

Usage: filtered_gtest.py FILTER COMMAND...
"""

import fnmatch
import re
import subprocess
import sys


def main():
    patterns, command = sys.argv[1], sys.argv[2:]
    result = subprocess.run([*command, f"--gtest_filter={patterns}"], capture_output=True,
                            text=True, check=False)
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    if result.returncode != 0:
        return result.returncode
    passed = re.findall(r"^\[       OK \] (\S+)", result.stdout, re.MULTILINE)
    unmatched = [pattern for pattern in patterns.split(":")
                 if not any(fnmatch.fnmatchcase(name, pattern) for name in passed)]
    if unmatched:
        print(f"no test ran for {', '.join(unmatched)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
