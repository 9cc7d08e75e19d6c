"""The program on a real pseudo-terminal: what the screen gets, byte for byte, the key wait on
the terminal device, the terminal mode handed back, Ctrl-C, and job control in real
interactive shells."""

import errno
import fcntl
import json
import os
import pty
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from program import (BAD_INPUT, COMMAND, CXX, EMULATED_SCALAR, EMULATOR, END, HEADING, INTRO,
                     PROMPT, RANGE, SANITIZED, require_program, wait_until)

setUpModule = require_program

CHILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "terminal_child.py")

# How long the program waits for the rest of a key once its first byte has come.
REST_OF_KEY_TIMER = 0.1

# The terminal turns each line end the program writes into CR LF.
SCREEN_START = INTRO.replace(b"\n", b"\r\n") + RANGE + b"\r\n" + PROMPT
# After the key, where the farewell was written to the terminal and left the cursor behind it,
# the line end that puts the shell's prompt on a line of its own.
NEXT_LINE = b"\r\n"
# Every signal whose default action ends a program, as this system has them: POSIX's, Linux's
# own, and the real-time signals, the first, one between and the last.
ENDING_SIGNALS = [getattr(signal, name) for name in (
    "SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE", "SIGUSR1",
    "SIGSEGV", "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT", "SIGXCPU", "SIGXFSZ",
    "SIGVTALRM", "SIGPROF", "SIGPOLL", "SIGPWR", "SIGSYS", "SIGEMT", "SIGRTMIN", "SIGRTMAX")
    if hasattr(signal, name)] + [signal.SIGRTMIN + 5]
# qemu-user ends by the first real-time signal without handing it to the program under it, and
# qemu 10 by SIGABRT too.
if EMULATOR:
    ENDING_SIGNALS = [ending for ending in ENDING_SIGNALS
                      if ending not in (signal.SIGRTMIN, signal.SIGABRT)]


def emulator_crashed(report, sent):
    """Whether qemu-user itself died of a segmentation fault as a signal came, before the
    program under it could take it: its own rare fault on a loaded machine (qemu 7.2 did so
    once in some thousands of signals), which a run made again does not repeat, where a fault
    of the program would come every time and on the native builds too."""
    return (bool(EMULATOR) and sent != signal.SIGSEGV and report["status"] == -signal.SIGSEGV
            and not report["mode_restored"])


class Screen:
    """A new pseudo-terminal with a process on it, seen from the keyboard and screen. Every
    wait has a time limit; one that runs out fails the test with what the screen showed."""

    def __init__(self, argv, env=None):
        self.screen = b""
        self.closed = False
        self.reaped = False
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.execve(argv[0], argv, env or os.environ)
        # Wide enough that no command line the tests type is ever wrapped.
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 500, 0, 0))

    def type(self, keys):
        os.write(self.master, keys)

    def read_some(self, seconds):
        """Reads what the screen gets within the seconds given, if anything."""
        if self.closed:
            time.sleep(seconds)
            return
        if not select_readable(self.master, seconds):
            return
        try:
            chunk = os.read(self.master, 4096)
        except OSError as error:
            if error.errno != errno.EIO:
                raise
            chunk = b""
        self.screen += chunk
        self.closed = not chunk

    def wait_for(self, done, what, timeout=20):
        return wait_until(done, timeout, self.read_some, lambda: self.fail_with_screen(what))

    def read_for(self, seconds):
        wait_until(lambda: False, seconds, self.read_some)

    def wait_for_screen(self, text, timeout=20):
        return self.wait_for(lambda: text in self.screen, f"{text!r} did not show", timeout)

    def mode(self):
        """The terminal's local mode flags, seen through the master."""
        return termios.tcgetattr(self.master)[3]

    def in_key_mode(self):
        return not self.mode() & (termios.ICANON | termios.ECHO)

    def in_rest_of_key_mode(self):
        """The program has read the first byte of a key and waits on the terminal's timer for
        the rest: a read returns with no byte at all (VMIN 0)."""
        minimum = termios.tcgetattr(self.master)[6][termios.VMIN]
        return self.in_key_mode() and (minimum if isinstance(minimum, int) else ord(minimum)) == 0

    def wait_for_key_mode(self, timeout=10):
        """Canonical input and echo off mean the key wait is on."""
        return self.wait_for(self.in_key_mode, "the key wait did not begin", timeout)

    def is_running(self):
        if not self.reaped:
            self.reaped = os.waitpid(self.pid, os.WNOHANG) != (0, 0)
        return not self.reaped

    def finish_reading(self, timeout=20):
        """Reads the screen until the terminal closes, when the run is over."""
        self.wait_for(lambda: self.closed, "the terminal did not close", timeout)

    def wait_for_the_end(self, timeout=20):
        self.finish_reading(timeout)
        self.wait_for(lambda: not self.is_running(), "the program did not end", timeout)
        os.close(self.master)

    def fail_with_screen(self, what):
        self.kill()
        return f"{what}; the screen showed: {self.screen!r}"

    def kill(self):
        for pid in (self.pid, *self.other_pids()):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def other_pids(self):
        return ()


