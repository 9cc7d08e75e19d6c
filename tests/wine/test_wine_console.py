"""teilermenge.exe on a real Wine console: Wine gives the program a console when it runs on
a terminal, here a tmux pane, which is typed into with send-keys and read back with
capture-pane (Wine draws its console with cursor movements, so raw terminal bytes would be
hard to match)."""

import os
import shlex
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from program import COMMAND, require_program, wait_until  # noqa: E402

setUpModule = require_program

SESSION = "dialog"
# A tmux server of its own for every run, so that one shutting down never meets the next.
runs = iter(range(1000))
socket = ""


def tmux(*args):
    return subprocess.run(["tmux", "-L", socket, *args], check=True, capture_output=True,
                          text=True).stdout


def screen():
    return tmux("capture-pane", "-p", "-t", SESSION)


def wait_for_screen(text, timeout=30):
    """Waits until the pane shows the text; fails with what it showed."""
    return wait_until(lambda: text in screen(), timeout, time.sleep,
                      lambda: f"{text!r} did not show; the pane showed:\n{screen()}")


def type_keys(*keys):
    """Types into the pane once Wine's console has taken its terminal. Wine's console shows
    the program's first output a little before it switches the terminal out of line mode;
    keys typed in between would be edited by the terminal itself (Enter reaching the console
    as a line feed, which ends no line). A Windows console has its input from the start."""
    tty = tmux("display-message", "-p", "-t", SESSION, "#{pane_tty}").strip()
    descriptor = os.open(tty, os.O_RDONLY | os.O_NOCTTY)
    try:
        wait_until(lambda: not termios.tcgetattr(descriptor)[3] & termios.ICANON, 30,
                   time.sleep, lambda: "Wine's console never took the terminal")
    finally:
        os.close(descriptor)
    tmux("send-keys", "-t", SESSION, *keys)


def start_program(command=None):
    """Starts the program, or the command given, in a new tmux server; returns the server's
    socket name."""
    global socket
    socket = f"teilermenge-wine-{os.getpid()}-{next(runs)}"
    # The status is printed once the program has ended, and the pane stays for reading.
    command = f"{command or shlex.join(COMMAND)}; echo STATUS=$?; sleep 600"
    tmux("new-session", "-d", "-s", SESSION, "-x", "120", "-y", "40", command)
    return socket


def in_cmd(line):
    """The command that runs a line of cmd.exe's on the console, where the program shares the
    console with cmd.exe and whatever cmd.exe starts after it, as on Windows. cmd.exe puts in
    each %VARIABLE% as it reads the line, before any of it runs (Wine 10 as Windows, Wine 8
    later); !VARIABLE! is put in as its command runs (/v:on), in both."""
    wine, program = COMMAND
    windows_path = "Z:" + program.replace("/", "\\")
    return shlex.join([wine, "cmd", "/v:on", "/c", line.replace("PROGRAM", windows_path)])


def stop(server):
    subprocess.run(["tmux", "-L", server, "kill-server"], check=False, capture_output=True)


class KeyWaitOnWineConsole(unittest.TestCase):
    def reach_key_wait(self, *lines, command=None, ended_by="STATUS="):
        # Every server ends with the test, whether a subtest failed or not.
        self.addCleanup(stop, start_program(command))
        wait_for_screen("Zahl:")
        for line in lines:
            type_keys(line, "Enter")
        wait_for_screen("Druecken Sie eine beliebige Taste.")
        # A second for the program to end on its own, which it must not.
        ended = wait_until(lambda: ended_by in screen(), 1, time.sleep)
        self.assertFalse(ended, "the program must wait for a key")

    def test_typed_dialog_then_a_letter(self):
        self.reach_key_wait("6", "0")
        type_keys("x")
        wait_for_screen("STATUS=0")
        shown = [line.rstrip() for line in screen().splitlines() if line.strip()]
        self.assertEqual(shown[:5], [
            "Programm gibt die Teilermenge einer natuerlichen Zahl aus.",
            "Groesste Zahl ist 4.2 Milliarden, Abbruch mit 0 oder Strg-C.",
            "Zahl: 6",
            "Teilermenge: 1 2 3 6",
            "Zahl: 0",
        ])
        # The shell's output on a line of its own after the key.
        self.assertEqual(shown[5:], ["Programm beendet! Druecken Sie eine beliebige Taste.",
                                     "STATUS=0"])

    def test_pasted_lines_do_not_reach_the_next_program(self):
        """A key, then the lines of a paste, all at once: the paste goes with the key, and
        the next program on the console reads only what is typed after the end."""
        self.reach_key_wait(
            "0", command=in_cmd("PROGRAM & set /p NEXT=weiter: & echo NEXT=[!NEXT!]"),
            ended_by="weiter:")
        type_keys("x", "echo eins", "Enter", "echo zwei", "Enter")
        wait_for_screen("weiter:")
        type_keys("danach", "Enter")
        wait_for_screen("STATUS=0")
        self.assertIn("NEXT=[danach]", screen())
        self.assertNotIn("eins", screen())

    def test_key_comes_from_the_console_with_input_from_a_file(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "input"), "wb") as file:
                file.write(b"6\r\n0\r\n")
            windows_folder = "Z:" + folder.replace("/", "\\")
            self.reach_key_wait(command=in_cmd(f"PROGRAM < {windows_folder}\\input"))
            type_keys("x")
            wait_for_screen("STATUS=0")
        shown = [line.rstrip() for line in screen().splitlines() if line.strip()]
        self.assertEqual(shown[2:], ["Zahl: Teilermenge: 1 2 3 6",
                                     "Zahl: Programm beendet! Druecken Sie eine beliebige Taste.",
                                     "STATUS=0"])

    def test_each_kind_of_key_ends_the_wait(self):
        # Ctrl-C typed ends the wait as a key (Wine's console on a terminal never makes it an
        # interrupt, whatever the mode: the test below puts it into the console's input). An
        # umlaut ends it also where the console's code page is UTF-8.
        for key, command in (("a", None), ("Enter", None), ("Up", None), ("F1", None),
                             ("S-F5", None), ("DC", None), ("C-c", None), ("ä", None),
                             ("ä", in_cmd("chcp 65001 >NUL & PROGRAM"))):
            with self.subTest(key=key, command=command):
                self.reach_key_wait("0", command=command)
                type_keys(key)
                wait_for_screen("STATUS=0")
                stop(socket)

    def test_ctrl_c_in_the_console_input_is_a_key(self):
        """A Ctrl-C key press in the console's input, as a Windows console's keyboard gives
        it, ends the wait with status 0: with processed input on, the console would take it
        as an interrupt instead, and the wait would go on."""
        wine, program = COMMAND
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "input"), "wb") as file:
                file.write(b"0\r\n")
            self.addCleanup(stop, start_program(shlex.join([
                wine, os.environ["CTRL_C_HELPER"], "Z:" + program.replace("/", "\\"),
                "Z:" + os.path.join(folder, "input").replace("/", "\\")])))
            wait_for_screen("STATUS=", timeout=60)
        shown = [line.rstrip() for line in screen().splitlines() if line.strip()]
        self.assertEqual(shown[2:], ["Zahl: Programm beendet! Druecken Sie eine beliebige Taste.",
                                     "STATUS=0"])


if __name__ == "__main__":
    unittest.main()
