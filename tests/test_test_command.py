"""The test command's runner (scripts/test-everything) on a tiny project (tests/runner) whose
builds and tests fail each in their own way: it passes only what passed and what ran, names each
failure, keeps its builds' compile jobs within the cores, and a Ctrl-C or a closed terminal
stops it at once with every process it started. And the check of what a whole run proved
(scripts/check-test-run) on a made-up run of the project's own release checks."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

SOURCE_DIR = os.environ["SOURCE_DIR"]
RUNNER = os.path.join(SOURCE_DIR, "scripts", "test-everything")
MARK = "TEILERMENGE_RUNNER_FIXTURE"


def marked_processes(mark):
    """The processes whose environment carries the mark, wherever they are."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if f"{MARK}={mark}".encode() in environ.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


class Runner(unittest.TestCase):
    def setUp(self):
        self.project = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.project, True)
        shutil.copytree(os.path.join(SOURCE_DIR, "tests", "runner"), self.project,
                        dirs_exist_ok=True)
        self.mark = str(uuid.uuid4())
        # A run of its own, not part of the run that may be running this test.
        self.env = {key: value for key, value in os.environ.items() if key != "TEILERMENGE_RUN"}
        self.env[MARK] = self.mark
        self.addCleanup(self.end_marked_processes)

    def end_marked_processes(self):
        for pid in marked_processes(self.mark):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def run_on(self, *presets, release_check=None):
        env = dict(self.env, RUNNER_RELEASE_CHECK=release_check or "")
        # The folder relative to the caller's, as a contributor types it.
        return subprocess.run([RUNNER, "--in", os.path.basename(self.project), *presets],
                              env=env, cwd=os.path.dirname(self.project),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=240)

    def test_passes_when_every_build_and_test_passed(self):
        run = self.run_on("passing")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("100% tests passed", run.stdout)

    def test_fails_and_names_each_failure(self):
        cases = [
            (("passing", "broken"), ["broken: NOT BUILT"]),
            (("failing",), ["failing/fails (Failed)", "failing/cannot_start (Not Run)",
                            "failing/hangs (Timeout)"]),
            (("passing", "unlisted"), ["cannot list the tests"]),
            (("empty",), ["No tests were found"]),
            # A tree whose tests are not there, beside one whose are.
            (("passing", "empty"), ["empty: built, yet none of its tests was listed"]),
            # The release checks: not there, failing, or disabled.
            (("--release-checks", "passing"), ["no release check was listed"]),
            (("--release-checks", "passing", "fails"), ["release/check (Failed)"]),
            (("--release-checks", "passing", "disabled"), ["release/check: disabled"]),
        ]
        for presets, named in cases:
            with self.subTest(presets=presets):
                shutil.rmtree(os.path.join(self.project, "build"), ignore_errors=True)
                release_check = presets[-1] if presets[0] == "--release-checks" else None
                run = self.run_on(*(presets[:-1] if release_check else presets),
                                  release_check=release_check)
                self.assertNotEqual(run.returncode, 0, run.stdout + run.stderr)
                for name in named:
                    self.assertIn(name, run.stdout + run.stderr)
                self.assertIn("FAILED:", run.stdout)

    def test_passes_a_release_check_that_passed(self):
        run = self.run_on("--release-checks", "passing", release_check="passes")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Every one of the 2 tests listed ran and passed", run.stdout)

    def test_compile_jobs_of_every_build_together_at_most_the_cores(self):
        run = self.run_on("busy1", "busy2")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        with open(os.path.join(self.project, "build", "jobs", "most"), encoding="utf-8") as most:
            self.assertLessEqual(int(most.read()), os.cpu_count())

    def test_a_folder_that_is_not_there_stops_before_anything_is_deleted(self):
        """Neither the caller's folder nor the runner's own project loses its logs: the runner
        here is a copy in a project of its own, which it would fall back to."""
        own = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, own, True)
        shutil.copytree(os.path.join(SOURCE_DIR, "scripts"), os.path.join(own, "scripts"))
        kept = [os.path.join(folder, "build", "logs", "kept") for folder in (own, self.project)]
        for path in kept:
            os.makedirs(os.path.dirname(path))
            open(path, "w", encoding="utf-8").close()
        run = subprocess.run([os.path.join(own, "scripts", "test-everything"), "--in",
                              "no-such-folder", "passing"], env=self.env, cwd=self.project,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("no-such-folder", run.stderr)
        for path in kept:
            self.assertTrue(os.path.exists(path), path)

    def start_waiting_run(self, sigint):
        """The run of a test that waits, in a session of its own, where a terminal's Ctrl-C or
        hangup reaches the whole foreground process group; SIGINT as the run finds it, at its
        default as a terminal's shell leaves it, or ignored as a background job of a script
        finds it."""
        started = os.path.join(self.project, "build", "waiting", "started")
        shutil.rmtree(os.path.join(self.project, "build"), ignore_errors=True)
        run = subprocess.Popen([RUNNER, "--in", self.project, "waiting"], env=self.env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True,
                               preexec_fn=lambda: signal.signal(signal.SIGINT, sigint))
        self.addCleanup(run.wait)
        self.addCleanup(run.kill)
        deadline = time.monotonic() + 120
        while not os.path.exists(started):
            self.assertIsNone(run.poll(), "the run ended before its test started")
            self.assertLess(time.monotonic(), deadline, "the test never started")
            time.sleep(0.1)
        self.assertGreaterEqual(len(marked_processes(self.mark)), 4)
        return run

    def test_ctrl_c_or_a_hangup_stops_every_process_of_the_run(self):
        for stop in (signal.SIGINT, signal.SIGHUP):
            with self.subTest(stop=stop.name):
                run = self.start_waiting_run(signal.SIG_DFL)
                os.killpg(run.pid, stop)
                stopped = time.monotonic()
                self.assertEqual(run.wait(timeout=10), 128 + stop)
                while marked_processes(self.mark) and time.monotonic() < stopped + 10:
                    time.sleep(0.1)
                self.assertEqual(marked_processes(self.mark), [])

    def test_a_run_started_with_ctrl_c_ignored_keeps_ignoring_it(self):
        run = self.start_waiting_run(signal.SIG_IGN)
        os.killpg(run.pid, signal.SIGINT)
        with self.assertRaises(subprocess.TimeoutExpired):
            run.wait(timeout=2)
        self.assertGreaterEqual(len(marked_processes(self.mark)), 4)
        os.killpg(run.pid, signal.SIGTERM)
        self.assertNotEqual(run.wait(timeout=10), 0)


class WhatTheRunProved(unittest.TestCase):
    """scripts/check-test-run on a made-up whole run on Debian 12: every release check that the
    table of targets calls for listed and run, both verdicts of the release files, and the
    files themselves; then each of them missing."""

    def setUp(self):
        self.build = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.build, True)
        self.env = dict(os.environ, TEILERMENGE_DEBIAN_RELEASE="12")
        sys.path.insert(0, os.path.join(SOURCE_DIR, "scripts"))
        import targets  # pylint: disable=import-outside-toplevel
        version = targets.version()
        # Written out: on Debian 12 the Debian 13 root builds riscv64 and loong64.
        made_in_debian_13 = [f"teilermenge_{version}_riscv64.deb",
                             f"teilermenge-{version}-1.riscv64.rpm",
                             f"teilermenge_{version}_loong64.deb",
                             f"teilermenge-{version}-1.loongarch64.rpm"]
        os.environ["TEILERMENGE_DEBIAN_RELEASE"] = "12"
        try:
            self.files = targets.release_files(version) + made_in_debian_13 + ["SHA256SUMS"]
            presets = [row["preset"] for row in targets.rows()
                       if targets.built_here(row) and row["files"] != "-"]
        finally:
            del os.environ["TEILERMENGE_DEBIAN_RELEASE"]
        self.checks = ([f"release/second_build_{preset}" for preset in presets]
                       + ["release/debian_13", "release/debian_13_riscv64",
                          "release/debian_13_loong64"])
        os.makedirs(os.path.join(self.build, "release-files"))
        os.makedirs(os.path.join(self.build, "logs"))
        for name in self.files:
            open(os.path.join(self.build, "release-files", name), "wb").close()
        self.write_run(["gcc/unit"] + self.checks)
        self.verdicts = ["release files checked: 23", "files made in the Debian 13 root checked: 4"]
        self.write_verdicts(self.verdicts)

    def write_run(self, names):
        with open(os.path.join(self.build, "CTestTestfile.cmake"), "w", encoding="utf-8") as file:
            for name in names:
                file.write(f"add_test({name} true)\n"
                           f"set_tests_properties({name} PROPERTIES LABELS release)\n")
        with open(os.path.join(self.build, "junit.xml"), "w", encoding="utf-8") as file:
            file.write("<testsuite>" + "".join(f'<testcase name="{name}" status="run"/>'
                                                for name in names) + "</testsuite>")

    def write_verdicts(self, lines):
        with open(os.path.join(self.build, "logs", "verdicts"), "w", encoding="utf-8") as file:
            file.write("".join(line + "\n" for line in lines))

    def check(self):
        return subprocess.run([os.path.join(SOURCE_DIR, "scripts", "check-test-run"), self.build,
                               "--release-checks", "--release-files", "gcc"], env=self.env,
                              capture_output=True, text=True, check=False)

    def test_a_whole_run(self):
        run = self.check()
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_each_thing_missing(self):
        faults = [
            ("the Debian 13 files unchecked", lambda: self.write_verdicts(self.verdicts[:1]),
             "no verdict 'files made in the Debian 13 root checked'"),
            ("the release files unchecked", lambda: self.write_verdicts(self.verdicts[1:]),
             "no verdict 'release files checked'"),
            ("a second build dropped", lambda: self.write_run(["gcc/unit"] + self.checks[1:]),
             f"{self.checks[0]}: not listed"),
            ("the Debian 13 files not taken",
             lambda: os.remove(os.path.join(self.build, "release-files", self.files[-2])),
             "the release files are"),
            ("a tree's tests dropped", lambda: self.write_run(self.checks),
             "gcc: built, yet none of its tests was listed"),
        ]
        for fault, plant, said in faults:
            with self.subTest(fault):
                self.setUp()
                plant()
                run = self.check()
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertIn(said, run.stdout)


if __name__ == "__main__":
    unittest.main()
