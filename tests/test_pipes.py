"""The program through pipes, without a terminal: exact output bytes and exit status."""

import os
import random
import resource
import select
import signal
import subprocess
import tempfile
import threading
import unittest

from program import (BAD_INPUT, COMMAND, EMULATOR, END, GNU_TIME, HEADING, LINE_END, PROMPT,
                     SANITIZED, START, dialog, require_program,
                     run_without_terminal, wait_until)

setUpModule = require_program


class DialogThroughPipes(unittest.TestCase):
    def assert_dialog(self, typed, expected, args=()):
        result = run_without_terminal(typed, args)
        self.assertEqual(result.stdout, expected)
        # Whatever came on standard error, whole (an emulator's or Wine's report among it).
        self.assertEqual(result.stderr, b"", result.stderr.decode(errors="replace"))
        self.assertEqual(result.returncode, 0)

    def test_dialog_cases(self):
        cases = [
            ("six then zero", b"6\n0\n", dialog(b" 1 2 3 6", farewell=END)),
            ("zero first", b"0\n", dialog(farewell=END)),
            ("bad input first", b"abc\n", dialog(farewell=BAD_INPUT)),
            ("empty input", b"", dialog(farewell=BAD_INPUT)),
            ("empty lines are skipped", b"\n\n\r\n  \n6\n\n0\n",
             dialog(b" 1 2 3 6", farewell=END)),
            ("two numbers on a line", b"6 10\n0\n",
             dialog(b" 1 2 3 6", b" 1 2 5 10", farewell=END)),
            ("number then letters", b"12abc\n", dialog(b" 1 2 3 4 6 12", farewell=BAD_INPUT)),
            ("end of input after digits", b"7", dialog(b" 1 7", farewell=BAD_INPUT)),
            ("end of input after a line", b"7\n", dialog(b" 1 7", farewell=BAD_INPUT)),
            ("too large", b"4294967296\n0\n", dialog(farewell=BAD_INPUT)),
            ("minus one wraps", b"-4294967295\n-0\n", dialog(b" 1", farewell=END)),
            ("nothing read after zero", b"0\nabc\n", dialog(farewell=END)),
            ("crlf line ends", b"6\r\n0\r\n", dialog(b" 1 2 3 6", farewell=END)),
        ]
        for name, typed, expected in cases:
            with self.subTest(name):
                self.assert_dialog(typed, expected)

    def test_arguments_are_ignored(self):
        self.assert_dialog(b"6\n0\n", dialog(b" 1 2 3 6", farewell=END),
                           args=("--help", "12", "-x"))

    def test_prompt_is_flushed_before_each_read(self):
        # Output to a pipe is buffered, yet each prompt must arrive before the program waits.
        with subprocess.Popen(COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              start_new_session=True) as program:
            shown = b""
            for typed, expected in [(None, START + LINE_END + PROMPT),
                                    (b"6\n", HEADING + b" 1 2 3 6" + LINE_END + PROMPT),
                                    (b"0\n", END)]:
                if typed:
                    program.stdin.write(typed)
                    program.stdin.flush()
                shown = read_until(program.stdout, expected)
                self.assertEqual(shown, expected)
            program.stdin.close()
            self.assertEqual(program.wait(timeout=10), 0)


MIB = 1024 * 1024


def run_measured(stdin_bytes):
    """Runs the program on the input through a pipe; returns its output, its exit status and
    its peak resident memory in KiB, where GNU time is there to measure it (not under an
    emulator, whose own memory would count)."""
    read_end, write_end = os.pipe()
    measured = GNU_TIME and not EMULATOR
    with subprocess.Popen([GNU_TIME, "-f", "%M", *COMMAND] if measured else COMMAND,
                          stdin=read_end, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          start_new_session=True) as program:
        os.close(read_end)

        def feed():
            with os.fdopen(write_end, "wb") as pipe:
                try:
                    pipe.write(stdin_bytes)
                except BrokenPipeError:
                    pass  # the program stops reading at the first failure

        feeder = threading.Thread(target=feed)
        feeder.start()
        out, report = program.communicate()
        feeder.join()
        return out, program.returncode, int(report.split()[-1]) if measured else None


