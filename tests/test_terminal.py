"""The program on a real pseudo-terminal: what the screen gets, byte for byte, the key wait on
the terminal device, the terminal mode handed back, and Ctrl-C."""

import errno
import json
import os
import pty
import select
import signal
import sys
import tempfile
import termios
import time
import unittest

from program import BAD_INPUT, EMULATOR, END, HEADING, INTRO, PROMPT, RANGE

CHILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "terminal_child.py")

# The terminal turns each line end the program writes into CR LF.
SCREEN_START = INTRO.replace(b"\n", b"\r\n") + RANGE + b"\r\n" + PROMPT


class Terminal:
    """One run of the program on a new pseudo-terminal, seen from the keyboard and screen.
    Every wait has a time limit; one that runs out fails the test with what the screen
    showed."""

    def __init__(self, stdin_bytes=None, job_control=False, background=False, ignore=()):
        self.workdir = tempfile.TemporaryDirectory()
        self.report_path = os.path.join(self.workdir.name, "report.json")
        args = [sys.executable, CHILD, self.report_path]
        if stdin_bytes is not None:
            stdin_path = os.path.join(self.workdir.name, "stdin")
            with open(stdin_path, "wb") as stdin:
                stdin.write(stdin_bytes)
            args += ["--stdin", stdin_path]
        if job_control:
            args.append("--job-control")
        if background:
            args.append("--background")
        for name in ignore:
            args += ["--ignore", name]
        self.screen = b""
        self.reaped = False
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.execv(sys.executable, args)

    def type(self, keys):
        os.write(self.master, keys)

    def read_for(self, seconds):
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            if not select.select([self.master], [], [], left)[0]:
                break
            if not self.read_some():
                break

    def read_some(self):
        try:
            chunk = os.read(self.master, 4096)
        except OSError as error:
            if error.errno != errno.EIO:
                raise
            chunk = b""
        self.screen += chunk
        return chunk

    def wait_for_screen(self, text, timeout=20):
        deadline = time.monotonic() + timeout
        while text not in self.screen and time.monotonic() < deadline:
            if select.select([self.master], [], [], deadline - time.monotonic())[0]:
                if not self.read_some():
                    break
        if text not in self.screen:
            self.fail_with_screen(f"{text!r} did not show")
        return True

    def mode(self):
        """The slave's local mode flags, seen through the master."""
        return termios.tcgetattr(self.master)[3]

    def wait_for_key_mode(self, timeout=10):
        """Canonical input and echo off mean the key wait is on."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.mode() & (termios.ICANON | termios.ECHO):
                return True
            self.read_for(0.01)
        self.fail_with_screen("the key wait did not begin")

    def wait_for_file(self, suffix, timeout=20):
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.report_path + suffix):
            if time.monotonic() > deadline:
                self.fail_with_screen(f"no {suffix} file")
            self.read_for(0.01)
        with open(self.report_path + suffix, encoding="ascii") as file:
            return file.read()

    def program_pid(self):
        return int(self.wait_for_file(".pid"))

    def stops(self):
        """What the shell saw at each stop of the program, once there was one."""
        return json.loads(self.wait_for_file(".stopped"))

    def program_ended_at(self):
        """When the program ended, on the monotonic clock that all processes share."""
        self.finish_reading()
        return float(self.wait_for_file(".ended"))

    def is_running(self):
        if not self.reaped:
            self.reaped = os.waitpid(self.pid, os.WNOHANG) != (0, 0)
        return not self.reaped

    def finish_reading(self, timeout=20):
        """Reads the screen until the terminal closes, when the run is over."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if select.select([self.master], [], [], 0.1)[0] and not self.read_some():
                break

    def finish(self, timeout=20):
        deadline = time.monotonic() + timeout
        self.finish_reading(timeout)
        while self.is_running():
            if time.monotonic() > deadline:
                self.fail_with_screen("the program did not end")
            time.sleep(0.01)
        os.close(self.master)
        with open(self.report_path, encoding="ascii") as report:
            result = json.load(report)
        self.workdir.cleanup()
        return result

    def fail_with_screen(self, what):
        self.read_for(0.1)
        for pid in (self.pid, self.program_pid_if_known()):
            if pid:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        raise AssertionError(f"{what}; the screen showed: {self.screen!r}")

    def program_pid_if_known(self):
        try:
            with open(self.report_path + ".pid", encoding="ascii") as pid_file:
                return int(pid_file.read())
        except (OSError, ValueError):
            return None


