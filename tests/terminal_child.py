"""Runs inside a pseudo-terminal in place of a shell: starts the program on that terminal,
then reports how it ended, whether it handed the terminal back in the mode it found it, and
what it left unread in the terminal.

With --job-control it does what a job-control shell does: the program gets a process group
of its own, in the foreground (or, with --background, not), and whenever it stops the shell
takes the terminal back, notes the mode it finds, and continues the job in the foreground,
as `fg` does.

Usage: terminal_child.py REPORT_PATH [--stdin PATH] [--job-control] [--background]
                         [--ignore SIGNAL]...
"""

import argparse
import json
import os
import select
import signal
import subprocess
import termios
import time

from program import COMMAND

SHELL_IGNORES = (signal.SIGINT, signal.SIGQUIT)
JOB_CONTROL_SHELL_IGNORES = (signal.SIGTSTP, signal.SIGTTOU, signal.SIGTTIN)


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


def start(args, terminal):
    ignored = [signal.Signals[name] for name in args.ignore]
    stdin = open(args.stdin, "rb") if args.stdin else None

    def in_the_child():
        if args.job_control:
            os.setpgid(0, 0)
            if not args.background:
                os.tcsetpgrp(terminal, os.getpgrp())
        for number in SHELL_IGNORES + JOB_CONTROL_SHELL_IGNORES:
            signal.signal(number, signal.SIG_DFL)
        for number in ignored:
            signal.signal(number, signal.SIG_IGN)

    return subprocess.Popen(COMMAND, stdin=stdin, preexec_fn=in_the_child)


def wait(args, program, terminal, before):
    """Waits for the program to end; continues it in the foreground whenever it stops.
    Returns its exit status and what was seen at each stop."""
    stops = []
    while True:
        _, status = os.waitpid(program.pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            return os.waitstatus_to_exitcode(status), stops
        os.tcsetpgrp(terminal, os.getpgrp())
        stops.append({"signal": os.WSTOPSIG(status),
                      "mode_as_before": termios.tcgetattr(terminal) == before})
        with open(args.report_path + ".stopped", "w", encoding="ascii") as stopped:
            json.dump(stops, stopped)
        time.sleep(0.2)
        os.tcsetpgrp(terminal, program.pid)
        os.killpg(program.pid, signal.SIGCONT)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("report_path")
    parser.add_argument("--stdin")
    parser.add_argument("--job-control", action="store_true")
    parser.add_argument("--background", action="store_true")
    parser.add_argument("--ignore", action="append", default=[])
    args = parser.parse_args()
    # Like a shell, stay alive when the keyboard interrupts the program in the foreground.
    for number in SHELL_IGNORES + (JOB_CONTROL_SHELL_IGNORES if args.job_control else ()):
        signal.signal(number, signal.SIG_IGN)
    terminal = os.open("/dev/tty", os.O_RDWR)
    before = termios.tcgetattr(terminal)
    program = start(args, terminal)
    with open(args.report_path + ".pid", "w", encoding="ascii") as pid_file:
        pid_file.write(str(program.pid))
    status, stops = wait(args, program, terminal, before)
    ended_at = time.monotonic()
    if args.job_control:
        os.tcsetpgrp(terminal, os.getpgrp())
    after = termios.tcgetattr(terminal)
    report = {
        "status": status,
        "mode_restored": before == after,
        "left": left_in_terminal(terminal).hex(),
    }
    if stops:
        report["stops"] = stops
    with open(args.report_path + ".ended", "w", encoding="ascii") as ended:
        ended.write(repr(ended_at))
    with open(args.report_path, "w", encoding="ascii") as out:
        json.dump(report, out)


if __name__ == "__main__":
    main()
