"""Checks the test command's one ctest run for what ctest's exit status cannot say by itself.
Last, as the cleanup of the fixture that every test needs, it reads what ctest has logged so far
of the run (Testing/Temporary/LastTest.log.tmp): with --release-checks, no test may have ended
as skipped by its output (a GoogleTest skip). And in the list: no test is disabled, every test that waits on a terminal, a timer, a window or a browser
(labelled pipes, terminal, desktop or browser) takes one core of the resource file, every tree
has tests of its own, and, with --release-checks, the release
checks are there and no test can end as skipped by its exit status, which ctest's log does not
tell from a pass (with the release checks every tool is there, so every test must pass or
fail).

The list is taken from a copy of the top folder's CTestTestfile.cmake and the file of the trees'
tests, as `ctest --show-only` writes its log beside the list it reads, where the running
ctest's own log is.

Usage: check_test_list.py BUILD_ROOT [--release-checks] TREE...
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

TIMED = {"pipes", "terminal", "desktop", "browser"}


def listed(build_root):
    """Every test as the running ctest lists it: name and properties."""
    with tempfile.TemporaryDirectory() as copy:
        shutil.copy(os.path.join(build_root, "CTestTestfile.cmake"), copy)
        listing = subprocess.run(["ctest", "--test-dir", copy, "--show-only=json-v1"],
                                 capture_output=True, text=True, check=True).stdout
    return [(test["name"], {item["name"]: item["value"] for item in test.get("properties", [])})
            for test in json.loads(listing)["tests"]]


def takes_a_core(properties):
    return any(requirement.get(".type") == "cores" and requirement.get("slots") == 1
               for group in properties.get("RESOURCE_GROUPS", [])
               for requirement in group.get("requirements", []))


def faults(tests, trees, release_checks):
    """What is wrong with the list, one line each."""
    wrong = []
    for name, properties in tests:
        if properties.get("DISABLED"):
            wrong.append(f"{name}: disabled")
        timed = TIMED & set(properties.get("LABELS", []))
        if timed and not takes_a_core(properties):
            wrong.append(f"{name}: labelled {sorted(timed)}, takes no core")
        if release_checks and "SKIP_RETURN_CODE" in properties:
            wrong.append(f"{name}: can end as skipped (SKIP_RETURN_CODE)")
    for tree in trees:
        if any(name == f"{tree}/built" for name, _ in tests):
            continue  # not built, which that test says
        if not any(name.startswith(f"{tree}/") and name != f"{tree}/built" for name, _ in tests):
            wrong.append(f"{tree}: none of its tests is listed")
    if release_checks and not any("release" in properties.get("LABELS", [])
                                  and name != "run/tests_listed" for name, properties in tests):
        wrong.append("no release check is listed")
    return wrong


def skipped(log):
    """The tests that the log of a run says ended as skipped by their output."""
    found, name = [], None
    for line in log.splitlines():
        testing = re.match(r"[0-9]+/[0-9]+ Testing: (.+)$", line)
        if testing:
            name = testing[1]
        elif line.startswith("Skip regular expression found in output") and name:
            found.append(name)
    return found


def main():
    arguments = sys.argv[1:]
    build_root = arguments.pop(0)
    release_checks = "--release-checks" in arguments
    trees = [word for word in arguments if not word.startswith("--")]
    tests = listed(build_root)
    wrong = faults(tests, trees, release_checks)
    log = os.path.join(build_root, "Testing", "Temporary", "LastTest.log.tmp")
    if release_checks and os.path.exists(log):
        with open(log, encoding="utf-8", errors="replace") as file:
            wrong += [f"{name}: skipped" for name in skipped(file.read())]
    for line in wrong:
        print(line)
    if not wrong:
        print(f"{len(tests)} tests listed, of {len(trees)} trees"
              + (" and the release checks" if release_checks else "")
              + ": none disabled, none skipped")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
