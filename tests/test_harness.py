"""The tests' own tools, tested: a filtered GoogleTest run fails where a pattern runs no test,
the node check fails clearly on too old a node, a relative program path works from the
folder that CONTRIBUTING.md names, also in the tests that change into folders of their own;
and the release check and the scan-loop check, each on fixtures made to fail it and on the
same fixtures mended."""

import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
UNIT_TESTS = os.environ.get("UNIT_TESTS", "")
PROGRAM = os.environ.get("TEILERMENGE", "")
# The build's own binary tools, for a shipped program made from the tested one.
STRIP = os.environ.get("STRIP") or "strip"
OBJCOPY = os.environ.get("OBJCOPY") or "objcopy"

sys.path.insert(0, HERE)
import check_release_files  # noqa: E402
import check_scan_loop  # noqa: E402
import check_test_list  # noqa: E402

sys.path.insert(0, os.path.join(SOURCE_DIR, "scripts"))
import targets  # noqa: E402


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, check=False, timeout=120,
                          **kwargs)


class FilteredGoogleTest(unittest.TestCase):
    def filtered(self, patterns):
        return run([sys.executable, os.path.join(HERE, "filtered_gtest.py"), patterns,
                    UNIT_TESTS])

    def test_every_pattern_runs_a_test(self):
        result = self.filtered("ReadNumber.*:IsWholeKey.*")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_pattern_that_matches_no_test_fails(self):
        result = self.filtered("ReadNumber.*:ListDivisors.NoSuchTest*")
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("no test ran for ListDivisors.NoSuchTest*", result.stdout)


class NodeCheck(unittest.TestCase):
    def check_with_node(self, version):
        with tempfile.TemporaryDirectory() as folder:
            node = os.path.join(folder, "node")
            with open(node, "w", encoding="ascii") as script:
                script.write(f"#!/bin/sh\necho {version}\n")
            os.chmod(node, 0o755)
            return run([sys.executable, os.path.join(SOURCE_DIR, "scripts/check-node")],
                       cwd=SOURCE_DIR,
                       env={**os.environ, "PATH": folder + os.pathsep + os.environ["PATH"]})

    def test_too_old_a_node_is_named_with_what_needs_a_newer_one(self):
        result = self.check_with_node("v16.20.2")
        self.assertNotEqual(result.returncode, 0)
        self.assertRegex(result.stderr,
                         r"^node v16\.20\.2 is too old for the web page's npm packages: "
                         r"\S+ needs node 18 or later\n$")

    def test_a_new_enough_node_passes(self):
        for version in ("v18.19.0", "v20.20.2", "v24.0.0"):
            with self.subTest(version):
                result = self.check_with_node(version)
                self.assertEqual(result.returncode, 0, result.stderr)


class RelativeProgramPath(unittest.TestCase):
    def test_a_shell_test_finds_the_program_by_a_path_relative_to_the_tests(self):
        """As CONTRIBUTING.md runs one test: from tests/, TEILERMENGE=../build/..., with a
        shell whose job changes into a folder of its own."""
        relative = os.path.relpath(PROGRAM, HERE)
        result = run([sys.executable, "-m", "unittest",
                      "test_terminal.JobControlInShells.test_stopped_during_the_wait_then_continued"],
                     cwd=HERE, env={**os.environ, "TEILERMENGE": relative})
        self.assertEqual(result.returncode, 0, result.stderr)


def scratch_folder(test):
    folder = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, folder)
    return folder


