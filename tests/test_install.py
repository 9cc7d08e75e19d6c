"""Installing and packaging: the installed program works, the manual page renders cleanly,
the packages carry what they should and lintian accepts the Debian package, and a packager's
build from the sources alone works."""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from program import EMULATOR, END, dialog, run_without_terminal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import targets  # noqa: E402

BUILD_DIR = os.environ.get("BUILD_DIR", "")
SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
PACKAGE = os.environ.get("PACKAGE", "")
PACKAGER_BUILD = os.environ.get("PACKAGER_BUILD", "OFF") == "ON"
VERSION = os.environ.get("VERSION", "")
# The builds inside the tests take as many compile jobs as the test command gives each test.
JOBS = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count())

INSTALLED_FILES = ["bin/teilermenge",
                   "share/applications/org.teilermenge.teilermenge.desktop",
                   "share/icons/hicolor/scalable/apps/org.teilermenge.teilermenge.svg",
                   "share/metainfo/org.teilermenge.teilermenge.metainfo.xml"]
# A plain install holds the license once, where Arch Linux and rpm keep licenses, and the manual
# page as it is, which a distribution's packaging compresses; Debian keeps the license as its
# copyright file, beside a changelog of its own format, and the page compressed.
LICENSE = "share/licenses/teilermenge/LICENSE"
PLAIN_INSTALL_ONLY = ["share/man/man1/teilermenge.1", LICENSE]
DEBIAN_PACKAGE_ONLY = ["share/man/man1/teilermenge.1.gz", "share/doc/teilermenge/copyright",
                       "share/doc/teilermenge/changelog.gz"]
# Tools that only the release checks use; a packager's machine may lack every one of them.
RELEASE_TOOLS = re.compile(
    r"lintian|dpkg-deb|dpkg-shlibdeps|hardening-check|rpm.*|diffoscope|time|wine.*|qemu-.*")


def elf_of(program):
    """A program's ELF header as the table of targets' elf column writes it: class and byte
    order, machine, and on 32-bit ARM the floating-point calls (e_flags, at the same place in
    both classes' headers only for 32-bit programs, the only ones it is read for)."""
    with open(program, "rb") as elf:
        header = elf.read(40)
    order = {1: "little", 2: "big"}[header[5]]
    machine = int.from_bytes(header[18:20], order)
    written = f"{ {1: 32, 2: 64}[header[4]]}{order[0]}e:{machine}"
    if machine == 40:  # 32-bit ARM: floating-point arguments in registers, or not
        written += ":hard" if int.from_bytes(header[36:40], order) & 0x400 else ":soft"
    return written


def row_of(program):
    """The row of the table of targets whose programs have this one's ELF header."""
    rows = [row for row in targets.rows() if row["elf"] == elf_of(program)]
    if len(rows) != 1:
        raise AssertionError(f"cmake/targets.txt has {len(rows)} rows for ELF {elf_of(program)}")
    return rows[0]


def debian_architecture_of(program):
    """The Debian architecture of a program, from its ELF header alone."""
    return row_of(program)["debian"]


# The hardening that doc/packaging.md's tables claim for each program: flags in the compile
# command of every one of the program's sources; and the control-flow marks (GNU property
# notes) that its objects carry, which the linked program keeps only where the start files
# that the compiler links in carry them too (Debian 13's on ARM64; none of Debian 12's).
PROGRAM_SOURCES = ["main.cpp", "dialog/run_dialog.cpp", "dialog/read_number.cpp",
                   "divisors/list_divisors.cpp", "console/keys.cpp"]
WINDOWS_HARDENING_FLAGS = ["-fstack-protector-strong", "-D_FORTIFY_SOURCE=2"]
# Each Debian architecture's: those, stack clash probes, and the control-flow protection that
# its row of the table of targets names.
HARDENING_FLAGS = {
    row["debian"]: WINDOWS_HARDENING_FLAGS + ["-fstack-clash-protection"]
    + ([row["control_flow"]] if row["control_flow"] != "-" else [])
    for row in targets.rows() if row["debian"] != "-"}
