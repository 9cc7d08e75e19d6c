"""Runs inside a pseudo-terminal in place of a shell: starts the program on that terminal,
then reports how it ended, whether it handed the terminal back in the mode it found it, and
what it left unread in the terminal. Every file it writes appears whole, or not at all.

Usage: terminal_child.py REPORT_PATH [--stdin PATH] [--stdout-pipe | --stdout PATH]
                         [--ignore SIGNAL]...
                         [--preload LIBRARY]
"""

import argparse
import json
import os
import resource
import select
import signal
import subprocess
import termios
import time

from program import COMMAND

SHELL_IGNORES = (signal.SIGINT, signal.SIGQUIT)


def write_whole(path, text):
    with open(path + ".part", "w", encoding="ascii") as part:
        part.write(text)
    os.replace(path + ".part", path)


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


def start(args):
    ignored = [signal.Signals[name] for name in args.ignore]
    stdin = open(args.stdin, "rb") if args.stdin else None
    # As in `teilermenge > file`.
    stdout = open(args.stdout, "wb") if args.stdout else None

    def in_the_child():
        # The tests end the program by signals whose default writes a core file: none is
        # wanted, least of all qemu's, hundreds of megabytes into the tests' folder.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        for number in SHELL_IGNORES:
            signal.signal(number, signal.SIG_DFL)
        for number in ignored:
            signal.signal(number, signal.SIG_IGN)

    env = dict(os.environ, LD_PRELOAD=args.preload) if args.preload else None
    program = subprocess.Popen(COMMAND, stdin=stdin, preexec_fn=in_the_child, env=env,
                               stdout=subprocess.PIPE if args.stdout_pipe else stdout)
    # As in `teilermenge | cat`: the output reaches the terminal through a pipe.
    reader = None
    if args.stdout_pipe:
        reader = subprocess.Popen(["cat"], stdin=program.stdout)
        program.stdout.close()
    return program, reader


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("report_path")
    parser.add_argument("--stdin")
    parser.add_argument("--stdout-pipe", action="store_true")
    parser.add_argument("--stdout")
    parser.add_argument("--ignore", action="append", default=[])
    parser.add_argument("--preload")
    args = parser.parse_args()
    # Like a shell, stay alive when the keyboard interrupts the program in the foreground.
    for number in SHELL_IGNORES:
        signal.signal(number, signal.SIG_IGN)
    terminal = os.open("/dev/tty", os.O_RDWR)
    before = termios.tcgetattr(terminal)
    program, reader = start(args)
    write_whole(args.report_path + ".pid", str(program.pid))
    status = program.wait()
    write_whole(args.report_path + ".ended", repr(time.monotonic()))
    if reader:
        reader.wait()
    report = {
        "status": status,
        "mode_restored": before == termios.tcgetattr(terminal),
        "left": left_in_terminal(terminal).hex(),
    }
    write_whole(args.report_path, json.dumps(report))


if __name__ == "__main__":
    main()