def process_state(pid):
    """The state letter that the kernel shows for a process (T when stopped, Z when it has
    ended but is not yet reaped), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        # Gone before the open, or between the open and the read.
        return None


def select_readable(descriptor, seconds):
    return bool(select.select([descriptor], [], [], seconds)[0])


class Terminal(Screen):
    """One run of the program on the terminal, started by terminal_child.py in place of a
    shell, which reports how it ended."""

    def __init__(self, stdin_bytes=None, stdout_pipe=False, stdout_path=None, ignore=(),
                 preload=None):
        self.workdir = tempfile.TemporaryDirectory()
        self.report_path = os.path.join(self.workdir.name, "report.json")
        args = [sys.executable, CHILD, self.report_path]
        if stdin_bytes is not None:
            stdin_path = os.path.join(self.workdir.name, "stdin")
            with open(stdin_path, "wb") as stdin:
                stdin.write(stdin_bytes)
            args += ["--stdin", stdin_path]
        if stdout_pipe:
            args.append("--stdout-pipe")
        if stdout_path:
            args += ["--stdout", stdout_path]
        for name in ignore:
            args += ["--ignore", name]
        if preload:
            args += ["--preload", preload]
        super().__init__(args)

    def report_file(self, suffix, timeout=20):
        """A file the child writes whole, once it is there."""
        path = self.report_path + suffix
        self.wait_for(lambda: os.path.exists(path), f"no {suffix} file", timeout)
        with open(path, encoding="ascii") as file:
            return file.read()

    def program_pid(self):
        return int(self.report_file(".pid"))

    def program_ended_at(self):
        """When the program ended, on the monotonic clock that all processes share."""
        return float(self.report_file(".ended"))

    def finish(self, timeout=20):
        self.wait_for_the_end(timeout)
        result = json.loads(self.report_file(""))
        self.workdir.cleanup()
        return result

    def other_pids(self):
        try:
            with open(self.report_path + ".pid", encoding="ascii") as pid_file:
                return (int(pid_file.read()),)
        except OSError:
            return ()


class DialogOnTerminal(unittest.TestCase):
    def test_typed_dialog(self):
        term = Terminal()
        term.wait_for_screen(PROMPT)
        # The prompt shows before anything is typed.
        self.assertEqual(term.screen, SCREEN_START)
        term.type(b"6\r")
        term.wait_for_screen(b"6\r\n" + HEADING + b" 1 2 3 6\r\n" + PROMPT)
        term.type(b"\r")  # an empty line: no second prompt
        term.type(b"0\r")
        term.wait_for_key_mode()
        term.read_for(0.3)
        self.assertTrue(term.is_running(), "the program must wait for a key")
        term.type(b"x")
        report = term.finish()
        self.assertEqual(
            term.screen,
            SCREEN_START + b"6\r\n" + HEADING + b" 1 2 3 6\r\n" + PROMPT + b"\r\n0\r\n" + END +
            NEXT_LINE)
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})

    def test_end_of_file_key_at_the_prompt(self):
        term = Terminal()
        term.wait_for_screen(PROMPT)
        term.type(b"\x04")
        term.wait_for_key_mode()
        term.type(b"q")
        self.assertEqual(term.finish()["status"], 0)
        self.assertEqual(term.screen, SCREEN_START + BAD_INPUT + NEXT_LINE)

    def test_redirected_input_is_not_echoed_and_the_key_comes_from_the_terminal(self):
        term = Terminal(stdin_bytes=b"6\n0\n")
        term.wait_for_key_mode()
        term.type(b"y")
        report = term.finish()
        self.assertEqual(term.screen,
                         SCREEN_START + HEADING + b" 1 2 3 6\r\n" + PROMPT + END + NEXT_LINE)
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})

    def test_farewell_through_a_pipe_shows_before_the_key_wait(self):
        # As in `teilermenge | tee log`: output into a pipe is buffered, yet the request for a
        # key must reach the screen while the program waits for one.
        term = Terminal(stdout_pipe=True)
        term.wait_for_screen(PROMPT)
        term.type(b"6\r0\r")
        term.wait_for_screen(END)
        term.wait_for_key_mode()
        term.read_for(0.3)
        self.assertTrue(term.is_running(), "the program must wait for a key")
        term.type(b"x")
        report = term.finish()
        # Standard output keeps its bytes, and the program cannot know where the cursor is:
        # no line end of its own.
        self.assertEqual(term.screen, SCREEN_START + b"6\r\n0\r\n" + HEADING +
                         b" 1 2 3 6\r\n" + PROMPT + END)
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})

    def test_output_into_a_file_leaves_the_terminal_as_typed(self):
        # As in `teilermenge > file`: the terminal shows what was typed, whose last Enter put
        # the cursor at the start of a line, and the file gets the program's bytes alone.
        with tempfile.TemporaryDirectory() as workdir:
            output = os.path.join(workdir, "output")
            term = Terminal(stdout_path=output)
            term.type(b"6\r0\r")
            term.wait_for_key_mode()
            term.type(b"x")
            report = term.finish()
            with open(output, "rb") as file:
                written = file.read()
        self.assertEqual(term.screen, b"6\r\n0\r\n")
        self.assertEqual(written, INTRO + RANGE + b"\n" + PROMPT + HEADING + b" 1 2 3 6\n" +
                         PROMPT + END)
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})

    def test_output_on_another_terminal_leaves_this_one_as_typed(self):
        # As in `teilermenge > /dev/pts/3`, another terminal's window: the cursor after the
        # farewell is there, and this terminal, the program's own, shows what was typed alone.
        other, other_end = pty.openpty()
        try:
            term = Terminal(stdout_path=os.ttyname(other_end))
            term.type(b"6\r0\r")
            term.wait_for_key_mode()
            term.type(b"x")
            report = term.finish()
            os.set_blocking(other, False)
            shown = b""
            while True:
                try:
                    shown += os.read(other, 4096)
                except BlockingIOError:
                    break
        finally:
            os.close(other)
            os.close(other_end)
        self.assertEqual(term.screen, b"6\r\n0\r\n")
        self.assertTrue(shown.endswith(HEADING + b" 1 2 3 6\r\n" + PROMPT + END), shown)
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})

    def test_every_kind_of_key_ends_the_wait_whole(self):
        keys = {
            "letter": b"a", "digit": b"7", "Space": b" ", "Enter": b"\r", "Tab": b"\t",
            "Backspace": b"\x7f", "Ctrl-C": b"\x03", "Ctrl-Z": b"\x1a", "Ctrl-\\": b"\x1c",
            "Ctrl-S": b"\x13", "Ctrl-V": b"\x16", "Ctrl-D": b"\x04",
            "a-umlaut": "\u00e4".encode(), "euro sign": "\u20ac".encode(),
            "first three-byte character": "\u0800".encode(),
            "first four-byte character": "\U00010000".encode(),
            "Up": b"\x1b[A", "Left": b"\x1b[D", "Up, application mode": b"\x1bOA",
            "Home": b"\x1b[H", "End": b"\x1b[F", "Page Up": b"\x1b[5~",
            "Page Down": b"\x1b[6~", "Insert": b"\x1b[2~", "Delete": b"\x1b[3~",
            "F1": b"\x1bOP", "F5": b"\x1b[15~", "F12": b"\x1b[24~",
            "Shift-F5": b"\x1b[15;2~", "Ctrl-Up": b"\x1b[1;5A", "Alt-Delete": b"\x1b[3;3~",
            "F1 on the Linux console": b"\x1b[[A", "Alt-x": b"\x1bx",
        }
        for name, key in keys.items():
            with self.subTest(name):
                # A slow line may split a key; the wait must still take all of it. The rest
                # follows once the program has read the first byte alone, at once, well
                # within its timer for the rest. On a loaded machine the test itself may be
                # kept from typing the rest in time: such a run shows nothing and is made
                # again, while a wait that leaves the rest behind does so every time.
                for _ in range(5):
                    term = Terminal(stdin_bytes=b"0\n")
                    term.wait_for_key_mode()
                    term.type(key[:1])
                    typed_late = False
                    if key[1:]:
                        wait_until(term.in_rest_of_key_mode, 10,
                                   lambda seconds: time.sleep(min(seconds, 0.001)),
                                   lambda term=term: term.fail_with_screen("no wait for the rest"))
                        seen = time.monotonic()
                        term.type(key[1:])
                        typed = time.monotonic()
                        typed_late = (typed - seen > REST_OF_KEY_TIMER / 2
                                      or term.program_ended_at() < typed)
                    report = term.finish()
                    if not (typed_late and report["left"]):
                        break
                self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})
                self.assertTrue(term.screen.endswith(PROMPT + END + NEXT_LINE), term.screen)

    def test_escape_alone_ends_the_wait_at_once(self):
        term = Terminal(stdin_bytes=b"0\n")
        term.wait_for_key_mode()
        pressed = time.monotonic()
        term.type(b"\x1b")
        ended_at = term.program_ended_at()
        report = term.finish()
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})
        # By the program's timer for the rest of a key (a tenth of a second), not by a key:
        # the bound leaves room for a loaded machine and none for a wait for the next key.
        self.assertLess(ended_at - pressed, 20 * REST_OF_KEY_TIMER)

    def test_ending_signals_during_the_key_wait_hand_the_terminal_back(self):
        # Every signal whose default action ends a program, each ending it as that does, once
        # the terminal's mode is back, and with the keys typed ahead discarded. At the keyboard
        # Ctrl-C is a key during the wait; a SIGINT comes from outside. SIGKILL and SIGSTOP
        # cannot be caught.
        for ending in ENDING_SIGNALS:
            with self.subTest(signal.strsignal(ending) or ending):
                for _ in range(3 if EMULATOR else 1):
                    term = Terminal(stdin_bytes=b"0\n")
                    term.wait_for_key_mode()
                    os.kill(term.program_pid(), ending)
                    report = term.finish()
                    if not emulator_crashed(report, ending):
                        break
                self.assertEqual(report, {"status": -ending, "mode_restored": True, "left": ""})

    def test_signal_ignored_at_start_stays_ignored(self):
        term = Terminal(stdin_bytes=b"0\n", ignore=["SIGHUP"])  # as under nohup
        term.wait_for_key_mode()
        os.kill(term.program_pid(), signal.SIGHUP)
        term.read_for(0.3)
        self.assertTrue(term.is_running(), term.screen)
        term.type(b"k")
        self.assertEqual(term.finish(), {"status": 0, "mode_restored": True, "left": ""})

    @unittest.skipIf(EMULATOR or SANITIZED or not CXX,
                     "a library preloaded into the program needs a native, plain build")
    def test_a_terminal_that_refuses_the_key_mode_ends_the_wait_at_once(self):
        # Without the key mode a read would wait for a whole line.
        with tempfile.TemporaryDirectory() as workdir:
            refusing = os.path.join(workdir, "refusing.so")
            source = os.path.join(workdir, "refusing.cpp")
            with open(source, "w", encoding="ascii") as file:
                file.write("#include <cerrno>\n#include <termios.h>\n"
                           "extern \"C\" int tcsetattr(int, int, const termios*) {\n"
                           "    errno = EIO;\n    return -1;\n}\n")
            subprocess.run([CXX, "-shared", "-fPIC", "-o", refusing, source], check=True)
            term = Terminal(stdin_bytes=b"0\n", preload=refusing)
            report = term.finish(timeout=10)
        # No wait, so no key; the shell's prompt still gets a line of its own.
        self.assertEqual(term.screen, SCREEN_START + END + b"\r\n")
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})

    def test_pasted_lines_do_not_outlive_the_program(self):
        term = Terminal()
        term.wait_for_screen(PROMPT)
        term.type(b"abc\r" + b"".join(b"echo line %d\r" % i for i in range(12)))
        term.wait_for_screen(BAD_INPUT)
        report = term.finish()
        self.assertEqual(report, {"status": 0, "mode_restored": True, "left": ""})

    def test_divisors_show_while_the_search_goes_on(self):
        # A prime's list is " 1", a whole search, then the prime itself. Held back in a
        # buffer, " 1" would only ever show together with the rest of the line. So it must
        # be whether the numbers are typed or come from a file.
        # The largest prime of the range natively; emulated, where every search is many times
        # slower, the largest below 2**28, whose search still takes long enough to watch. One at
        # a time on an emulated processor without vectors, where one is enough.
        prime = b"268435399" if EMULATOR else b"4294967291"
        searches = 1 if EMULATED_SCALAR else 3 if EMULATOR else 10
        numbers = b" ".join([prime] * searches) + b" 0"
        partial_line = HEADING + b" 1"
        for typed in (True, False):
            with self.subTest("typed" if typed else "from a file"):
                term = Terminal(stdin_bytes=None if typed else numbers + b"\n")
                if typed:
                    term.wait_for_screen(PROMPT)
                    term.type(numbers + b"\r")
                seen_partial = False

                def read_and_look(seconds, term=term):
                    nonlocal seen_partial
                    term.read_some(seconds)
                    seen_partial |= term.screen.endswith(partial_line)

                wait_until(lambda term=term: END in term.screen, 60, read_and_look,
                           lambda term=term: term.fail_with_screen("no farewell"))
                term.wait_for_key_mode()
                term.type(b"q")
                self.assertEqual(term.finish()["status"], 0)
                self.assertEqual(term.screen.count(partial_line + b" " + prime), searches,
                                 term.screen)
                self.assertTrue(seen_partial, "no divisor showed before its line was complete")

    def test_ctrl_c_at_the_prompt_interrupts(self):
        term = Terminal()
        term.wait_for_screen(PROMPT)
        term.type(b"\x03")
        report = term.finish()
        self.assertEqual(report["status"], -signal.SIGINT)
        self.assertEqual(term.screen, SCREEN_START + b"^C")

    def test_ctrl_c_during_a_listing_interrupts(self):
        term = Terminal()
        term.wait_for_screen(PROMPT)
        # Enough long searches that the listing is surely still running.
        term.type(b" ".join([b"4294967295"] * 200) + b"\r")
        term.wait_for_screen(HEADING + b" 1 3 5")
        term.type(b"\x03")
        report = term.finish()
        self.assertEqual(report["status"], -signal.SIGINT)
        self.assertNotIn(END, term.screen)
        self.assertNotIn(BAD_INPUT, term.screen)


SHELL_PROMPT = b"shell> "
# The program's command line as a shell word list, in the shells' environment.
PROGRAM_VARIABLE = "TEILERMENGE_COMMAND"


class Shell(Screen):
    """An interactive shell with job control on the terminal, typed into as a user would:
    bash with its line editor, which has a mode of its own in force at the prompt, and dash,
    which keeps whatever mode a job leaves behind, so that the program's own is seen."""

    def __init__(self, name):
        self.name = name
        self.workdir = tempfile.TemporaryDirectory()
        env = {**os.environ, "PS1": SHELL_PROMPT.decode(), "TERM": "dumb",
               PROGRAM_VARIABLE: shlex.join(COMMAND), "INPUTRC": "/dev/null"}
        flags = ["--norc", "--noprofile"] if name == "bash" else []
        super().__init__([shutil.which(name), *flags, "-i"], env)
        self.wait_for_screen(SHELL_PROMPT)
        self.run("cd " + shlex.quote(self.workdir.name))
        with open(os.path.join(self.workdir.name, "zero"), "wb") as zero:
            zero.write(b"0\n")
        self.foreground_mode = self.stty()

    def wait_for_prompt_after(self, position):
        self.wait_for(lambda: SHELL_PROMPT in self.screen[position:], "the shell did not prompt")

    def start(self, line):
        """Types a command line and waits until the shell has taken it; returns where on the
        screen its output begins."""
        typed_at = len(self.screen)
        self.type(line.encode() + b"\r")
        echo = line.encode() + b"\r\n"
        self.wait_for(lambda: echo in self.screen[typed_at:], f"{echo!r} did not show")
        return self.screen.index(echo, typed_at) + len(echo)

    def run(self, line):
        """Runs a command to its end; returns what it wrote, and any news of jobs."""
        output = self.start(line)
        self.wait_for_prompt_after(output)
        return self.screen[output:self.screen.index(SHELL_PROMPT, output)].decode().strip()

    def stty(self):
        """The terminal's mode as the shell gives it to a foreground job, in stty's words."""
        shown = self.run("stty -g")
        modes = re.findall(r"^([0-9a-f:]{20,})\r?$", shown, re.MULTILINE)
        if len(modes) != 1:
            raise AssertionError(self.fail_with_screen(f"stty -g showed {shown!r}"))
        return modes[0]

    def put_foreground_mode_back(self):
        """Sets the mode that `stty -g` showed for foreground jobs, through the master, which
        sets the terminal's own."""
        fields = [int(field, 16) for field in self.foreground_mode.split(":")]
        mode = termios.tcgetattr(self.master)
        mode[0:4] = fields[0:4]
        mode[6] = [bytes([value]) for value in fields[4:4 + len(mode[6])]]
        termios.tcsetattr(self.master, termios.TCSANOW, mode)

    def job_pid(self):
        """The shell's one child, the job it started."""
        children = f"/proc/{self.pid}/task/{self.pid}/children"

        def listed():
            with open(children, encoding="ascii") as pids:
                return pids.read().split()

        self.wait_for(listed, "the shell started no job")
        return int(listed()[0])

    def wait_for_job(self, pid, stopped):
        """Waits until the job is stopped, or runs again: its state, not a guess from the
        screen, since a shell announces a stop only at its next prompt."""

        self.wait_for(lambda: (process_state(pid) in ("T", "t")) == stopped,
                      f"the job did not {'stop' if stopped else 'continue'}")

    def other_pids(self):
        """Every process left in the shell's session: its jobs, and whatever they started,
        orphaned ones among them."""
        pids = []
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{entry}/stat", encoding="ascii") as stat:
                    session = int(stat.read().rsplit(")", 1)[1].split()[3])
            except (OSError, IndexError, ValueError):
                continue
            if session == self.pid and int(entry) != self.pid:
                pids.append(int(entry))
        return pids

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.kill()
        os.close(self.master)
        os.waitpid(self.pid, 0)
        self.workdir.cleanup()


