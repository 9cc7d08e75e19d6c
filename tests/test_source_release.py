"""The release as upstreams make one, tested as a packager takes it: the source tarball that
package_source made in the build tree holds exactly the files that git tracks, made the same way
whoever makes it, and builds, tests and starts with no git around; Arch Linux's makepkg builds
its package from it (packaging/PKGBUILD), which pacman reads and installs; rpmbuild -ta builds
the source RPM and the RPM from it alone (packaging/teilermenge.spec), which rpmlint accepts.
Each package's program answers the dialog."""

import hashlib
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from program import END, dialog, run_without_terminal
from test_install import (BUILD_DIR, JOBS, SOURCE_DIR, VERSION, path_without_release_tools,
                          readme_line)

TOP = f"teilermenge-{VERSION}"
TARBALL = os.path.join(BUILD_DIR, f"{TOP}.tar.gz")


def release_epoch():
    with open(os.path.join(BUILD_DIR, "cpack-options.cmake"), encoding="utf-8") as options:
        return int(re.search(r"set\(ENV\{SOURCE_DATE_EPOCH\} (\d+)\)", options.read())[1])


def tracked_files():
    """The files of the sources: those that git tracks, or in sources without git (a
    tarball's), every file but the build folders."""
    if os.path.exists(os.path.join(SOURCE_DIR, ".git")):
        return sorted(subprocess.run(["git", "-c", "core.quotePath=false", "ls-files"],
                                     cwd=SOURCE_DIR, capture_output=True, text=True,
                                     check=True).stdout.splitlines())
    return sorted(os.path.relpath(os.path.join(place, name), SOURCE_DIR)
                  for place, folders, names in os.walk(SOURCE_DIR)
                  if not re.match(r"(build|node_modules)(/|$)", os.path.relpath(place, SOURCE_DIR))
                  for name in names)


def tests_ran(test, output, where):
    """The recipe's own tests ran and passed, as ctest says in its output: a recipe without
    them would pass having tested nothing. The job-control tests among them, which need dash
    (checkdepends, BuildRequires)."""
    counts = re.findall(r"100% tests passed, 0 tests failed out of ([0-9]+)", output)
    test.assertTrue(counts, f"{where} ran no ctest:\n{output[-4000:]}")
    test.assertGreaterEqual(int(counts[-1]), 20, output[-4000:])
    test.assertRegex(output, r"program_on_terminal \.+ +Passed", where)


def answers_six(test, program):
    result = run_without_terminal(b"6\n0\n", command=[program])
    test.assertEqual(result.stdout, dialog(b" 1 2 3 6", farewell=END))
    test.assertEqual(result.returncode, 0)


def scratch(test):
    folder = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