class ReleaseFilesCheck(unittest.TestCase):
    def test_two_builds_that_differ_by_one_byte(self):
        folder, second = scratch_folder(self), scratch_folder(self)
        names = ["teilermenge_1.0.0_amd64.deb", "teilermenge-1.0.0-x64.msi"]
        for name in names:
            for place, last in ((folder, b"\x00"), (second, b"\x00")):
                with open(os.path.join(place, name), "wb") as file:
                    file.write(b"!<arch>\n" + last)
        self.assertEqual(check_release_files.differing(folder, second, names), [])
        # One byte of the second build's package differs; the MSI differs by design.
        for name in names:
            with open(os.path.join(second, name), "r+b") as file:
                file.seek(-1, os.SEEK_END)
                file.write(b"\x01")
        self.assertEqual(check_release_files.differing(folder, second, names), [names[0]])

    def test_the_files_made_in_the_debian_13_root(self):
        """On Debian 12 the test command takes those targets' files from the Debian 13 root:
        each of them, and nothing else, must have come from there. On Debian 13 (a made-up
        release here) none do."""
        version = targets.version()
        # Written out, not computed by the table's reader.
        from_the_root = {"12": [f"teilermenge_{version}_riscv64.deb",
                                f"teilermenge-{version}-1.riscv64.rpm",
                                f"teilermenge_{version}_loong64.deb",
                                f"teilermenge-{version}-1.loongarch64.rpm"], "13": []}
        for release, names in from_the_root.items():
            folder = scratch_folder(self)
            check = [sys.executable, os.path.join(SOURCE_DIR, "tests", "check_release_files.py"),
                     "--made-in-debian-13", folder]
            env = {**os.environ, "TEILERMENGE_DEBIAN_RELEASE": release}
            for name in names:
                with open(os.path.join(folder, name), "wb") as file:
                    file.write(b"!<arch>\n")
            with self.subTest(release=release):
                self.assertEqual(run(check, env=env).returncode, 0)
            for wrong in names[:1] + [f"teilermenge_{version}_sparc64.deb"]:
                with self.subTest(release=release, wrong=wrong):
                    path = os.path.join(folder, wrong)
                    if os.path.exists(path):
                        os.remove(path)
                    else:
                        with open(path, "wb") as file:
                            file.write(b"!<arch>\n")
                    self.assertEqual(run(check, env=env).returncode, 1)

    def test_the_second_builds_own_trees(self):
        """Each second build made its tree in the copy of the sources beside its files, from that
        copy: as it should, then with no tree there, and with one made from the tested sources."""
        root = scratch_folder(self)
        tested_sources, copy = os.path.join(root, "tested"), os.path.join(root, "again", "sources")
        second = os.path.join(root, "again", "release-files")

        def tree(place, home):
            os.makedirs(place, exist_ok=True)
            with open(os.path.join(place, "CMakeCache.txt"), "w", encoding="utf-8") as cache:
                cache.write(f"CMAKE_HOME_DIRECTORY:INTERNAL={home}\n")

        builds = os.path.join(tested_sources, "build")
        tree(os.path.join(builds, "gcc"), tested_sources)
        rows = [{"preset": "gcc"}]
        self.assertEqual(check_release_files.second_trees_missing(second, builds, rows), ["gcc"])
        tree(os.path.join(copy, "build", "gcc"), copy)
        self.assertEqual(check_release_files.second_trees_missing(second, builds, rows), [])
        tree(os.path.join(copy, "build", "gcc"), tested_sources)
        self.assertEqual(check_release_files.second_trees_missing(second, builds, rows), ["gcc"])

    def test_the_checksums(self):
        """SHA256SUMS lists every other release file with its checksum: as made, then with a
        file changed after, and with one left out."""
        folder = scratch_folder(self)
        names = ["PKGBUILD", "teilermenge-1.0.0.tar.gz"]
        for name in names:
            with open(os.path.join(folder, name), "wb") as file:
                file.write(name.encode())
        sums = run(["sha256sum", *names], cwd=folder).stdout
        with open(os.path.join(folder, "SHA256SUMS"), "w", encoding="ascii") as file:
            file.write(sums)
        self.assertIsNone(check_release_files.checksums_wrong(folder, names))
        self.assertIn("lists", check_release_files.checksums_wrong(folder, names + ["other"]))
        with open(os.path.join(folder, names[1]), "ab") as file:
            file.write(b"!")
        self.assertIn("FAILED", check_release_files.checksums_wrong(folder, names))

    def test_a_shipped_site_other_than_the_tested_one(self):
        """The site's ZIP against the tested site, file by file: the same, one file's content
        changed under its name, one file more."""
        tree = scratch_folder(self)
        site = {"index.html": b"<!doctype html>", "xterm/xterm.js": b"export {};"}
        for name, content in site.items():
            os.makedirs(os.path.dirname(os.path.join(tree, "site", name)), exist_ok=True)
            with open(os.path.join(tree, "site", name), "wb") as file:
                file.write(content)
        shipped = os.path.join(tree, "teilermenge-1.0.0-web.zip")
        for files, same in ((site, True), ({**site, "index.html": b"<!doctype HTML>"}, False),
                            ({**site, "extra.js": b""}, False)):
            with self.subTest(files=sorted(files), same=same):
                with zipfile.ZipFile(shipped, "w") as archive:
                    for name, content in files.items():
                        archive.writestr(f"teilermenge-1.0.0-web/{name}", content)
                self.assertEqual(check_release_files.is_tested(shipped, tree), same)

    def test_a_shipped_program_other_than_the_tested_one(self):
        """A Windows ZIP whose program is the tested one, stripped as the packages strip it;
        then one that carries one more section."""
        tree = scratch_folder(self)
        shutil.copy(PROGRAM, os.path.join(tree, "teilermenge.exe"))
        with open(os.path.join(tree, "CMakeCache.txt"), "w", encoding="utf-8") as cache:
            cache.write(f"CMAKE_STRIP:FILEPATH={shutil.which(STRIP)}\n")
        with open(os.path.join(tree, "cpack-options.cmake"), "w", encoding="utf-8") as options:
            options.write("set(ENV{SOURCE_DATE_EPOCH} 1700000000)\n")
        tested = os.path.join(tree, "tested")
        subprocess.run([STRIP, "-o", tested, PROGRAM], check=True)
        other = os.path.join(tree, "other")
        note = os.path.join(tree, "note")
        with open(note, "wb") as file:
            file.write(b"one more section")
        subprocess.run([OBJCOPY, "--add-section", f".note.extra={note}", tested, other],
                       check=True)
        for program, same in ((tested, True), (other, False)):
            with self.subTest(same=same):
                shipped = os.path.join(tree, "teilermenge-1.0.0-windows-x86_64.zip")
                with zipfile.ZipFile(shipped, "w") as archive:
                    archive.write(program, "teilermenge-1.0.0-windows-x86_64/teilermenge.exe")
                self.assertEqual(check_release_files.is_tested(shipped, tree), same)