class DialogOnTerminal(unittest.TestCase):
    def test_typed_dialog(self):
        term = Terminal()
        self.assertTrue(term.wait_for_screen(PROMPT))
        # The prompt shows before anything is typed.
        self.assertEqual(term.screen, SCREEN_START)
        term.type(b"6\r")
        self.assertTrue(term.wait_for_screen(b"6\r\n" + HEADING + b" 1 2 3 6\r\n" + PROMPT))
        term.type(b"\r")  # an empty line: no second prompt
        term.type(b"0\r")
        self.assertTrue(term.wait_for_key_mode())
        term.read_for(0.3)
        self.assertTrue(term.is_running(), "the program must wait for a key")
        term.type(b"x")
        report = term.finish()
        self.assertEqual(
            term.screen,
            SCREEN_START + b"6\r\n" + HEADING + b" 1 2 3 6\r\n" + PROMPT + b"\r\n0\r\n" + END)
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})

    def test_end_of_file_key_at_the_prompt(self):
        term = Terminal()
        self.assertTrue(term.wait_for_screen(PROMPT))
        term.type(b"\x04")
        self.assertTrue(term.wait_for_key_mode())
        term.type(b"q")
        self.assertEqual(term.finish()["status"], 0)
        self.assertEqual(term.screen, SCREEN_START + BAD_INPUT)

    def test_redirected_input_is_not_echoed_and_the_key_comes_from_the_terminal(self):
        term = Terminal(stdin_bytes=b"6\n0\n")
        self.assertTrue(term.wait_for_key_mode())
        term.type(b"y")
        report = term.finish()
        self.assertEqual(term.screen,
                         SCREEN_START + HEADING + b" 1 2 3 6\r\n" + PROMPT + END)
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})

    def test_every_kind_of_key_ends_the_wait_whole(self):
        keys = {
            "letter": b"a", "digit": b"7", "Space": b" ", "Enter": b"\r", "Tab": b"\t",
            "Backspace": b"\x7f", "Ctrl-C": b"\x03", "Ctrl-Z": b"\x1a", "Ctrl-\\": b"\x1c",
            "Ctrl-S": b"\x13", "Ctrl-V": b"\x16", "Ctrl-D": b"\x04",
            "a-umlaut": "\u00e4".encode(), "euro sign": "\u20ac".encode(),
            "Up": b"\x1b[A", "Left": b"\x1b[D", "Up, application mode": b"\x1bOA",
            "Home": b"\x1b[H", "End": b"\x1b[F", "Page Up": b"\x1b[5~",
            "Page Down": b"\x1b[6~", "Insert": b"\x1b[2~", "Delete": b"\x1b[3~",
            "F1": b"\x1bOP", "F5": b"\x1b[15~", "F12": b"\x1b[24~",
            "Shift-F5": b"\x1b[15;2~", "Ctrl-Up": b"\x1b[1;5A", "Alt-Delete": b"\x1b[3;3~",
            "F1 on the Linux console": b"\x1b[[A", "Alt-x": b"\x1bx",
        }
        for name, key in keys.items():
            with self.subTest(name):
                term = Terminal(stdin_bytes=b"0\n")
                self.assertTrue(term.wait_for_key_mode())
                # A slow line may split a key; the wait must still take all of it.
                term.type(key[:1])
                time.sleep(0.02)
                if key[1:]:
                    term.type(key[1:])
                report = term.finish()
                self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})
                self.assertTrue(term.screen.endswith(PROMPT + END), term.screen)

    def test_escape_alone_ends_the_wait_at_once(self):
        term = Terminal(stdin_bytes=b"0\n")
        self.assertTrue(term.wait_for_key_mode())
        pressed = time.monotonic()
        term.type(b"\x1b")
        ended_at = term.program_ended_at()
        report = term.finish()
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})
        self.assertLess(ended_at - pressed, 0.5)

    def test_ending_signals_during_the_key_wait_hand_the_terminal_back(self):
        # At the keyboard Ctrl-C is a key during the wait; a SIGINT comes from outside.
        for ending in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGINT):
            with self.subTest(ending.name):
                term = Terminal(stdin_bytes=b"0\n")
                self.assertTrue(term.wait_for_key_mode())
                os.kill(term.program_pid(), ending)
                report = term.finish()
                self.assertEqual(report, {"status": -ending, "mode_restored": True, "left": ""})

    def test_signal_ignored_at_start_stays_ignored(self):
        term = Terminal(stdin_bytes=b"0\n", ignore=["SIGHUP"])  # as under nohup
        term.wait_for_key_mode()
        os.kill(term.program_pid(), signal.SIGHUP)
        term.read_for(0.3)
        self.assertTrue(term.is_running(), term.screen)
        term.type(b"k")
        self.assertEqual(term.finish(), {"status": 0, "mode_restored": True, "left": ""})

    def assert_continued_wait_takes_one_key(self, term, stop_signal):
        """After the shell's `fg`: the key mode is back, and one key without Enter ends the
        wait, unseen, with the terminal handed back as it was."""
        [stop] = term.stops()
        self.assertTrue(stop["mode_as_before"], "the shell must get its own mode back")
        if not EMULATOR:  # an emulator may stop itself by another stop signal
            self.assertEqual(stop["signal"], stop_signal)
        term.wait_for_key_mode()
        shown = term.screen
        term.type(b"z")
        report = term.finish()
        self.assertEqual(term.screen, shown, "the key must not be echoed")
        self.assertEqual(report["status"], 0)
        self.assertTrue(report["mode_restored"])
        self.assertEqual(report["left"], "")

    def test_stopped_during_the_wait_and_continued(self):
        term = Terminal(stdin_bytes=b"0\n", job_control=True)
        term.wait_for_key_mode()
        os.kill(term.program_pid(), signal.SIGTSTP)
        self.assert_continued_wait_takes_one_key(term, signal.SIGTSTP)

    def test_started_in_the_background_then_brought_to_the_foreground(self):
        term = Terminal(stdin_bytes=b"0\n", job_control=True, background=True)
        # It stops when it asks for the terminal's mode, until the shell's `fg`.
        self.assert_continued_wait_takes_one_key(term, signal.SIGTTOU)

    def test_pasted_lines_do_not_outlive_the_program(self):
        term = Terminal()
        term.wait_for_screen(PROMPT)
        term.type(b"abc\r" + b"".join(b"echo line %d\r" % i for i in range(12)))
        term.wait_for_screen(BAD_INPUT)
        report = term.finish()
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})

    def test_divisors_show_while_the_search_goes_on(self):
        # A prime's list is " 1", a whole search, then the prime itself. Held back in a
        # buffer, " 1" would only ever show together with the rest of the line.
        prime = b"4294967291"
        term = Terminal()
        term.wait_for_screen(PROMPT)
        term.type(b" ".join([prime] * 10) + b" 0\r")
        partial_line = HEADING + b" 1"
        seen_partial = False
        deadline = time.monotonic() + 60
        while END not in term.screen and time.monotonic() < deadline:
            if select.select([term.master], [], [], 1)[0] and not term.read_some():
                break
            seen_partial |= term.screen.endswith(partial_line)
        term.wait_for_key_mode()
        term.type(b"q")
        self.assertEqual(term.finish()["status"], 0)
        self.assertEqual(term.screen.count(partial_line + b" " + prime), 10, term.screen)
        self.assertTrue(seen_partial, "no divisor showed before its line was complete")

    def test_ctrl_c_at_the_prompt_interrupts(self):
        term = Terminal()
        self.assertTrue(term.wait_for_screen(PROMPT))
        term.type(b"\x03")
        report = term.finish()
        self.assertEqual(report["status"], -signal.SIGINT)
        self.assertEqual(term.screen, SCREEN_START + b"^C")

    def test_ctrl_c_during_a_listing_interrupts(self):
        term = Terminal()
        self.assertTrue(term.wait_for_screen(PROMPT))
        # Enough long searches that the listing is surely still running.
        term.type(b" ".join([b"4294967295"] * 200) + b"\r")
        self.assertTrue(term.wait_for_screen(HEADING + b" 1 3 5"))
        term.type(b"\x03")
        report = term.finish()
        self.assertEqual(report["status"], -signal.SIGINT)
        self.assertNotIn(END, term.screen)
        self.assertNotIn(BAD_INPUT, term.screen)


if __name__ == "__main__":
    unittest.main()