HARDENING_FLAGS["windows"] = WINDOWS_HARDENING_FLAGS
# The marks (GNU property notes) that each control-flow flag puts into the objects.
MARKS_OF_FLAG = {"-fcf-protection": "x86 feature: IBT, SHSTK",
                 "-mbranch-protection=standard": "AArch64 feature: BTI, PAC"}
CONTROL_FLOW_MARKS = {row["debian"]: MARKS_OF_FLAG[row["control_flow"]]
                      for row in targets.rows() if row["control_flow"] != "-"}
# The objects that every position-independent program is linked from besides its own: the C
# library's and the compiler's start and end files.
START_FILES = ["Scrt1.o", "crti.o", "crtbeginS.o", "crtendS.o", "crtn.o"]
# Debian's MIPS toolchains mark the stack executable, and the program keeps their mark.
EXECUTABLE_STACK = {"mips64el", "mipsel"}


# hardening-check's option that leaves out ARM64's branch protection, where it has that check
# (Debian 13's; Debian 12's has neither).
HARDENING_CHECK_BRANCH_PROTECTION = (
    ["--nobranchprotection"] if shutil.which("hardening-check") and "--nobranchprotection" in
    subprocess.run(["hardening-check", "--help"], capture_output=True, text=True,
                   check=False).stdout else [])

def start_files_carry(compiler, mark):
    """Whether every start file that the compiler links into a program carries the mark: the
    linker keeps a mark only where all it links carry it."""
    paths = [run(compiler, f"-print-file-name={name}").stdout.decode().strip()
             for name in START_FILES]
    missing = [path for path in paths if not os.path.isabs(path)]
    if missing:
        raise AssertionError(f"{compiler} finds no {missing}")
    return all(mark in run("readelf", "-n", path).stdout.decode() for path in paths)


def program_compile_commands(console_source):
    """Each of the program's sources with its compile command as words, and the folder the
    command runs in."""
    with open(os.path.join(BUILD_DIR, "compile_commands.json"), encoding="utf-8") as commands:
        entries = json.load(commands)
    names = PROGRAM_SOURCES + [console_source]
    wanted = {os.path.realpath(os.path.join(SOURCE_DIR, name)) for name in names}
    program = [entry for entry in entries if "CMakeFiles/teilermenge" in entry["command"]]
    # The scans that the processor's build compiles apart, each from a file of its own.
    wanted |= {os.path.realpath(entry["file"]) for entry in program
               if re.fullmatch(r"scan_\w+\.cpp", os.path.basename(entry["file"]))}
    found = {os.path.realpath(entry["file"]): (shlex.split(entry["command"]), entry["directory"])
             for entry in program if os.path.realpath(entry["file"]) in wanted}
    return found, wanted


def assert_compiled_with_hardening(test, architecture, console_source):
    """Every source of the program compiled with the flags that doc/packaging.md claims."""
    commands, wanted = program_compile_commands(console_source)
    test.assertEqual(sorted(commands), sorted(wanted))
    for source, (words, _) in commands.items():
        for flag in HARDENING_FLAGS[architecture]:
            test.assertIn(flag, words, source)
    return commands


# rpm's name of each Debian architecture's processor, from the table of targets.
RPM_ARCHITECTURES = {row["debian"]: row["rpm"] for row in targets.rows() if row["debian"] != "-"}
# rpm keeps the license apart, marked as such, and the manual page compressed, and takes none of
# Debian's own files.
RPM_ONLY = [LICENSE, "share/man/man1/teilermenge.1.gz"]


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs)


def installed_program_runs(test, prefix):
    for name in INSTALLED_FILES + PLAIN_INSTALL_ONLY:
        test.assertTrue(os.path.isfile(os.path.join(prefix, name)), name)
    for name in DEBIAN_PACKAGE_ONLY:
        test.assertFalse(os.path.exists(os.path.join(prefix, name)), name)
    program = os.path.join(prefix, "bin/teilermenge")
    result = run_without_terminal(b"6\n0\n", command=[*EMULATOR, program])
    test.assertEqual(result.stdout, dialog(b" 1 2 3 6", farewell=END))
    test.assertEqual(result.returncode, 0)