def disassembly(function, loop, before=("push %ebx",), after=("ret",)):
    """A function's disassembly as objdump prints it, with a loop of the instructions given
    that a jump back to the loop's first closes."""
    lines = [f"00000000 <{function}>:"]
    address = 0
    for text in before:
        lines.append(f"  {address:x}:\t{text}")
        address += 4
    start = address
    for text in loop:
        lines.append(f"  {address:x}:\t{text}")
        address += 4
    lines.append(f"  {address:x}:\tjne    {start:x} <{function}+0x{start:x}>")
    address += 4
    for text in after:
        lines.append(f"  {address:x}:\t{text}")
        address += 4
    return "\n".join(lines) + "\n"


class ScanLoopCheck(unittest.TestCase):
    """The 128-bit scan of 32-bit x86, as its loop of 9 instructions with the jump."""

    SCAN = "(anonymous namespace)::any_remainder_is_zero_128(unsigned int, unsigned int)"
    LOOP = ["movdqa %xmm1,%xmm0", "pmuludq %xmm2,%xmm0", "psrlq  $0x20,%xmm0", "paddd  %xmm3,%xmm1",
            "pcmpeqd %xmm4,%xmm0", "por    %xmm0,%xmm5", "add    $0x4,%eax", "cmp    %edx,%eax"]

    def faults(self, loop):
        return check_scan_loop.faults([disassembly(self.SCAN, loop)], {128: 9})[1]

    def test_the_loop_as_the_table_says(self):
        self.assertEqual(self.faults(self.LOOP), [])

    def test_a_loop_longer_than_the_table_says(self):
        self.assertEqual(self.faults(self.LOOP + ["nop"]),
                         ["the 128-bit loop has 10 instructions, more than 9"])
        # One shorter is what a better compiler makes.
        self.assertEqual(self.faults(self.LOOP[1:]), [])

    def test_a_loop_that_uses_the_stack(self):
        for spill in ("movdqa %xmm6,0x10(%esp)", "movdqa (%esp),%xmm6",
                      "paddd  0x20(%esp,%eax,4),%xmm6", "movaps %xmm6,-0x28(%rbp)",
                      "str q8, [sp, #16]"):
            with self.subTest(spill):
                self.assertEqual(self.faults(self.LOOP[:-1] + [spill]),
                                 ["the 128-bit loop uses the stack"])

    def test_a_loop_that_uses_the_stack_on_each_processor(self):
        """Each processor's stack pointer, as objdump writes it: POWER's r1 (also as the
        base or index of an indexed load or store), MIPS's sp, IBM Z's r15, RISC-V's sp; and
        registers that merely look alike."""
        spills = ["stxv vs63,-16(r1)", "stxvd2x vs63,r1,r9", "lxvd2x vs0,r9,r1", "addi r9,r1,-16",
                  "st.d $w0,16(sp)", "sd ra,8($sp)", "vst %v24,160(%r15)",
                  "vl %v0,168(%r0,%r15)", "vs1r.v v1,(sp)"]
        for spill in spills:
            with self.subTest(spill):
                self.assertEqual(self.faults(self.LOOP[:-1] + [spill]),
                                 ["the 128-bit loop uses the stack"])
        for other in ("addi r10,r11,16", "lxvd2x vs0,r10,r11", "vl %v0,0(%r2)", "ld a5,8(s1)",
                      "st.d $w0,16(a1)"):
            with self.subTest(other):
                self.assertEqual(self.faults(self.LOOP[:-1] + [other]), [])

    def test_a_scan_missing(self):
        self.assertEqual(check_scan_loop.faults([disassembly("other()", self.LOOP)], {128: 9})[1],
                         ["no 128-bit loop"])
        # One width of two there: the other is named.
        self.assertEqual(check_scan_loop.faults([disassembly(self.SCAN, self.LOOP)],
                                                {256: 9, 128: 9})[1], ["no 256-bit loop"])

    def test_a_loongarch_listing(self):
        # Its alignment before a function, its local labels and its assembler's own (L0^A)
        # are named like functions, and its jumps give their target after the offset.
        scan = "any_remainder_is_zero_256_lasx(unsigned int, unsigned int, unsigned int)"
        loop = ["addi.w      \t$t0, $t0, -16", "xvmin.h     \t$xr10, $xr10, $xr2",
                "xvsub.h     \t$xr2, $xr2, $xr0"]

        def listing(body, name=scan):
            return "\n".join([f"0000000000000000 <{name}-0x4>:", "   0:\tnop", "",
                              f"0000000000000004 <{name}>:", "", "0000000000000004 <L0^A>:",
                              "   4:\tmove        \t$t3, $a0", "", "0000000000000008 <.L3>:"]
                             + [f"  {8 + 4 * k:x}:\t{text}" for k, text in enumerate(body)]
                             + [f"  {8 + 4 * len(body):x}:\tbltu        \t$t1, $t0, "
                                f"-{4 * len(body)}\t# 8 <.L3>", "  40:\tjr          \t$ra"])

        loops, wrong = check_scan_loop.faults([listing(loop)], {256: 4})
        self.assertEqual((len(loops[256]), wrong), (4, []))
        self.assertEqual(check_scan_loop.faults([listing(loop + ["xvst  $xr1, $sp, 32"])],
                                                {256: 5})[1], ["the 256-bit loop uses the stack"])
        # The scan's own loop, not that of the 32-bit scan it calls, before or after it.
        whole_lanes = listing(loop + ["xvor.v      \t$xr9, $xr9, $xr1"] * 3,
                              scan.replace("(", "_in_whole_lanes(", 1))
        for listings in ([whole_lanes, listing(loop)], [listing(loop), whole_lanes]):
            self.assertEqual(len(check_scan_loop.faults(listings, {256: 4})[0][256]), 4)