def limited_file_size(size):
    """Run in the child: files it writes cannot grow beyond the size, and a write beyond it
    fails instead of ending the program by SIGXFSZ."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


class OutputFaults(unittest.TestCase):
    """At the first failed write the program stops, with the reason on standard error and
    status 1: no more reading or searching, no farewell and no key wait."""

    WRITE_ERROR = b"teilermenge: Fehler beim Schreiben der Ausgabe: "

    def assert_write_error(self, result, reason):
        self.assertEqual((result.returncode, result.stderr),
                         (1, self.WRITE_ERROR + reason + b"\n"))

    def test_closed_standard_output(self):
        result = subprocess.run(COMMAND, input=b"6\n0\n", stderr=subprocess.PIPE,
                                preexec_fn=lambda: os.close(1), start_new_session=True,
                                timeout=20, check=False)
        self.assert_write_error(result, b"Bad file descriptor")

    def test_full_device(self):
        # Noticed at the first prompt, before the program waits for a number that never comes,
        # and at the latest after the first listing when numbers keep coming.
        with open("/dev/full", "wb") as full:
            read_end, write_end = os.pipe()
            try:
                never = subprocess.run(COMMAND, stdin=read_end, stdout=full,
                                       stderr=subprocess.PIPE, start_new_session=True,
                                       timeout=20, check=False)
            finally:
                os.close(read_end)
                os.close(write_end)
            with subprocess.Popen(["yes", "4294967295"], stdout=subprocess.PIPE) as endless:
                try:
                    endlessly = subprocess.run(COMMAND, stdin=endless.stdout, stdout=full,
                                               stderr=subprocess.PIPE, start_new_session=True,
                                               timeout=20, check=False)
                finally:
                    endless.kill()
        for result in (never, endlessly):
            self.assert_write_error(result, b"No space left on device")

    def test_file_that_cannot_grow_past_the_last_prompt(self):
        # A file-size limit that the dialog reaches exactly as it writes the farewell.
        before_farewell = len(dialog(farewell=b""))
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(COMMAND, input=b"0\n", stdout=out, stderr=subprocess.PIPE,
                                    preexec_fn=limited_file_size(before_farewell),
                                    start_new_session=True, timeout=20, check=False)
            out.seek(0)
            self.assertEqual(out.read(), dialog(farewell=b""))
        self.assert_write_error(result, b"File too large")

    def test_file_that_holds_only_the_opening_lines_while_no_number_comes(self):
        # The first prompt fails as it is written before the first read, which would otherwise
        # wait for ever.
        opening = START + LINE_END
        read_end, write_end = os.pipe()
        try:
            with tempfile.TemporaryFile() as out:
                result = subprocess.run(COMMAND, stdin=read_end, stdout=out,
                                        stderr=subprocess.PIPE,
                                        preexec_fn=limited_file_size(len(opening)),
                                        start_new_session=True, timeout=20, check=False)
                out.seek(0)
                self.assertEqual(out.read(), opening)
        finally:
            os.close(read_end)
            os.close(write_end)
        self.assert_write_error(result, b"File too large")

    def test_reader_that_leaves_early(self):
        for sigpipe, expected in ((signal.SIG_DFL, -signal.SIGPIPE), (signal.SIG_IGN, 1)):
            with self.subTest(sigpipe=sigpipe):
                with subprocess.Popen(
                        COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, start_new_session=True,
                        restore_signals=False,
                        preexec_fn=lambda: signal.signal(signal.SIGPIPE, sigpipe)) as program:
                    self.assertEqual(program.stdout.read(10), START[:10])
                    program.stdout.close()
                    try:
                        program.stdin.write(b"6\n" * 100000 + b"0\n")
                        program.stdin.close()
                    except BrokenPipeError:
                        pass  # it may well end before it has read all
                    self.assertEqual(program.wait(timeout=20), expected)


class LargeInput(unittest.TestCase):
    """However long the input, memory stays flat and the outcome follows the reading rules."""

    def test_large_inputs(self):
        # Under an emulator, which measures no memory here, a smaller size reads the same.
        size = (8 if EMULATOR else 64) * MIB
        noise = random.Random(1).randbytes(size)
        cases = [
            ("digits", b"1" * size, dialog(farewell=BAD_INPUT)),
            ("leading zeros", b"0" * size + b"7\n0\n", dialog(b" 1 7", farewell=END)),
            ("spaces", b" " * size + b"6\n0\n", dialog(b" 1 2 3 6", farewell=END)),
            ("empty lines", b"\n" * size + b"0", dialog(farewell=END)),
            ("letters", b"x" * size, dialog(farewell=BAD_INPUT)),
            ("NUL bytes", b"\0" * size, dialog(farewell=BAD_INPUT)),
            ("random bytes", noise, None),
        ]
        for name, typed, expected in cases:
            with self.subTest(name):
                out, status, peak_kib = run_measured(typed)
                if expected is not None:
                    self.assertEqual(out, expected)
                self.assertEqual(status, 0)
                if peak_kib is not None and not SANITIZED:  # sanitizers keep far more
                    self.assertLess(peak_kib, 8 * 1024)


def read_until(stream, expected, timeout=10):
    """Reads from the pipe until as many bytes as expected came, or it ends."""
    got = b""
    ended = False

    def read_some(seconds):
        nonlocal got, ended
        if select.select([stream], [], [], seconds)[0]:
            chunk = os.read(stream.fileno(), len(expected) - len(got))
            got += chunk
            ended = not chunk

    wait_until(lambda: ended or len(got) >= len(expected), timeout, read_some,
               lambda: f"waited for {expected!r}, got {got!r}")
    return got


if __name__ == "__main__":
    unittest.main()
