"""Checks the tests of the test command's one ctest as ctest lists them (ctest --show-only=json-v1),
where they are declared, rather than by what they did:
- every second build runs in the copy of the sources, build/again/sources, and needs it made;
- every test that waits on a terminal, a timer, a window or a browser (labelled pipes,
  terminal, desktop or browser) takes one core of the resource file;
- every test of the Debian 13 part needs its root, made first, and the native build has tests
  that the Debian 13 part runs there (labelled also-on-debian-13).
Each rule must find tests to hold for, so that a renamed label cannot empty it.

Usage: check_declared_tests.py BUILD_ROOT
"""

import json
import os
import subprocess
import sys

TIMED = {"pipes", "terminal", "desktop", "browser"}


def declared(build_root):
    """Each listed test's name and properties."""
    listing = subprocess.run(["ctest", "--test-dir", build_root, "--show-only=json-v1"],
                             capture_output=True, text=True, check=True).stdout
    return [(test["name"], {item["name"]: item["value"] for item in test.get("properties", [])})
            for test in json.loads(listing)["tests"]]


def takes_a_core(properties):
    return any(requirement.get(".type") == "cores" and requirement.get("slots") == 1
               for group in properties.get("RESOURCE_GROUPS", [])
               for requirement in group.get("requirements", []))


def faults(tests, build_root):
    """What is declared wrong, one line each; and how many tests each rule held for."""
    wrong, held = [], {"second builds": 0, "tests that take a core": 0, "Debian 13 tests": 0,
                       "tests that the Debian 13 part runs": 0}
    sources = os.path.join(build_root, "again", "sources")
    for name, properties in tests:
        labels = set(properties.get("LABELS", []))
        if name.startswith("release/second_build_"):
            held["second builds"] += 1
            if os.path.normpath(properties.get("WORKING_DIRECTORY", "")) != os.path.normpath(sources):
                wrong.append(f"{name}: runs in {properties.get('WORKING_DIRECTORY')}, not {sources}")
            if "copy_of_the_sources" not in properties.get("FIXTURES_REQUIRED", []):
                wrong.append(f"{name}: does not need the copy of the sources")
        if "also-on-debian-13" in labels:
            held["tests that the Debian 13 part runs"] += 1
        if labels & TIMED:
            held["tests that take a core"] += 1
            if not takes_a_core(properties):
                wrong.append(f"{name}: labelled {sorted(labels & TIMED)}, takes no core")
        if "debian-13" in labels and "debian_13" not in properties.get("FIXTURES_SETUP", []):
            held["Debian 13 tests"] += 1
            if "debian_13" not in properties.get("FIXTURES_REQUIRED", []):
                wrong.append(f"{name}: of the Debian 13 part, does not need its root")
    wrong += [f"no {rule} found" for rule, count in held.items() if count == 0]
    return wrong, held


def main():
    build_root = os.path.abspath(sys.argv[1])
    wrong, held = faults(declared(build_root), build_root)
    print(", ".join(f"{rule}: {count}" for rule, count in held.items()))
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