class ReleaseFilesCommand(unittest.TestCase):
    def test_a_target_that_makes_none_is_an_error_naming_those_that_do(self):
        out = scratch_folder(self)
        result = run([os.path.join(SOURCE_DIR, "scripts", "release-files"), "--only", "nosuch",
                      out], env={**os.environ, "TEILERMENGE_DEBIAN_RELEASE": "12"})
        self.assertEqual(result.returncode, 2)
        self.assertIn("no target nosuch makes release files here; those that do: gcc aarch64",
                      result.stderr)
        self.assertEqual(os.listdir(out), [])


class TestList(unittest.TestCase):
    """The check of the test command's one ctest list, on a made-up list: as it should be, then
    with each fault that ctest's exit status would not show."""

    TESTS = [
        ("gcc/ReadNumber.FollowsTheReadingRules", {"LABELS": ["gcc", "unit"],
                                                   "FAIL_REGULAR_EXPRESSION": ["x"]}),
        ("gcc/program_on_terminal", {"LABELS": ["gcc", "terminal"], "RESOURCE_GROUPS": [
            {"requirements": [{".type": "cores", "slots": 1}]}]}),
        ("wasm/page_modules", {"LABELS": ["wasm", "unit"]}),
        ("release/files", {"LABELS": ["release"]}),
    ]

    def faults(self, change=None, trees=("gcc", "wasm"), release_checks=True):
        tests = [(name, dict(properties)) for name, properties in self.TESTS]
        if change:
            change(tests)
        return check_test_list.faults(tests, trees, release_checks)

    def test_as_listed(self):
        self.assertEqual(self.faults(), [])

    def test_each_fault(self):
        faults = [
            ("a test disabled", lambda tests: tests[1][1].update(DISABLED=True),
             ["gcc/program_on_terminal: disabled"]),
            ("a test that can be skipped by its exit status",
             lambda tests: tests[3][1].update(SKIP_RETURN_CODE=77),
             ["release/files: can end as skipped (SKIP_RETURN_CODE)"]),
            ("a terminal test without its core",
             lambda tests: tests[1][1].update(RESOURCE_GROUPS=[]),
             ["gcc/program_on_terminal: labelled ['terminal'], takes no core"]),
            ("a tree's tests dropped", lambda tests: tests.pop(2), ["wasm: none of its tests is listed"]),
            ("the release checks dropped", lambda tests: tests.pop(3), ["no release check is listed"]),
        ]
        for fault, change, said in faults:
            with self.subTest(fault):
                self.assertEqual(self.faults(change), said)

    def test_a_tree_that_was_not_built_is_named_by_its_own_test(self):
        self.assertEqual(self.faults(lambda tests: tests.append(("clang/built", {}))
                                     , trees=("gcc", "wasm", "clang")), [])

    def test_a_partial_run_may_skip(self):
        change = lambda tests: tests[3][1].update(SKIP_RETURN_CODE=77)  # noqa: E731
        self.assertEqual(self.faults(change, release_checks=False), [])

    def test_the_tests_that_ended_as_skipped(self):
        """Read off ctest's own log of a run, as it writes it."""
        log = "\n".join([
            "1/3 Testing: gcc/ReadNumber.FollowsTheReadingRules", "Output:", "[  PASSED  ] 1 test.",
            "Test Passed.", "2/3 Testing: gcc/ListDivisors.IsBuiltForTheWidthsOfItsRow",
            "Output:", "[  SKIPPED ] 1 test", "Test Pass Reason:",
            "Skip regular expression found in output. Regex=[\\[  SKIPPED \\]]",
            "3/3 Testing: release/files", "Test Passed."])
        self.assertEqual(check_test_list.skipped(log), ["gcc/ListDivisors.IsBuiltForTheWidthsOfItsRow"])


