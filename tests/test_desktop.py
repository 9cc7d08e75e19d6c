"""The program as a desktop menu starts it: the installed desktop entry, icon and software
centre metadata pass the freedesktop tools, and the entry, opened as a menu opens it, shows
the dialog in a terminal window that closes by itself after the final key."""

import os
import shutil
import select
import signal
import subprocess
import tempfile
import time
import unittest
from xml.etree import ElementTree

from program import wait_until

BUILD_DIR = os.environ.get("BUILD_DIR", "")
APP_ID = "org.teilermenge.teilermenge"
DESKTOP_ENTRY = f"share/applications/{APP_ID}.desktop"
METAINFO = f"share/metainfo/{APP_ID}.metainfo.xml"
ICON = f"share/icons/hicolor/scalable/apps/{APP_ID}.svg"


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, check=False, **kwargs)


class InstalledDesktopFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp()
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", cls.prefix], check=True,
                       capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix)

    def installed(self, name):
        return os.path.join(self.prefix, name)

    def test_desktop_entry_and_metadata_validate(self):
        validated = run("desktop-file-validate", self.installed(DESKTOP_ENTRY))
        self.assertEqual((validated.returncode, validated.stdout + validated.stderr), (0, ""))
        validated = run("appstreamcli", "validate", "--no-net", "--pedantic",
                        self.installed(METAINFO))
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        self.assertIn("Validation was successful", validated.stdout)

    def test_entry_names_the_installed_icon_and_program(self):
        with open(self.installed(DESKTOP_ENTRY), encoding="utf-8") as entry:
            lines = entry.read().splitlines()
        for line in ("Type=Application", "Terminal=true", "Exec=teilermenge",
                     f"Icon={APP_ID}", "Categories=Education;Math;",
                     # German menus find and describe it in German, umlauts and all.
                     "Keywords[de]=Teiler;Teilermenge;Zahl;Mathematik;",
                     "Comment[de]=Gibt die Teiler jeder eingegebenen natürlichen Zahl aus"):
            self.assertIn(line, lines)
        self.assertTrue(os.path.isfile(self.installed(ICON)))
        self.assertTrue(os.access(self.installed("bin/teilermenge"), os.X_OK))

    def test_metadata_launches_the_installed_entry(self):
        # A software centre starts the program through the desktop file the metadata names.
        tree = ElementTree.parse(self.installed(METAINFO))
        launchable = tree.find("launchable[@type='desktop-id']").text
        self.assertTrue(os.path.isfile(self.installed(f"share/applications/{launchable}")),
                        launchable)
        self.assertEqual(tree.find("provides/binary").text, "teilermenge")
        german = tree.find("summary[@{http://www.w3.org/XML/1998/namespace}lang='de']").text
        self.assertEqual(german, "Gibt die Teiler jeder eingegebenen natürlichen Zahl aus")

    def test_opened_from_the_menu_in_a_terminal_window(self):
        """On a virtual display, dex opens the entry as a menu does, with xterm as the
        terminal; the keys are real key presses, sent by xdotool."""
        with tempfile.TemporaryDirectory() as scratch, VirtualDisplay() as display:
            log = os.path.join(scratch, "screen.log")
            terminal = os.path.join(scratch, "xterm-with-log")
            with open(terminal, "w", encoding="ascii") as script:
                # What xterm shows is logged, for the test to read.
                script.write(f'#!/bin/sh\nexec xterm -l -lf "{log}" "$@"\n')
            os.chmod(terminal, 0o755)
            env = {**os.environ, "DISPLAY": display,
                   "PATH": self.installed("bin") + os.pathsep + os.environ["PATH"]}
            opened = subprocess.Popen(["dex", "--wait", "--term", terminal,
                                       self.installed(DESKTOP_ENTRY)], env=env)
            try:
                window = self.wait_for_window(env)
                run("xdotool", "windowfocus", "--sync", window, env=env)

                def shows(text):
                    def screen():
                        if not os.path.exists(log):
                            return b""
                        with open(log, "rb") as logged:
                            return logged.read()
                    wait_until(lambda: text in screen(), 20, time.sleep,
                               lambda: f"{text!r} did not show: {screen()!r}")

                # Typed through the X server's test extension, as a keyboard types: to the
                # window with the input focus.
                shows(b"Zahl: ")
                for keys in (["6", "Return"], ["0", "Return"]):
                    run("xdotool", "key", *keys, env=env)
                shows(b"Programm beendet! Druecken Sie eine beliebige Taste.")
                run("xdotool", "key", "x", env=env)
                self.assertEqual(opened.wait(20), 0)
            finally:
                if opened.poll() is None:
                    opened.kill()
            self.assertEqual(run("xdotool", "search", "--class", "xterm", env=env).stdout, "",
                             "the window must close by itself")
            with open(log, "rb") as screen:
                shown = screen.read()
        self.assertIn(b"Zahl: 6\r\nTeilermenge: 1 2 3 6\r\nZahl: 0\r\n", shown)

    def wait_for_window(self, env):
        found = []

        def look():
            found[:] = run("xdotool", "search", "--onlyvisible", "--class", "xterm",
                           env=env).stdout.split()
            return found

        wait_until(look, 60, time.sleep, lambda: "no terminal window opened")
        return found[0]


class VirtualDisplay:
    """An X server of its own, on a display number it chooses, ready for clients: it writes
    the number only once it accepts connections (a socket file shows earlier)."""

    def __enter__(self):
        ready, told = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(told), "-screen", "0",
                                        "1024x768x24", "-nolisten", "tcp"], pass_fds=(told,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(told)
        with os.fdopen(ready, "rb") as number:
            wait_until(lambda: select.select([number], [], [], 0)[0], 60, time.sleep,
                       lambda: "the X server did not start")
            return f":{number.readline().decode().strip()}"

    def __exit__(self, *_):
        self.server.send_signal(signal.SIGTERM)
        self.server.wait(10)


if __name__ == "__main__":
    unittest.main()