@unittest.skipUnless(PACKAGE == "DEB", "the Debian package and manual page are built on Linux")
class InstallAndDebianPackage(unittest.TestCase):
    def assertHardened(self, program):
        """What doc/packaging.md's hardening tables say of the shipped program, each item as a
        tool sees it. In the program: stack protector, PIE, read-only relocations and immediate
        binding (hardening-check). In the compile commands: those flags, checked buffer
        functions, stack clash probes and the control-flow flags. No call in the program has a
        size the compiler can check, so no checked function is linked (hardening-check: "only
        unprotected functions found"); a frame large enough for stack clash probes has none
        (hardening-check: "unknown"). The objects carry the control-flow marks (readelf), and
        the program carries them exactly where the start files linked into it do: Debian 13's
        hardening-check asks for x86's and ARM64's marks of every program, whatever its
        processor and start files, so those two of its checks are left to this test."""
        result = subprocess.run(["hardening-check", "--nofortify", "--nocfprotection",
                                 *HARDENING_CHECK_BRANCH_PROTECTION, program],
                                capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # No segment both written and run, the stack among them.
        segments = re.findall(r"^\s+(LOAD|GNU_STACK)\s.*?\s([RWE ]{3})\s+0x\w+$",
                              run("readelf", "-lW", program).stdout.decode(), re.MULTILINE)
        self.assertIn("GNU_STACK", [name for name, _ in segments])
        architecture = debian_architecture_of(program)
        for name, flags in segments:
            if name == "GNU_STACK" and architecture in EXECUTABLE_STACK:
                self.assertEqual(flags, "RWE")
                continue
            self.assertFalse("W" in flags and "E" in flags, f"{name} {flags}")
        commands = assert_compiled_with_hardening(self, architecture, "console/posix_console.cpp")
        mark = CONTROL_FLOW_MARKS.get(architecture)
        if mark:
            for source, (words, folder) in commands.items():
                obj = os.path.join(folder, words[words.index("-o") + 1])
                self.assertIn(mark, run("readelf", "-n", obj).stdout.decode(), source)
            carried = mark in run("readelf", "-n", program).stdout.decode()
            compiler = next(iter(commands.values()))[0][0]
            self.assertEqual(carried, start_files_carry(compiler, mark),
                             f"the program {'carries' if carried else 'lacks'} {mark!r}")

    def test_manual_page_renders_without_a_warning(self):
        result = run("groff", "-man", "-ww", "-z",
                     os.path.join(BUILD_DIR, "packaging/teilermenge.1"))
        self.assertEqual(result.stderr, b"")

    def test_installed_program_runs(self):
        with tempfile.TemporaryDirectory() as prefix:
            run("cmake", "--install", BUILD_DIR, "--prefix", prefix)
            installed_program_runs(self, prefix)

    def assertDependsOnWhatTheProgramNeeds(self, depends, program):
        """Each library package at a real version, and the C library at least at the newest
        version node that the program needs of it (readelf -V): a package that installed beside
        an older one would not start."""
        versions = dict(re.findall(r"([\w.+-]+) \(>= ([^)]+)\)", depends))
        self.assertEqual(sorted(versions), sorted(re.findall(r"([\w.+-]+) \(", depends)), depends)
        for package, version in versions.items():
            self.assertRegex(version, r"^[1-9]", f"{package} in {depends}")
        needs = run("readelf", "-V", "--wide", program).stdout.decode()
        nodes = re.findall(r"Name: GLIBC_([0-9.]+)", needs)
        self.assertTrue(nodes, needs)
        newest = max(nodes, key=lambda node: [int(part) for part in node.split(".")])
        result = subprocess.run(["dpkg", "--compare-versions", versions["libc6"], "ge", newest],
                                check=False)
        self.assertEqual(result.returncode, 0, f"libc6 (>= {versions['libc6']}) where the "
                                               f"program needs GLIBC_{newest}")

    def test_debian_package(self):
        with tempfile.TemporaryDirectory() as out:
            # Made as by a builder whose umask leaves files group-writable, as many systems'
            # default does: the package's modes are its own all the same.
            run("cpack", "-G", "DEB", "-B", out, "--config",
                os.path.join(BUILD_DIR, "CPackConfig.cmake"), umask=0o002)
            [package] = [name for name in os.listdir(out) if name.endswith(".deb")]
            package = os.path.join(out, package)
            contents = [line.split()[-1] for line in
                        run("dpkg-deb", "-c", package).stdout.decode().splitlines()]
            for name in INSTALLED_FILES + DEBIAN_PACKAGE_ONLY:
                self.assertIn("./usr/" + name, contents)
            for name in PLAIN_INSTALL_ONLY:
                self.assertNotIn("./usr/" + name, contents)
            fields = {field: run("dpkg-deb", "-f", package, field).stdout.decode().strip()
                      for field in ("Package", "Section", "Depends", "Architecture")}
            self.assertEqual(fields["Package"], "teilermenge")
            self.assertEqual(fields["Section"], "math")
            for library in ("libc6 (>= ", "libstdc++6 (>= "):
                self.assertIn(library, fields["Depends"])
            with tempfile.TemporaryDirectory() as unpacked:
                run("dpkg-deb", "-x", package, unpacked)
                program = os.path.join(unpacked, "usr/bin/teilermenge")
                self.assertEqual(fields["Architecture"], debian_architecture_of(program))
                self.assertHardened(program)
                self.assertDependsOnWhatTheProgramNeeds(fields["Depends"], program)
            lintian = subprocess.run(["lintian", "--no-cfg", package], capture_output=True,
                                     text=True, check=False)
            complaints = [line for line in lintian.stdout.splitlines()
                          if line.startswith(("E:", "W:"))]
            self.assertEqual(complaints, [], lintian.stdout + lintian.stderr)


    def test_rpm_time_stamps_are_the_release_time_also_where_it_is_to_come(self):
        """Made before the release's time (SOURCE_DATE_EPOCH two days on), every file and
        folder of the RPM carries that time, not the older one of the build: rpmbuild only
        brings down newer ones."""
        epoch = int(time.time()) + 2 * 86400
        with tempfile.TemporaryDirectory() as out:
            run("cpack", "-G", "RPM", "-B", out, "--config",
                os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                env={**os.environ, "SOURCE_DATE_EPOCH": str(epoch)})
            [package] = [os.path.join(out, name) for name in os.listdir(out)
                         if name.endswith(".rpm")]
            times = run("rpm", "-qp", "--queryformat", "[%{FILEMTIMES}\n]", package,
                        env={**os.environ, "HOME": out}).stdout.decode().split()
            self.assertTrue(times)
            self.assertEqual(set(times), {str(epoch)})

    def test_rpm_package(self):
        """Named as rpm names packages, clean for rpmlint, the library Requires read off the
        program, the same files as a plain install but the license kept as rpm keeps it, and
        the program installed by rpm into a folder of its own runs."""
        with tempfile.TemporaryDirectory() as out, tempfile.TemporaryDirectory() as root:
            run("cpack", "-G", "RPM", "-B", out, "--config",
                os.path.join(BUILD_DIR, "CPackConfig.cmake"))
            # Debian's rpm keeps a database in the home folder, even for queries.
            env = {**os.environ, "HOME": out}
            architecture = RPM_ARCHITECTURES[debian_architecture_of(
                os.path.join(BUILD_DIR, "teilermenge"))]
            name = f"teilermenge-{VERSION}-1.{architecture}.rpm"
            self.assertIn(name, os.listdir(out))
            package = os.path.join(out, name)

            lint = subprocess.run(["rpmlint", "-c", "rpmlint.toml", package],
                                  capture_output=True, text=True, check=False, env=env)
            self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)
            self.assertIn("0 errors, 0 warnings", lint.stdout)
            fields = run("rpm", "-qp", "--queryformat",
                         "%{LICENSE}|%{SUMMARY}|%{PACKAGER}\n", package, env=env).stdout.decode()
            self.assertRegex(fields, r"^MIT\|Lists the divisor set .*\|.+ <.+@.+>\n$")
            # The description in English by default, and in German for German readers.
            self.assertEqual(run("rpm", "-qp", "--queryformat", "[%{HEADERI18NTABLE}\n]",
                                 package, env=env).stdout.decode().split(), ["C", "de"])
            for language, text in (("C", "teilermenge asks for"), ("de", "Das Programm gibt")):
                description = run("rpm", "-qp", "--queryformat", "%{DESCRIPTION}", package,
                                  env={**env, "LANGUAGE": language}).stdout.decode()
                self.assertTrue(description.startswith(text), description)
            requires = run("rpm", "-qp", "--requires", package, env=env).stdout.decode()
            for library in ("libc.so.6", "libstdc++.so.6"):
                self.assertIn(library, requires)
            self.assertEqual(run("rpm", "-qpL", package, env=env).stdout.decode().split(),
                             ["/usr/" + LICENSE])

            # Its own files, and of the folders only the one for its license.
            listed = run("rpm", "-qlp", package, env=env).stdout.decode().split()
            files = ["/usr/" + name for name in INSTALLED_FILES + RPM_ONLY]
            self.assertEqual(sorted(listed), sorted(files + ["/usr/share/licenses/teilermenge"]))
            # The database inside the new root, where a system keeps it; the package may be for
            # the emulated processor.
            run("rpm", "-i", "--nodeps", "--ignorearch", "--root", root,
                "--dbpath", "/var/lib/rpm", package, env=env)
            installed = [os.path.join("/", os.path.relpath(os.path.join(folder, name), root))
                         for folder, _, names in os.walk(root) for name in names]
            self.assertEqual(
                sorted(name for name in installed if not name.startswith("/var/lib/rpm/")),
                sorted(files))
            result = run_without_terminal(
                b"6\n0\n", command=[*EMULATOR, os.path.join(root, "usr/bin/teilermenge")])
            self.assertEqual(result.stdout, dialog(b" 1 2 3 6", farewell=END))