class DebianThirteenRoot(unittest.TestCase):
    """The Debian 13 part's root is up to date while its stamp names the very packages that it
    installs now, and is a week old at most; on Debian 13 itself the part has nothing to do,
    and says it skipped."""

    def test_on_debian_13_it_skips(self):
        for option in ([], ["--make-root"], ["--target", "riscv64"]):
            with self.subTest(option=option):
                result = run([os.path.join(SOURCE_DIR, "scripts", "test-on-debian-13"), *option],
                             env={**os.environ, "TEILERMENGE_DEBIAN_RELEASE": "13",
                                  "DEBIAN_13_ROOT": "/nonexistent"})
                self.assertEqual(result.returncode, 77, result.stdout + result.stderr)
                self.assertIn("(skipped)", result.stdout)

    def test_the_stamp(self):
        root = scratch_folder(self)
        env = {**os.environ, "DEBIAN_13_ROOT": root, "TEILERMENGE_DEBIAN_RELEASE": "12"}
        script = os.path.join(SOURCE_DIR, "scripts", "test-on-debian-13")
        packages = run([script, "--packages"], env=env).stdout.strip()
        self.assertIn("g++", packages.split())
        # The compilers of the targets that it builds for Debian 12, written out.
        for compiler in ("g++-riscv64-linux-gnu", "g++-loongarch64-linux-gnu"):
            self.assertIn(compiler, packages.split())
        os.makedirs(os.path.join(root, "etc"))
        open(os.path.join(root, "etc", "debian_version"), "w", encoding="ascii").close()
        stamp = os.path.join(root, "var", "lib", "apt", "periodic", "teilermenge-updated")
        os.makedirs(os.path.dirname(stamp))
        for stamped, age, current in ((packages, 0, True), (packages.rsplit(" ", 1)[0], 0, False),
                                      (packages + " extra", 0, False), (packages, 8, False)):
            with self.subTest(stamped=stamped[-20:], age=age):
                with open(stamp, "w", encoding="ascii") as file:
                    file.write(stamped + "\n")
                when = time.time() - age * 86400
                os.utime(stamp, (when, when))
                self.assertEqual(run([script, "--root-is-current"], env=env).returncode,
                                 0 if current else 1)


