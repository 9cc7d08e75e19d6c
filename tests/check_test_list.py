"""Checks the test command's one ctest list for what ctest's exit status cannot say by itself:
no test is disabled, every test that waits on a terminal, a timer, a window or a browser
(labelled pipes, terminal, desktop or browser) takes one core of the resource file, every tree
has tests of its own, and, with --release-checks, the release
checks are there and no test can end as skipped (a skip return code or text: with the release
checks every tool is there, so every test must pass or fail).

The list is taken from a copy of the top folder's CTestTestfile.cmake and the file of the trees'
tests, as `ctest --show-only` writes its log beside the list it reads, where the running
ctest's own log is.

Usage: check_test_list.py BUILD_ROOT [--release-checks] TREE...
"""

import json
import os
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
        # CMake 3.25's listing also names a test's failure expressions SKIP_REGULAR_EXPRESSION:
        # where it has both, the test fails on those words.
        skips = ["SKIP_RETURN_CODE"] + ([] if "FAIL_REGULAR_EXPRESSION" in properties
                                        else ["SKIP_REGULAR_EXPRESSION"])
        for skip in skips:
            if release_checks and skip in properties:
                wrong.append(f"{name}: can end as skipped ({skip})")
    for tree in trees:
        if any(name == f"{tree}/built" for name, _ in tests):
            continue  # not built, which that test says
        if not any(name.startswith(f"{tree}/") and name != f"{tree}/built" for name, _ in tests):
            wrong.append(f"{tree}: none of its tests is listed")
    if release_checks and not any("release" in properties.get("LABELS", [])
                                  and name != "run/tests_listed" for name, properties in tests):
        wrong.append("no release check is listed")
    return wrong


def main():
    arguments = sys.argv[1:]
    build_root = arguments.pop(0)
    release_checks = "--release-checks" in arguments
    trees = [word for word in arguments if not word.startswith("--")]
    tests = listed(build_root)
    wrong = faults(tests, trees, release_checks)
    for line in wrong:
        print(line)
    if not wrong:
        print(f"{len(tests)} tests listed, of {len(trees)} trees"
              + (" and the release checks" if release_checks else "")
              + ": none disabled, none that can be skipped")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