PROGRAM_ON_ZERO = f"${PROGRAM_VARIABLE} < zero"
SHELLS = ("bash", "dash")


@unittest.skipUnless(all(map(shutil.which, SHELLS)), "the job-control tests need bash and dash")
class JobControlInShells(unittest.TestCase):
    """Stopped, continued, sent to the background and back, or started there: the program
    hands each shell the mode it gave, and the wait still takes one key after `fg`."""

    def assert_fg_wait_takes_one_key(self, shell, job):
        """After `fg` the key mode is back, and one key without Enter ends the wait, unseen,
        with status 0 and the shell's mode handed back."""
        self.bring_to_the_foreground(shell, job)
        shown = len(shell.screen)
        shell.type(b"%")
        shell.wait_for_prompt_after(shown)
        self.assertNotIn(b"%", shell.screen[shown:], "the key must not show")
        self.assertEqual(shell.run('echo "status $?"'), "status 0")
        self.assertEqual(shell.stty(), shell.foreground_mode)

    def bring_to_the_foreground(self, shell, job):
        """`fg`, until the job waits for its key in the key mode (blocked in its read, which
        an emulator enters only with no signal left to act on). Natively the first `fg` must
        do it. Under qemu-user the job may stop once more by itself, by a stop signal that the
        emulator kept for it while the job was stopped, where a kernel discards it at SIGCONT:
        then the shell gets the terminal in whatever mode the stop left (dash keeps it), and
        `fg` again."""
        for _ in range(3 if EMULATOR else 1):
            output = shell.start("fg")
            shell.wait_for(lambda: SHELL_PROMPT in shell.screen[output:] or (
                process_state(job) == "S" and shell.in_key_mode()),
                "the job neither waited for its key nor stopped again")
            if SHELL_PROMPT not in shell.screen[output:]:
                return
            shell.wait_for_job(job, stopped=True)
            shell.put_foreground_mode_back()
        shell.wait_for_job(job, stopped=False)
        shell.wait_for_key_mode()

    def stop_during_the_wait(self, shell):
        shell.start(PROGRAM_ON_ZERO)
        shell.wait_for_screen(END)
        job = shell.job_pid()
        self.stop_in_the_wait(shell, job)
        return job

    def stop_in_the_wait(self, shell, job):
        shell.wait_for_key_mode()
        shown = len(shell.screen)
        os.kill(job, signal.SIGTSTP)
        shell.wait_for_job(job, stopped=True)
        self.assert_stopped_by(shell, rb"Stopped {2,}\S", shown)  # by SIGTSTP, raised again
        # dash keeps the mode a job leaves, so this sees that the program handed back its own.
        self.assertEqual(shell.stty(), shell.foreground_mode)

    def assert_stopped_by(self, shell, notice_pattern, shown=0):
        """dash names the signal that stopped a job; an emulator may stop itself by another.
        The notice is looked for in what the screen got after the position shown."""
        shell.wait_for(lambda: b"Stopped" in shell.screen[shown:], "no notice of the stop")
        shell.wait_for_prompt_after(shell.screen.rindex(b"Stopped"))
        if shell.name == "dash" and not EMULATOR:
            self.assertRegex(shell.screen[shell.screen.rindex(b"[1] + "):], notice_pattern)

    def test_stopped_during_the_wait_then_continued(self):
        for name in SHELLS:
            with self.subTest(name), Shell(name) as shell:
                job = self.stop_during_the_wait(shell)
                self.assert_fg_wait_takes_one_key(shell, job)

    def test_stopped_twice_during_the_wait(self):
        # Every stop hands the terminal back, not only the first.
        for name in SHELLS:
            with self.subTest(name), Shell(name) as shell:
                job = self.stop_during_the_wait(shell)
                self.bring_to_the_foreground(shell, job)
                self.stop_in_the_wait(shell, job)
                self.assert_fg_wait_takes_one_key(shell, job)

    def test_stopped_then_continued_in_the_background_then_brought_back(self):
        # Continued in the background, the program must not take the terminal from the shell:
        # it stops again as it asks for the key mode, until `fg`.
        for name in SHELLS:
            with self.subTest(name), Shell(name) as shell:
                job = self.stop_during_the_wait(shell)
                shell.run("bg")
                shell.wait_for_job(job, stopped=True)
                self.assertEqual(shell.stty(), shell.foreground_mode)
                self.assert_fg_wait_takes_one_key(shell, job)

    def test_started_in_the_background_waits_for_the_foreground(self):
        # In the same job, stty sees the mode the program handed back before the shell can put
        # its own in force again: it must be the one the shell gives to foreground jobs, not
        # that of its line editor, which is in force while the job is in the background.
        for name in SHELLS:
            with self.subTest(name), Shell(name) as shell:
                shell.start("{ " + PROGRAM_ON_ZERO + "; stty -g > left; } &")
                job = shell.job_pid()
                shell.wait_for_screen(END)
                shell.wait_for_job(job, stopped=True)
                # Stopped as it asks whether it may use the terminal, before touching its mode;
                # a shell tells of a background job's stop at its next prompt.
                shell.run("")
                self.assert_stopped_by(shell, rb"Stopped \(tty output\)")
                self.assert_fg_wait_takes_one_key(shell, job)
                with open(os.path.join(shell.workdir.name, "left"), encoding="ascii") as left:
                    self.assertEqual(left.read().strip(), shell.foreground_mode)

    def test_orphaned_in_the_background_ends_by_itself(self):
        # Its parent gone, nobody can bring it to the foreground: it must not wait for that.
        # It starts once the subshell that started it has ended, since until then its process
        # group is the shell's foreground job.
        started_once_orphaned = ("( parent=$BASHPID; "
                                 "( while [ -e /proc/$parent ]; do sleep 0.05; done; "
                                 f"exec {PROGRAM_ON_ZERO} ) & echo $! > pid )")
        with Shell("bash") as shell:
            shell.run(started_once_orphaned)
            shell.wait_for_screen(END)
            with open(os.path.join(shell.workdir.name, "pid"), encoding="ascii") as pid_file:
                pid = int(pid_file.read())
            # Ended: gone, or a zombie until whoever adopted it reaps it, which may take a while.
            shell.wait_for(lambda: process_state(pid) in (None, "Z"),
                           "the orphaned program did not end")
            self.assertEqual(shell.stty(), shell.foreground_mode)


if __name__ == "__main__":
    unittest.main()
