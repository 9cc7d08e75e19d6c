"""teilermenge.exe on a real Wine console: Wine gives the program a console when it runs on
a terminal, here a tmux pane, which is typed into with send-keys and read back with
capture-pane (Wine draws its console with cursor movements, so raw terminal bytes would be
hard to match)."""

import os
import shlex
import subprocess
import sys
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


def start_program():
    """Starts the program in a new tmux server; returns the server's socket name."""
    global socket
    socket = f"teilermenge-wine-{os.getpid()}-{next(runs)}"
    # The status is printed once the program has ended, and the pane stays for reading.
    command = f"{shlex.join(COMMAND)}; echo STATUS=$?; sleep 600"
    tmux("new-session", "-d", "-s", SESSION, "-x", "120", "-y", "40", command)
    return socket


def stop(server):
    subprocess.run(["tmux", "-L", server, "kill-server"], check=False, capture_output=True)


class KeyWaitOnWineConsole(unittest.TestCase):
    def reach_key_wait(self, *lines):
        # Every server ends with the test, whether a subtest failed or not.
        self.addCleanup(stop, start_program())
        wait_for_screen("Zahl:")
        for line in lines:
            tmux("send-keys", "-t", SESSION, line, "Enter")
        wait_for_screen("Druecken Sie eine beliebige Taste.")
        # A second for the program to end on its own, which it must not.
        ended = wait_until(lambda: "STATUS=" in screen(), 1, time.sleep)
        self.assertFalse(ended, "the program must wait for a key")

    def test_typed_dialog_then_a_letter(self):
        self.reach_key_wait("6", "0")
        tmux("send-keys", "-t", SESSION, "x")
        wait_for_screen("STATUS=0")
        shown = [line.rstrip() for line in screen().splitlines() if line.strip()]
        self.assertEqual(shown[:5], [
            "Programm gibt die Teilermenge einer natuerlichen Zahl aus.",
            "Groesste Zahl ist 4.2 Milliarden, Abbruch mit 0 oder Strg-C.",
            "Zahl: 6",
            "Teilermenge: 1 2 3 6",
            "Zahl: 0",
        ])
        self.assertTrue(shown[5].startswith("Programm beendet! Druecken Sie eine beliebige Taste."))

    def test_each_kind_of_key_ends_the_wait(self):
        for key in ("a", "Enter", "Up", "F1", "S-F5", "DC"):
            with self.subTest(key):
                self.reach_key_wait("0")
                tmux("send-keys", "-t", SESSION, key)
                wait_for_screen("STATUS=0")
                stop(socket)


if __name__ == "__main__":
    unittest.main()