class TableOfTargets(unittest.TestCase):
    """Every reader of the table of targets reads it by column name: on a copy of the table
    with a made-up column in the middle and a made-up target's row, the test command's
    workflows, the installer's packages, the release files and the presets follow the new row,
    and the CMake reader finds each row's values as before."""

    ROW = {"preset": "sparc64", "triplet": "sparc64-linux-gnu", "debian": "sparc64",
           "debian_releases": "12,13", "rpm": "sparc64", "elf": "64be:43", "control_flow": "-",
           "libraries": "download", "emulator": "qemu-sparc64", "cpu": "-", "narrower_cpu": "-",
           "widths": "128,32", "sample": "small", "files": "deb,rpm",
           "packages": "g++-sparc64-linux-gnu,libc6-dev-sparc64-cross", "loop": "128:12"}
    FILES = ["scripts/targets.py", "scripts/make-presets", "cmake/targets.txt",
             "cmake/targets.cmake", "CMakeLists.txt"]

    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root, True)
        for name in self.FILES:
            os.makedirs(os.path.join(self.root, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE_DIR, name), os.path.join(self.root, name))
        table = os.path.join(self.root, "cmake", "targets.txt")
        with open(table, encoding="utf-8") as file:
            lines = file.read().splitlines()
        header = max(number for number, line in enumerate(lines)
                     if line.startswith("# preset ") and "triplet" in line.split())
        columns = lines[header][2:].split()
        for number in range(header, len(lines)):
            words = lines[number].split()
            at = words.index("triplet") + 1 if number == header else columns.index("triplet") + 1
            lines[number] = " ".join(words[:at] + ["note" if number == header else "x"]
                                     + words[at:])
        lines.append(" ".join([self.ROW[columns[0]], self.ROW["triplet"], "y"]
                              + [self.ROW[column] for column in columns[2:]]))
        with open(table, "w", encoding="utf-8") as file:
            file.write("\n".join(lines) + "\n")

    def printed(self, *columns):
        return subprocess.run([sys.executable, os.path.join(self.root, "scripts", "targets.py"),
                               *columns], check=True, capture_output=True,
                              text=True).stdout.splitlines()

    def cmake_row(self, triplet):
        script = os.path.join(self.root, "row.cmake")
        with open(script, "w", encoding="utf-8") as file:
            file.write(f"set(gnu_type {triplet})\n"
                       f"include({self.root}/cmake/targets.cmake)\n"
                       "target_row(${gnu_type})\n"
                       "message(\"${row_preset}|${row_debian}|${row_emulator}|${row_sample}|"
                       "${TEILERMENGE_EMULATED_VECTOR_WIDTHS}|${TEILERMENGE_NARROWER_VECTOR_WIDTHS}|${TEILERMENGE_SCAN_LOOP}\")\n")
        return subprocess.run(["cmake", "-P", script], check=True, capture_output=True,
                              text=True).stderr.strip()

    def test_the_lists_follow_a_new_row(self):
        self.assertEqual(self.printed("preset")[-1], "sparc64")
        self.assertIn("g++-sparc64-linux-gnu,libc6-dev-sparc64-cross",
                      self.printed("packages"))
        self.assertIn("sparc64 download", self.printed("preset", "libraries"))
        self.assertEqual(self.printed("files", "preset")[-2:], ["site wasm", "deb,rpm sparc64"])
        subprocess.run([sys.executable, os.path.join(self.root, "scripts", "make-presets")],
                       check=True)
        with open(os.path.join(self.root, "CMakePresets.json"), encoding="utf-8") as file:
            presets = json.load(file)
        [preset] = [preset for preset in presets["configurePresets"]
                    if preset["name"] == "sparc64"]
        self.assertEqual(preset["toolchainFile"], "${sourceDir}/cmake/sparc64-linux-gnu.cmake")
        self.assertIn("sparc64", [workflow["name"] for workflow in presets["workflowPresets"]])

    def test_the_rows_of_each_release(self):
        """Written out: which targets Debian 12 and 13 build, and which the Debian 13 root
        builds for Debian 12."""
        def printed(release, *columns):
            return subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "scripts", "targets.py"),
                                   *columns], check=True, capture_output=True, text=True,
                                  env={**os.environ, "TEILERMENGE_DEBIAN_RELEASE": release}
                                  ).stdout.split()
        self.assertEqual(printed("12", "--debian-13-root", "preset"), ["riscv64", "loong64"])
        self.assertEqual(printed("13", "--debian-13-root", "preset"), [])
        self.assertEqual(printed("12", "--elsewhere", "preset"), ["riscv64", "loong64"])
        self.assertEqual(printed("13", "--elsewhere", "preset"), ["mips64el", "mipsel"])
        self.assertEqual(printed("13", "--release"), ["13"])

    def test_the_release_files_follow_a_new_row(self):
        path = os.path.join(self.root, "scripts", "targets.py")
        module_spec = importlib.util.spec_from_file_location("copied_targets", path)
        copied = importlib.util.module_from_spec(module_spec)
        module_spec.loader.exec_module(copied)
        version = targets.version()
        names = copied.release_files()
        self.assertIn(f"teilermenge_{version}_sparc64.deb", names)
        self.assertIn(f"teilermenge-{version}-1.sparc64.rpm", names)
        self.assertEqual(len(names), len(targets.release_files()) + 2)

    def test_cmake_reads_each_row_by_column_name(self):
        self.assertEqual(self.cmake_row("sparc64-linux-gnu"),
                         "sparc64|sparc64|qemu-sparc64|small|128 32|32|128:12")
        self.assertEqual(self.cmake_row("aarch64-linux-gnu"),
                         "aarch64|arm64|qemu-aarch64|full|128 32|32|128:17")
        # The narrower processor's widths: the first one's less the widest.
        self.assertEqual(self.cmake_row("loongarch64-linux-gnu"),
                         "loong64|loong64|qemu-loongarch64|small|256 128 32|128 32|256:16,128:16")
        self.assertEqual(self.cmake_row("-"),
                         "gcc|amd64|-|-|512 256 128 32|256 128 32|512:16,256:16,128:16")


if __name__ == "__main__":
    unittest.main()
