"""The Windows installer under Wine, in a Wine prefix of its own made fresh for the run: the
`msi` target writes it next to the exe, which carries the icon and version information; a
silent install puts the program under Program Files with a Start-menu entry and an entry among
the installed programs; the installed program runs the dialog; a newer version replaces the
older one; a silent uninstall leaves nothing behind."""

import ntpath
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from program import END, dialog  # noqa: E402

BUILD_DIR = os.environ.get("BUILD_DIR", "")
SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
VERSION = os.environ.get("VERSION", "")
WINE = os.environ.get("WINE", "wine")
WIXL = os.environ.get("WIXL", "wixl")
PREFIX = os.environ.get("WINEPREFIX", "")

INSTALLED_DIR = os.path.join(PREFIX, "drive_c/Program Files/teilermenge")
INSTALLED_PROGRAM = r"C:\Program Files\teilermenge\teilermenge.exe"
# Wine puts the Start-menu entries of an installation for all users into the user's menu.
START_MENUS = sorted({os.path.join(PREFIX, "drive_c", menu, "Microsoft/Windows/Start Menu/Programs")
                      for menu in ("ProgramData", "users/root/AppData/Roaming",
                                   f"users/{os.environ.get('USER', 'root')}/AppData/Roaming")})
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs)


def wine(*args, **kwargs):
    return run(WINE, *args, **kwargs)


def installed_programs():
    """The installed programs list, as Windows makes it: the display names under the uninstall
    key. (Wine's uninstaller --list shows the same, but Wine 10's writes to a console only.)"""
    return registry_values(UNINSTALL_KEY, "DisplayName")


def registry(key):
    result = subprocess.run([WINE, "reg", "query", key, "/s"], capture_output=True, check=False)
    return result.stdout.decode(errors="replace") if result.returncode == 0 else ""


def registry_values(key, name):
    """The values of that name under the key and its subkeys, as reg shows them: a line of
    name, type and value, split by runs of white space, whatever their width."""
    values = []
    for line in registry(key).splitlines():
        fields = line.strip().split(None, 2)
        if len(fields) == 3 and fields[0] == name and fields[1].startswith("REG_"):
            values.append(fields[2].strip())
    return values


def start_menu_entries():
    return [os.path.join(menu, name) for menu in START_MENUS if os.path.isdir(menu)
            for name in os.listdir(menu) if name.lower().startswith("teilermenge")]


