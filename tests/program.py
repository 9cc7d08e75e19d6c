"""Shared helpers for running the built program in the end-to-end tests."""

import os
import shlex
import subprocess
import time

# The program's path; a relative one is taken from where the tests start, since some of them
# change into folders of their own.
PROGRAM = os.path.abspath(os.environ["TEILERMENGE"]) if os.environ.get("TEILERMENGE") else ""
# Set when PROGRAM is the Windows build, run under Wine; its line ends are CR LF.
WINE = os.environ.get("WINE", "")
# Set when PROGRAM is built for another processor, to the command that emulates it.
EMULATOR = shlex.split(os.environ.get("EMULATOR", ""))
COMMAND = [WINE, PROGRAM] if WINE else [*EMULATOR, PROGRAM]
# Set where the emulated processor's search takes one candidate at a time, many times slower
# than in vector lanes: the tests then wait for fewer long searches.
EMULATED_SCALAR = bool(EMULATOR) and os.environ.get("EMULATED_SCALAR") == "1"
LINE_END = b"\r\n" if WINE else b"\n"
# GNU time, where the release checks measure peak memory with it.
GNU_TIME = os.environ.get("GNU_TIME", "")
SANITIZED = os.environ.get("SANITIZED", "OFF") == "ON"
# The compiler that built the program, for small helper libraries of the tests.
CXX = os.environ.get("CXX", "")

INTRO = b"Programm gibt die Teilermenge einer natuerlichen Zahl aus." + LINE_END
RANGE = b"Groesste Zahl ist 4.2 Milliarden, Abbruch mit 0 oder Strg-C."
PROMPT = b"Zahl: "
HEADING = b"Teilermenge:"
BAD_INPUT = b"Falsche Eingabe! Druecken Sie eine beliebige Taste."
END = b"Programm beendet! Druecken Sie eine beliebige Taste."
START = INTRO + RANGE


def require_program():
    """Fails every test that runs the program with a clear message where nobody said which
    program to run (unittest calls it as setUpModule)."""
    if not os.path.isfile(PROGRAM):
        raise RuntimeError(
            "TEILERMENGE must name the built program, for example (in tests/): "
            "TEILERMENGE=../build/gcc/teilermenge python3 -m unittest -v test_pipes; "
            f"it is {PROGRAM!r}")


def dialog(*turns, farewell):
    """The exact output for turns of divisor lists (bytes such as b" 1 2 3 6"), then a
    farewell after one more prompt."""
    out = START
    for divisors in turns:
        out += LINE_END + PROMPT + HEADING + divisors
    return out + LINE_END + PROMPT + farewell


def run_without_terminal(stdin_bytes, args=(), command=None, **kwargs):
    """Runs the program (or another build of it) in a new session, so that it has no
    controlling terminal and the key wait returns at once."""
    return subprocess.run(
        [*(command or COMMAND), *args],
        input=stdin_bytes,
        capture_output=True,
        start_new_session=True,
        timeout=kwargs.pop("timeout", 60),
        **kwargs,
    )


def wait_until(done, timeout, progress, failure=None):
    """The one wait of every test: calls progress(seconds) (reading a screen or a pipe, or
    sleeping; never longer than it is given) until done() holds, and returns True. When the
    time runs out it raises AssertionError with failure(), or returns False if there is no
    failure, which makes it a pause that keeps doing progress."""
    deadline = time.monotonic() + timeout
    while not done():
        left = deadline - time.monotonic()
        if left <= 0:
            if failure is None:
                return False
            raise AssertionError(failure())
        progress(min(left, 0.05))
    return True