def readme_line(start, end="", document="README.md"):
    """The one line of the README (or of another document) that starts and ends so."""
    with open(os.path.join(SOURCE_DIR, document), encoding="utf-8") as readme:
        [line] = [line for line in readme.read().splitlines()
                  if line.startswith(start) and line.endswith(end)]
    return line


def copy_of_the_sources(into):
    shutil.copytree(SOURCE_DIR, into,
                    ignore=shutil.ignore_patterns("build", ".git", "node_modules"))
    return into


def path_without_release_tools(into, tools=RELEASE_TOOLS):
    """A PATH of everything this machine has but the release checks' tools (or others)."""
    os.makedirs(into)
    for directory in reversed(os.environ["PATH"].split(os.pathsep)):
        for name in os.listdir(directory) if os.path.isdir(directory) else ():
            if not tools.fullmatch(name):
                target = os.path.join(into, name)
                if os.path.lexists(target):
                    os.remove(target)
                os.symlink(os.path.join(directory, name), target)
    os.remove(os.path.join(into, "python3"))
    os.symlink(sys.executable, os.path.join(into, "python3"))
    return into


@unittest.skipUnless(PACKAGER_BUILD, "a packager's build is made once, beside the g++ build")
class PackagerBuild(unittest.TestCase):
    def test_sources_alone_build_and_install(self):
        """As a distribution builds: no presets, so no warnings as errors, no test tools."""
        with tempfile.TemporaryDirectory() as build, tempfile.TemporaryDirectory() as root:
            run("cmake", "-S", SOURCE_DIR, "-B", build, "-DBUILD_TESTING=OFF",
                "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_INSTALL_PREFIX=/usr")
            run("cmake", "--build", build, "--parallel", JOBS)
            run("cmake", "--install", build, env={**os.environ, "DESTDIR": root})
            installed_program_runs(self, os.path.join(root, "usr"))

    def test_packagers_flags_come_after_the_hardening(self):
        """A packager's CXXFLAGS and LDFLAGS win over the project's hardening flags."""
        with tempfile.TemporaryDirectory() as build:
            env = {**os.environ, "CXXFLAGS": "-fno-stack-protector", "LDFLAGS": "-Wl,-z,lazy"}
            run("cmake", "-S", SOURCE_DIR, "-B", build, "-DBUILD_TESTING=OFF",
                "-DTEILERMENGE_HARDENING=ON", env=env)
            run("cmake", "--build", build, "--target", "teilermenge", "--parallel", JOBS)
            report = subprocess.run(["hardening-check", os.path.join(build, "teilermenge")],
                                    capture_output=True, text=True, check=False).stdout
            for line in ("Stack protected: no", "Immediate binding: no",
                         "Read-only relocations: yes", "Position Independent Executable: yes"):
                self.assertIn(line, report)

    def test_no_debian_package_without_the_tools_that_read_its_depends(self):
        """Without dpkg-dev's tools a package would lack its Depends: it is refused, with
        the tool named, whether it was missing when configuring or only when packaging."""
        with tempfile.TemporaryDirectory() as scratch:
            missing = re.compile(r"dpkg-architecture|dpkg-shlibdeps")
            env = {**os.environ,
                   "PATH": path_without_release_tools(os.path.join(scratch, "bin"), missing)}
            build = os.path.join(scratch, "build")
            run("cmake", "-S", SOURCE_DIR, "-B", build, "-DBUILD_TESTING=OFF", env=env)
            run("cmake", "--build", build, "--parallel", JOBS, env=env)
            for config, tool in ((build, "dpkg-architecture"), (BUILD_DIR, "dpkg-shlibdeps")):
                result = subprocess.run(
                    ["cpack", "-G", "DEB", "-B", os.path.join(scratch, "out"), "--config",
                     os.path.join(config, "CPackConfig.cmake")],
                    env=env, capture_output=True, text=True, check=False)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertIn(f"The Debian package needs {tool}", result.stdout + result.stderr)
                self.assertFalse(os.path.exists(os.path.join(scratch, "out")) and any(
                    name.endswith(".deb") for name in os.listdir(os.path.join(scratch, "out"))))

    def test_default_configuration_without_test_tools(self):
        with tempfile.TemporaryDirectory() as build:
            result = run("cmake", "-S", SOURCE_DIR, "-B", build,
                         "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON")
            self.assertIn(b"GoogleTest is missing", result.stderr)

    def test_line_for_cmake_without_presets(self):
        """doc/using.md's line that builds and starts the program without presets, run as it
        stands in a fresh copy of the sources."""
        line = readme_line("cmake -S . -B build ", document="doc/using.md")
        with tempfile.TemporaryDirectory() as scratch:
            sources = copy_of_the_sources(os.path.join(scratch, "sources"))
            result = run_without_terminal(b"6\n0\n", command=["sh", "-c", line], cwd=sources,
                                          timeout=600)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.endswith(dialog(b" 1 2 3 6", farewell=END)))

    def test_readme_first_line_builds_despite_a_new_warning(self):
        """The README's line that builds and starts the program, where the compiler warns of
        something in the sources (as a newer compiler may): a warning, not a failed build."""
        line = readme_line("cmake --preset release && ", "build/release/teilermenge")
        with tempfile.TemporaryDirectory() as scratch:
            sources = copy_of_the_sources(os.path.join(scratch, "sources"))
            warning = os.path.join(scratch, "new-warning.h")
            with open(warning, "w", encoding="ascii") as header:
                header.write('#warning "a warning that a newer compiler may give"\n')
            result = run_without_terminal(
                b"6\n0\n", command=["sh", "-c", line], cwd=sources, timeout=600,
                env={**os.environ, "CXXFLAGS": f"-include {warning}"})
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(b"a warning that a newer compiler may give", result.stderr)
            self.assertTrue(result.stdout.endswith(dialog(b" 1 2 3 6", farewell=END)))

    def test_readme_first_line_first_without_a_compiler_then_with_one(self):
        """As a newcomer runs it: the README's build-and-start line before the C++ compiler is
        installed fails; the same line once it is there builds an optimized program."""
        line = readme_line("cmake --preset release && ", "build/release/teilermenge")
        with tempfile.TemporaryDirectory() as scratch:
            sources = copy_of_the_sources(os.path.join(scratch, "sources"))
            without = path_without_release_tools(os.path.join(scratch, "bin"),
                                                 re.compile(r".*\+\+.*|CC|cl"))
            result = subprocess.run(["sh", "-c", line], cwd=sources, capture_output=True,
                                    env={**os.environ, "PATH": without}, check=False)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(b"CMAKE_CXX_COMPILER", result.stderr)
            result = run_without_terminal(b"6\n0\n", command=["sh", "-c", line], cwd=sources,
                                          timeout=600)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.endswith(dialog(b" 1 2 3 6", farewell=END)))
            flags = [line for folder, _, names in os.walk(os.path.join(sources, "build"))
                     if "flags.make" in names
                     for line in open(os.path.join(folder, "flags.make"), encoding="utf-8")
                     if line.startswith("CXX_FLAGS")]
            self.assertTrue(flags)
            for line in flags:
                self.assertIn(" -O3 ", f" {line} ")

    def test_release_build_without_optimization_stops(self):
        for flags in ("-DNDEBUG", "-O0 -DNDEBUG", "-DNDEBUG -O0"):
            with self.subTest(flags), tempfile.TemporaryDirectory() as build:
                result = subprocess.run(
                    ["cmake", "-S", SOURCE_DIR, "-B", build, "-DBUILD_TESTING=OFF",
                     f"-DCMAKE_CXX_FLAGS_RELEASE={flags}"], capture_output=True, text=True,
                    check=False)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("The Release build has no optimization flag",
                              " ".join(result.stderr.split()))

    def test_plain_ctest_without_the_release_tools(self):
        """A distribution's build with its tests, on a machine without lintian, dpkg-deb,
        GNU time, Wine or qemu: configure, build and ctest pass, and run the dialog's tests and
        no test of the project's own tools.
        The long searches are left out, since this build's compiler and flags are the outer
        build's, whose own run has them."""
        with tempfile.TemporaryDirectory() as scratch:
            tools = path_without_release_tools(os.path.join(scratch, "bin"))
            build = os.path.join(scratch, "build")
            env = {**os.environ, "PATH": tools}
            for command in (["cmake", "-S", SOURCE_DIR, "-B", build],
                            ["cmake", "--build", build, "--parallel", JOBS],
                            ["ctest", "--test-dir", build, f"-j{JOBS}", "--output-on-failure",
                             "-E", "ListDivisors(Plainly)?\\.(Agrees|Writes)"]):
                result = subprocess.run(command, env=env, capture_output=True, text=True,
                                        check=False)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            for test in ("program_through_pipes", "program_on_terminal",
                         "ReadNumber.FollowsTheReadingRules", "100% tests passed"):
                self.assertIn(test, result.stdout)
            # None of the project's own tools: the table of targets, the presets, the documents,
            # the checkers and the test command are tested with the release checks alone.
            for machinery in ("test_harness", "presets_follow_the_targets", "documents",
                              "test_command"):
                self.assertNotRegex(result.stdout, rf"Test +#[0-9]+: {machinery} ")


