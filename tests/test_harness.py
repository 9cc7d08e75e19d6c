"""The tests' own tools, tested: a filtered GoogleTest run fails where a pattern runs no test,
the node check fails clearly on too old a node, and a relative program path works from the
folder that CONTRIBUTING.md names, also in the tests that change into folders of their own."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
UNIT_TESTS = os.environ.get("UNIT_TESTS", "")
PROGRAM = os.environ.get("TEILERMENGE", "")


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, check=False, timeout=120,
                          **kwargs)


class FilteredGoogleTest(unittest.TestCase):
    def filtered(self, patterns):
        return run([sys.executable, os.path.join(HERE, "filtered_gtest.py"), patterns,
                    UNIT_TESTS])

    def test_every_pattern_runs_a_test(self):
        result = self.filtered("ReadNumber.*:IsWholeKey.*")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_pattern_that_matches_no_test_fails(self):
        result = self.filtered("ReadNumber.*:ListDivisors.NoSuchTest*")
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("no test ran for ListDivisors.NoSuchTest*", result.stdout)


class NodeCheck(unittest.TestCase):
    def check_with_node(self, version):
        with tempfile.TemporaryDirectory() as folder:
            node = os.path.join(folder, "node")
            with open(node, "w", encoding="ascii") as script:
                script.write(f"#!/bin/sh\necho {version}\n")
            os.chmod(node, 0o755)
            return run([sys.executable, os.path.join(SOURCE_DIR, "scripts/check-node")],
                       cwd=SOURCE_DIR,
                       env={**os.environ, "PATH": folder + os.pathsep + os.environ["PATH"]})

    def test_too_old_a_node_is_named_with_what_needs_a_newer_one(self):
        result = self.check_with_node("v16.20.2")
        self.assertNotEqual(result.returncode, 0)
        self.assertRegex(result.stderr,
                         r"^node v16\.20\.2 is too old for the web page's npm packages: "
                         r"\S+ needs node 18 or later\n$")

    def test_a_new_enough_node_passes(self):
        for version in ("v18.19.0", "v20.20.2", "v24.0.0"):
            with self.subTest(version):
                result = self.check_with_node(version)
                self.assertEqual(result.returncode, 0, result.stderr)


class RelativeProgramPath(unittest.TestCase):
    def test_a_shell_test_finds_the_program_by_a_path_relative_to_the_tests(self):
        """As CONTRIBUTING.md runs one test: from tests/, TEILERMENGE=../build/..., with a
        shell whose job changes into a folder of its own."""
        relative = os.path.relpath(PROGRAM, HERE)
        result = run([sys.executable, "-m", "unittest",
                      "test_terminal.JobControlInShells.test_stopped_during_the_wait_then_continued"],
                     cwd=HERE, env={**os.environ, "TEILERMENGE": relative})
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