class SourceTarball(unittest.TestCase):
    def test_holds_the_tracked_files_the_same_way_whoever_makes_it(self):
        with tarfile.open(TARBALL) as archive:
            members = archive.getmembers()
        self.assertEqual([member.name for member in members],
                         [f"{TOP}/{name}" for name in tracked_files()])
        for member in members:
            self.assertEqual((member.uid, member.gid, member.uname, member.gname), (0, 0, "", ""),
                             member.name)
            self.assertEqual(member.mtime, release_epoch(), member.name)
            self.assertIn(member.mode, (0o644, 0o755), member.name)
        executable = {member.name for member in members if member.mode == 0o755}
        self.assertIn(f"{TOP}/scripts/test", executable)
        with open(TARBALL, "rb") as file:
            header = file.read(10)
        # gzip without a name (flag 8) or a time.
        self.assertEqual((header[3] & 8, header[4:8]), (0, b"\0\0\0\0"))

    def test_builds_tests_and_starts_without_git(self):
        """Unpacked where no repository is around, with no git on the PATH, writable by the
        group and with a link to node_modules: the plain build and its ctest (the long searches
        aside, which makepkg's and rpmbuild's checks run), the README's line that builds and
        starts the program, and the tarball made again there, which is the same."""
        folder = scratch(self)
        with tarfile.open(TARBALL) as archive:
            archive.extractall(folder)
        sources = os.path.join(folder, TOP)
        # As a second builder's copy has it: writable by the group, with the npm packages
        # linked in.
        subprocess.run(["chmod", "-R", "g+w", sources], check=True)
        os.symlink(os.path.join(SOURCE_DIR, "node_modules"), os.path.join(sources, "node_modules"))
        env = {**os.environ, "PATH": path_without_release_tools(
            os.path.join(folder, "bin"), re.compile(r"git.*"))}
        build = os.path.join(folder, "build")
        for command in (["cmake", "-S", sources, "-B", build],
                        ["cmake", "--build", build, "--parallel", JOBS],
                        ["ctest", "--test-dir", build, f"-j{JOBS}", "--output-on-failure",
                         "-E", "ListDivisors(Plainly)?\\.(Agrees|Writes)"]):
            result = subprocess.run(command, env=env, capture_output=True, text=True, check=False)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("100% tests passed", result.stdout)
        line = readme_line("cmake --preset release && ", "build/release/teilermenge")
        result = run_without_terminal(b"6\n0\n", command=["sh", "-c", line], cwd=sources,
                                      env=env, timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.endswith(dialog(b" 1 2 3 6", farewell=END)))
        result = subprocess.run(["cmake", "--build", os.path.join(sources, "build", "release"),
                                 "--target", "package_source"], env=env, capture_output=True,
                                text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(os.path.join(sources, "build", "release", f"{TOP}.tar.gz"), "rb") as again, \
                open(TARBALL, "rb") as first:
            self.assertEqual(again.read(), first.read())


    def test_is_the_commit_and_never_an_edit_that_is_not_committed(self):
        """Made from another clone of the same commit, the tarball is the same; in that clone
        with a tracked file edited, the target refuses, saying why, and leaves no tarball."""
        folder = scratch(self)
        clone, build = os.path.join(folder, "clone"), os.path.join(folder, "build")
        subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", SOURCE_DIR, clone],
                       check=True)
        subprocess.run(["cmake", "-S", clone, "-B", build, "-DBUILD_TESTING=OFF"], check=True,
                       capture_output=True)
        made = os.path.join(build, f"{TOP}.tar.gz")
        make = ["cmake", "--build", build, "--target", "package_source"]
        result = subprocess.run(make, capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(made, "rb") as again, open(TARBALL, "rb") as first:
            self.assertEqual(again.read(), first.read())
        with open(os.path.join(clone, "README.md"), "a", encoding="utf-8") as readme:
            readme.write("An edit that is not committed.\n")
        result = subprocess.run(make, capture_output=True, text=True, check=False)
        if result.returncode == 0:
            with tarfile.open(made) as archive:
                readme = archive.extractfile(f"{TOP}/README.md").read()
            self.fail("the tarball was made from sources with an edit that is not committed"
                      + (", and holds it" if b"An edit that is not committed." in readme else ""))
        said = " ".join((result.stdout + result.stderr).split())
        self.assertIn("the sources differ from that commit", said)
        self.assertIn("M README.md", said)
        self.assertFalse(os.path.exists(made))


class ArchPackage(unittest.TestCase):
    """The package that makepkg made from the tarball (the build tree's target arch_package,
    which the release files take as it is): what pacman reads of it, and its program installed
    into a scratch root."""

    def test_reads_installs_and_runs(self):
        made = subprocess.run(["cmake", "--build", BUILD_DIR, "--target", "arch_package"],
                              capture_output=True, text=True, check=False)
        self.assertEqual(made.returncode, 0, made.stdout[-8000:] + made.stderr[-8000:])
        with open(os.path.join(BUILD_DIR, "arch", "makepkg.log"), encoding="utf-8") as log:
            tests_ran(self, log.read(), "makepkg's check()")
        package = os.path.join(BUILD_DIR, "arch", f"teilermenge-{VERSION}-1-x86_64.pkg.tar.zst")
        info = subprocess.run(["pacman", "-Qip", package], capture_output=True, text=True,
                              check=True).stdout
        fields = {key.strip(): value.strip() for key, value in
                  (line.split(":", 1) for line in info.splitlines() if ":" in line)}
        self.assertEqual(
            [fields[key] for key in ("Name", "Version", "Architecture", "Licenses", "Depends On")],
            ["teilermenge", f"{VERSION}-1", "x86_64", "MIT", "gcc-libs  glibc"])
        listed = subprocess.run(["pacman", "-Qlp", package], capture_output=True, text=True,
                                check=True).stdout.split()
        for path in ("/usr/bin/teilermenge", "/usr/share/man/man1/teilermenge.1.gz",
                     "/usr/share/licenses/teilermenge/LICENSE",
                     "/usr/share/applications/org.teilermenge.teilermenge.desktop"):
            self.assertIn(path, listed)
        with open(os.path.join(BUILD_DIR, "arch", "PKGBUILD"), encoding="utf-8") as recipe:
            with open(TARBALL, "rb") as tarball:
                self.assertIn(f"sha256sums=('{hashlib.sha256(tarball.read()).hexdigest()}')",
                              recipe.read())
        root = scratch(self)
        database = os.path.join(root, "var", "lib", "pacman")
        os.makedirs(database)
        subprocess.run(["pacman", "-U", "--root", root, "--dbpath", database, "--cachedir",
                        os.path.join(root, "cache"), "--logfile", os.path.join(root, "log"),
                        "--noconfirm", "--nodeps", "--nodeps", package],
                       capture_output=True, check=True)
        answers_six(self, os.path.join(root, "usr", "bin", "teilermenge"))


class RpmFromTarball(unittest.TestCase):
    def test_rpmbuild_builds_from_the_tarball_alone(self):
        top = scratch(self)
        env = {**os.environ, "HOME": top}
        # Debian's rpm lacks Fedora's CMake macros, which a file of the tests gives it.
        macros = os.path.join(SOURCE_DIR, "tests", "rpm-fedora-macros")
        result = subprocess.run(["rpmbuild", "-ta", "--nodeps", f"--load={macros}", "--define",
                                 f"_topdir {top}", TARBALL], env=env, capture_output=True,
                                text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stdout[-8000:] + result.stderr[-8000:])
        tests_ran(self, result.stdout + result.stderr, "rpmbuild's %check")
        source = os.path.join(top, "SRPMS", f"teilermenge-{VERSION}-1.src.rpm")
        [binary] = [os.path.join(place, name) for place, _, names in os.walk(os.path.join(top, "RPMS"))
                    for name in names]
        # rpmlint reads the settings of every file in a folder together.
        settings = os.path.join(top, "rpmlint")
        os.makedirs(settings)
        for name in ("rpmlint.toml", "rpmlint-fedora.toml"):
            shutil.copy(os.path.join(SOURCE_DIR, "tests", name), settings)
        result = subprocess.run(["rpmlint", "-c", settings, source, binary], env=env,
                                capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("0 errors, 0 warnings", result.stdout)
        root = scratch(self)
        cpio = subprocess.run(["rpm2cpio", binary], capture_output=True, check=True).stdout
        subprocess.run(["cpio", "-idm", "--quiet"], input=cpio, cwd=root, check=True)
        answers_six(self, os.path.join(root, "usr", "bin", "teilermenge"))


if __name__ == "__main__":
    unittest.main()