@unittest.skipUnless(PACKAGE == "ZIP", "the ZIP package is built for Windows")
class PackageZip(unittest.TestCase):
    def test_zip_carries_the_program_the_readme_and_the_license(self):
        with tempfile.TemporaryDirectory() as out:
            run("cpack", "-G", "ZIP", "-B", out, "--config",
                os.path.join(BUILD_DIR, "CPackConfig.cmake"))
            [package] = [name for name in os.listdir(out) if name.endswith(".zip")]
            self.assertEqual(package, f"teilermenge-{VERSION}-windows-x86_64.zip")
            with zipfile.ZipFile(os.path.join(out, package)) as archive:
                names = [os.path.basename(name) for name in archive.namelist()
                         if not name.endswith("/")]
            self.assertEqual(sorted(names), ["LICENSE", "README.md", "teilermenge.exe"])

    def test_program_keeps_windows_address_space_protections(self):
        """Randomised load address, with 64-bit entropy, and no code run from data; compiled
        with a stack protector, which the program calls, and checked buffer functions."""
        assert_compiled_with_hardening(self, "windows", "console/windows_console.cpp")
        program = os.path.join(BUILD_DIR, "teilermenge.exe")
        code = run(os.environ["OBJDUMP"], "-d", program).stdout.decode()
        self.assertRegex(code, r"call .*<__stack_chk_fail>")
        headers = run(os.environ["OBJDUMP"], "-p", program)
        flags = re.search(r"DllCharacteristics\s+\w+\n((?:\t+\w+\n)*)", headers.stdout.decode())
        self.assertEqual(sorted(flags[1].split()), ["DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"])
        # No link time, which would make every build of the same sources differ.
        self.assertRegex(headers.stdout.decode(), r"Time/Date\s+Thu Jan  1 00:00:00 1970\n")


if __name__ == "__main__":
    unittest.main()