def shortcut(path):
    """What a shortcut (.lnk) starts: its target's path and its working folder, as the shell
    reads them from the link's location and its strings."""
    with open(path, "rb") as link:
        data = link.read()
    flags = int.from_bytes(data[20:24], "little")
    at = 76
    if flags & 0x1:  # a list of item identifiers comes first
        at += 2 + int.from_bytes(data[at:at + 2], "little")
    if not flags & 0x2:
        return None, None
    # The location: a header of 32-bit sizes and offsets, the local path as a C string at its
    # offset.
    size, _, _, _, path_at = (int.from_bytes(data[at + i:at + i + 4], "little")
                              for i in range(0, 20, 4))
    target = data[at + path_at:data.index(b"\0", at + path_at)].decode("latin-1")
    at += size
    strings = {}
    for flag, name in ((0x4, "name"), (0x8, "relative path"), (0x10, "working folder")):
        if flags & flag:
            count = int.from_bytes(data[at:at + 2], "little")
            width = 2 if flags & 0x80 else 1
            strings[name] = data[at + 2:at + 2 + count * width].decode(
                "utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            at += 2 + count * width
    return target, strings.get("working folder")


def msi_of_version(version, into):
    """The installer of another version, made from the same source as the `msi` target."""
    path = os.path.join(into, f"teilermenge-{version}-x64.msi")

    def from_build(name):  # wixl takes the files it packs by relative paths only
        return os.path.relpath(os.path.join(SOURCE_DIR, name), BUILD_DIR)

    run(WIXL, "--arch", "x64", "-D", f"Version={version}", "-D", "Exe=teilermenge.exe",
        "-D", "Icon=" + from_build("packaging/teilermenge.ico"),
        "-D", "License=" + from_build("LICENSE"), "-o", path,
        os.path.join(SOURCE_DIR, "packaging/teilermenge.wxs"), cwd=BUILD_DIR)
    return path


def next_version(version):
    major, minor, patch = version.split(".")
    return f"{major}.{minor}.{int(patch) + 1}"


class WindowsInstaller(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(PREFIX, ignore_errors=True)
        wine("wineboot", "--init", timeout=300)
        run("cmake", "--build", BUILD_DIR, "--target", "msi")
        cls.msi = os.path.join(BUILD_DIR, f"teilermenge-{VERSION}-x64.msi")

    def test_exe_carries_the_icon_and_the_version(self):
        exe = os.path.join(BUILD_DIR, "teilermenge.exe")
        with tempfile.TemporaryDirectory() as scratch:
            icon = os.path.join(scratch, "icon.ico")
            run("wrestool", "-x", "--type=14", "-o", icon, exe)
            self.assertEqual(
                run("icotool", "-l", icon).stdout,
                run("icotool", "-l", os.path.join(SOURCE_DIR, "packaging/teilermenge.ico")).stdout)
        resource = run("wrestool", "-x", "--raw", "--type=16", exe).stdout
        version = resource.decode("utf-16-le", "replace")
        for name in ("FileVersion", "ProductVersion"):
            # Each string's value follows its name after padding to four bytes.
            self.assertRegex(version, f"{name}\0+{re.escape(VERSION)}\0")
        self.assertIn("FileDescription", version)
        self.assertIn("LegalCopyright", version)

    def test_install_run_upgrade_and_uninstall(self):
        self.assertTrue(os.path.isfile(self.msi), "the msi target must write the installer")
        wine("msiexec", "/i", self.msi, "/qn")
        self.assertTrue(os.path.isfile(os.path.join(INSTALLED_DIR, "teilermenge.exe")))
        [entry] = start_menu_entries()
        self.assertTrue(entry.endswith(".lnk"), entry)
        # What the Start menu starts: the installed program, in its own folder. (Wine 10 opens
        # a new console for a program that the shell starts from a shortcut, which needs a
        # display; so the program itself is started below, as the shortcut would start it.)
        self.assertEqual(shortcut(entry),
                         (INSTALLED_PROGRAM, ntpath.dirname(INSTALLED_PROGRAM) + "\\"))
        self.assert_listed_once(VERSION)

        ran = wine(INSTALLED_PROGRAM, input=b"6\n0\n", start_new_session=True,
                   timeout=60)
        self.assertEqual(ran.stdout, dialog(b" 1 2 3 6", farewell=END))

        newer = next_version(VERSION)
        with tempfile.TemporaryDirectory() as scratch:
            wine("msiexec", "/i", msi_of_version(newer, scratch), "/qn")
            self.assert_listed_once(newer)
            self.assertEqual(len(start_menu_entries()), 1)
            wine("msiexec", "/x", os.path.join(scratch, f"teilermenge-{newer}-x64.msi"), "/qn")

        self.assertEqual(installed_programs(), [])
        self.assertFalse(os.path.exists(INSTALLED_DIR))
        self.assertEqual(start_menu_entries(), [])
        self.assertNotIn("Teilermenge", registry(UNINSTALL_KEY))
        self.assertEqual(registry(r"HKLM\Software\teilermenge"), "")

    def assert_listed_once(self, version):
        """One entry among the installed programs, with this version and the icon."""
        self.assertEqual(installed_programs(), ["Teilermenge"])
        self.assertEqual(registry_values(UNINSTALL_KEY, "DisplayVersion"), [version])
        # Windows Installer keeps the icon it shows for the product with the product itself.
        [icon] = registry_values(r"HKCR\Installer\Products", "ProductIcon")
        self.assertTrue(icon.lower().endswith("teilermenge.ico"), icon)
        unix_icon = wine("winepath", "-u", icon).stdout.decode().strip()
        self.assertTrue(os.path.isfile(unix_icon), unix_icon)


if __name__ == "__main__":
    unittest.main()
