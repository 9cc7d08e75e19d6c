"""The test command's runner (scripts/test-everything, its top-level build tests/whole-run and
its one ctest) on a tiny project (tests/runner) whose builds and tests fail each in their own
way: it passes only what passed and what ran, ctest names each failure, the builds' compile
jobs stay within the cores, and a Ctrl-C or a closed terminal stops it at once with every
process it started."""

import os
import shutil
import signal
import subprocess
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
            (("passing", "broken"), ["broken/built (Failed)", "broken: NOT BUILT"]),
            (("failing",), ["failing/fails (Failed)", "failing/cannot_start (Not Run)",
                            "failing/hangs (Timeout)"]),
            (("passing", "unlisted"), ["cannot list the tests"]),
            (("empty",), ["empty: none of its tests is listed", "run/tests_listed (Failed)"]),
            # A tree whose tests are not there, beside one whose are.
            (("passing", "empty"), ["empty: none of its tests is listed"]),
            # The release checks: not there, failing, or disabled.
            (("--release-checks", "passing", "none"), ["no release check is listed"]),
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
                self.assertIn("Errors while running CTest", run.stdout + run.stderr)

    def test_passes_a_release_check_that_passed(self):
        run = self.run_on("--release-checks", "passing", release_check="passes")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("100% tests passed, 0 tests failed out of 3", run.stdout)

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


if __name__ == "__main__":
    unittest.main()
