"""Installing and packaging: the installed program works, the manual page renders cleanly,
and the packages carry what they should."""

import os
import subprocess
import tempfile
import unittest
import zipfile

from program import EMULATOR, END, dialog, run_without_terminal

BUILD_DIR = os.environ.get("BUILD_DIR", "")
PACKAGE = os.environ.get("PACKAGE", "")


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs)


@unittest.skipUnless(PACKAGE == "DEB", "the Debian package and manual page are built on Linux")
class InstallAndDebianPackage(unittest.TestCase):
    def test_manual_page_renders_without_a_warning(self):
        result = run("groff", "-man", "-ww", "-z", os.environ["MANUAL_PAGE"])
        self.assertEqual(result.stderr, b"")

    def test_installed_program_runs(self):
        with tempfile.TemporaryDirectory() as prefix:
            run("cmake", "--install", BUILD_DIR, "--prefix", prefix)
            self.assertTrue(
                os.path.isfile(os.path.join(prefix, "share/man/man1/teilermenge.1.gz")))
            program = os.path.join(prefix, "bin/teilermenge")
            result = run_without_terminal(b"6\n0\n", command=[*EMULATOR, program])
            self.assertEqual(result.stdout, dialog(b" 1 2 3 6", farewell=END))
            self.assertEqual(result.returncode, 0)

    def test_debian_package(self):
        with tempfile.TemporaryDirectory() as out:
            run("cpack", "-G", "DEB", "-B", out, "--config",
                os.path.join(BUILD_DIR, "CPackConfig.cmake"))
            [package] = [name for name in os.listdir(out) if name.endswith(".deb")]
            package = os.path.join(out, package)
            contents = run("dpkg-deb", "-c", package).stdout.decode()
            self.assertIn("./usr/bin/teilermenge", contents)
            self.assertIn("./usr/share/man/man1/teilermenge.1.gz", contents)
            fields = {field: run("dpkg-deb", "-f", package, field).stdout.decode().strip()
                      for field in ("Package", "Section", "Depends")}
            self.assertEqual(fields["Package"], "teilermenge")
            self.assertEqual(fields["Section"], "math")
            self.assertIn("libc6", fields["Depends"])


@unittest.skipUnless(PACKAGE == "ZIP", "the ZIP package is built for Windows")
class PackageZip(unittest.TestCase):
    def test_zip_carries_the_program_and_the_readme(self):
        with tempfile.TemporaryDirectory() as out:
            run("cpack", "-G", "ZIP", "-B", out, "--config",
                os.path.join(BUILD_DIR, "CPackConfig.cmake"))
            [package] = [name for name in os.listdir(out) if name.endswith(".zip")]
            with zipfile.ZipFile(os.path.join(out, package)) as archive:
                names = [os.path.basename(name) for name in archive.namelist()]
            self.assertIn("teilermenge.exe", names)
            self.assertIn("README.md", names)


if __name__ == "__main__":
    unittest.main()
