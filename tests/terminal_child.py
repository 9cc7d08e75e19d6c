"""Runs inside a pseudo-terminal in place of a shell: starts the program on that terminal,
then reports how it ended, whether it handed the terminal back in the mode it found it, and
what it left unread in the terminal.

Usage: terminal_child.py REPORT_PATH [STDIN_PATH]
"""

import json
import os
import select
import signal
import subprocess
import sys
import termios
import time

from program import COMMAND


def default_signals():
    for number in (signal.SIGINT, signal.SIGQUIT):
        signal.signal(number, signal.SIG_DFL)


def left_in_terminal(terminal):
    mode = termios.tcgetattr(terminal)
    mode[3] &= ~(termios.ICANON | termios.ECHO)
    mode[6][termios.VMIN] = 0
    mode[6][termios.VTIME] = 0
    termios.tcsetattr(terminal, termios.TCSANOW, mode)
    left = b""
    while select.select([terminal], [], [], 0.3)[0]:
        chunk = os.read(terminal, 256)
        if not chunk:
            break
        left += chunk
    return left


def main():
    report_path = sys.argv[1]
    stdin_path = sys.argv[2] if len(sys.argv) > 2 else None
    # Like a shell, stay alive when the keyboard interrupts the program in the foreground.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGQUIT, signal.SIG_IGN)
    terminal = os.open("/dev/tty", os.O_RDWR)
    before = termios.tcgetattr(terminal)
    stdin = open(stdin_path, "rb") if stdin_path else None
    with subprocess.Popen(COMMAND, stdin=stdin, preexec_fn=default_signals) as program:
        with open(report_path + ".pid", "w", encoding="ascii") as pid_file:
            pid_file.write(str(program.pid))
        program.wait()
    ended_at = time.monotonic()
    after = termios.tcgetattr(terminal)
    report = {
        "status": program.returncode,
        "mode_restored": before == after,
        "left": left_in_terminal(terminal).hex(),
    }
    with open(report_path + ".ended", "w", encoding="ascii") as ended:
        ended.write(repr(ended_at))
    with open(report_path, "w", encoding="ascii") as out:
        json.dump(report, out)


if __name__ == "__main__":
    main()
