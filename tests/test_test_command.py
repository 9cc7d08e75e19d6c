"""The test command's runner (scripts/test-everything) on a tiny project (tests/runner) whose
builds and tests fail each in their own way: it passes only what passed, names each failure,
and a Ctrl-C stops it at once with every process it started."""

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

    def run_on(self, *presets):
        return subprocess.run([RUNNER, "--in", self.project, *presets], env=self.env,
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
        ]
        for presets, named in cases:
            with self.subTest(presets=presets):
                shutil.rmtree(os.path.join(self.project, "build"), ignore_errors=True)
                run = self.run_on(*presets)
                self.assertNotEqual(run.returncode, 0, run.stdout + run.stderr)
                for name in named:
                    self.assertIn(name, run.stdout + run.stderr)
                self.assertIn("FAILED:", run.stdout)

    def test_ctrl_c_stops_every_process_of_the_run(self):
        started = os.path.join(self.project, "build", "waiting", "started")
        # In a session of its own, where a terminal's Ctrl-C reaches the whole foreground
        # process group.
        run = subprocess.Popen([RUNNER, "--in", self.project, "waiting"], env=self.env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            deadline = time.monotonic() + 120
            while not os.path.exists(started):
                self.assertIsNone(run.poll(), "the run ended before its test started")
                self.assertLess(time.monotonic(), deadline, "the test never started")
                time.sleep(0.1)
            self.assertGreaterEqual(len(marked_processes(self.mark)), 4)
            os.killpg(run.pid, signal.SIGINT)
            stopped = time.monotonic()
            self.assertNotEqual(run.wait(timeout=10), 0)
            while marked_processes(self.mark) and time.monotonic() < stopped + 10:
                time.sleep(0.1)
            self.assertEqual(marked_processes(self.mark), [])
        finally:
            run.kill()
            run.wait()


if __name__ == "__main__":
    unittest.main()
