"""Checks the release files that scripts/release-files made from the tested builds:
- the folder holds exactly the files that the table of targets (cmake/targets.txt) names;
- a second set, made from a copy of the sources in another folder (SECOND_FOLDER/../sources,
  whose build trees must be there) by a builder with another umask, time zone and language, is
  the same byte for byte (the MSI aside), or diffoscope shows what differs;
- each program in them is the program that its target's tests ran: the same bytes, once
  stripped as the packages strip it, and every file of the web site the same as the tested
  site's; the source tarball, the Arch Linux package and its PKGBUILD the very files that
  the tested build tree made;
- the whole folder, where it also holds the files that the Debian 13 root made, and
  SHA256SUMS, which lists every other file with its checksum, as sha256sum -c checks it.

Usage: check_release_files.py [--only PRESET] FOLDER SECOND_FOLDER BUILD_ROOT
--only checks the files of one target alone.
Or: check_release_files.py --made-in-debian-13 FOLDER
checks that the folder holds exactly the release files of the targets that the test command on
Debian 12 builds in the Debian 13 root, which checked each there as above.
The names of each target's files are those that the table's reader, cmake/targets.cmake, gives.
"""

import filecmp
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import targets  # noqa: E402

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# wixl gives every installer a new package code, as Windows Installer wants of every new build;
# makepkg writes the folder that it built in into the Arch Linux package (.BUILDINFO).
NOT_REPRODUCIBLE = re.compile(r".*\.msi|.*\.pkg\.tar\.zst")
CHECKSUMS = "SHA256SUMS"


def differing(folder, second, names):
    """The names of the files that differ between the two folders, with what differs."""
    found = []
    for name in names:
        one, other = os.path.join(folder, name), os.path.join(second, name)
        if NOT_REPRODUCIBLE.fullmatch(name) or filecmp.cmp(one, other, shallow=False):
            continue
        found.append(name)
        try:
            print(subprocess.run(["diffoscope", "--text", "-", one, other], capture_output=True,
                                 text=True, check=False).stdout[:20000])
        except FileNotFoundError:
            print(f"{name} differs; diffoscope, which shows how, is not installed")
    return found


def cache_value(tree, name):
    with open(os.path.join(tree, "CMakeCache.txt"), encoding="utf-8") as cache:
        return re.search(rf"^{name}:[A-Z]+=(.*)$", cache.read(), re.MULTILINE)[1]


def stripped(tree, program):
    """The tree's program as the packages strip it: with the build's own strip tool, at the
    release's time (which strip writes into a Windows program's header)."""
    with open(os.path.join(tree, "cpack-options.cmake"), encoding="utf-8") as options:
        epoch = re.search(r"set\(ENV\{SOURCE_DATE_EPOCH\} (\d+)\)", options.read())[1]
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "stripped")
        subprocess.run([cache_value(tree, "CMAKE_STRIP"), "-o", out, os.path.join(tree, program)],
                       check=True, env={**os.environ, "SOURCE_DATE_EPOCH": epoch})
        with open(out, "rb") as file:
            return file.read()


def shipped_program(path):
    """The program inside a Debian package, an RPM or the Windows ZIP."""
    if path.endswith(".deb"):
        tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True,
                             check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(tar)) as archive:
            return archive.extractfile("./usr/bin/teilermenge").read()
    if path.endswith(".rpm"):
        cpio = subprocess.run(["rpm2cpio", path], capture_output=True, check=True).stdout
        return subprocess.run(["cpio", "-i", "--quiet", "--to-stdout", "./usr/bin/teilermenge"],
                              input=cpio, capture_output=True, check=True).stdout
    with zipfile.ZipFile(path) as archive:
        [name] = [name for name in archive.namelist() if name.endswith("/teilermenge.exe")]
        return archive.read(name)


def shipped_site(path):
    """Every file of the web site's ZIP, by its path inside the site's folder."""
    with zipfile.ZipFile(path) as archive:
        return {entry.split("/", 1)[1]: archive.read(entry) for entry in archive.namelist()
                if not entry.endswith("/")}


def tested_site(site):
    """Every file of the tested build's site, by its path inside it."""
    files = {}
    for place, _, names in os.walk(site):
        for name in names:
            with open(os.path.join(place, name), "rb") as file:
                files[os.path.relpath(os.path.join(place, name), site)] = file.read()
    return files


def is_tested(path, tree):
    """Whether the release file at path ships the program (or the site) that the build tree
    tested."""
    if path.endswith("-web.zip"):
        return shipped_site(path) == tested_site(os.path.join(tree, "site"))
    made_in_the_tree = {".tar.gz": "", ".pkg.tar.zst": "arch", "PKGBUILD": "arch"}
    for ending, place in made_in_the_tree.items():
        if path.endswith(ending):
            return filecmp.cmp(path, os.path.join(tree, place, os.path.basename(path)),
                               shallow=False)
    program = "teilermenge.exe" if path.endswith(".zip") else "teilermenge"
    return shipped_program(path) == stripped(tree, program)


def programs_not_tested(folder, builds, rows):
    """The release files whose program (or site file) is not the tested one."""
    wrong = []
    for row in rows:
        tree = os.path.join(builds, row["preset"])
        for name in row["release_files"]:
            path = os.path.join(folder, name)
            if name.endswith(".msi"):
                continue  # the installer's own test installs it and runs what it installed
            same = is_tested(path, tree)
            print(f"{name}: {'the tested one' if same else 'NOT the tested one'}"
                  f" ({os.path.relpath(tree, builds)})")
            if not same:
                wrong.append(name)
    return wrong


def checksums_wrong(folder, names):
    """What is wrong with the folder's SHA256SUMS: it must list exactly the names given, each
    with its checksum, as sha256sum -c checks them."""
    with open(os.path.join(folder, CHECKSUMS), encoding="utf-8") as sums:
        listed = sorted(line.split("  ", 1)[1] for line in sums.read().splitlines())
    if listed != names:
        return f"lists {listed}"
    result = subprocess.run(["sha256sum", "--check", "--strict", CHECKSUMS], cwd=folder,
                            capture_output=True, text=True, check=False)
    return result.stdout + result.stderr if result.returncode else None


def files_in(folder):
    return sorted(name for name in os.listdir(folder)
                  if os.path.getsize(os.path.join(folder, name)) > 0) if os.path.isdir(folder) else []


def second_trees_missing(second, builds, rows):
    """The targets whose second build made no tree of its own: none in the copy of the sources
    beside SECOND_FOLDER, or one built from the tested trees' sources."""
    sources = os.path.join(os.path.dirname(os.path.abspath(second)), "sources")
    missing = []
    for row in rows:
        tree = os.path.join(sources, "build", row["preset"])
        if not os.path.exists(os.path.join(tree, "CMakeCache.txt")):
            missing.append(row["preset"])
            continue
        home = os.path.realpath(cache_value(tree, "CMAKE_HOME_DIRECTORY"))
        tested = os.path.join(builds, row["preset"])
        if home != os.path.realpath(sources) or (
                os.path.exists(os.path.join(tested, "CMakeCache.txt"))
                and home == os.path.realpath(cache_value(tested, "CMAKE_HOME_DIRECTORY"))):
            missing.append(row["preset"])
    return missing


def check(arguments):
    """0 where the files passed, 1 where they did not."""
    table = targets.rows()
    if arguments[0] == "--made-in-debian-13":
        expected = sorted(name for row in table if row["in_debian_13_root"]
                          for name in row["release_files"])
        found = files_in(arguments[1])
        print("\n".join(found))
        if found != expected:
            print(f"the Debian 13 root was to make {expected}")
            return 1
        print(f"files made in the Debian 13 root checked: {len(found)}")
        return 0
    rows = [row for row in table if row["built_here"]]
    # The whole folder: with the Debian 13 root's files and the checksums.
    whole = arguments[0] != "--only"
    if not whole:
        rows = [row for row in table if row["preset"] == arguments[1]]
        arguments = arguments[2:]
    folder, second, builds = arguments
    expected = sorted(name for row in rows for name in row["release_files"])
    found = files_in(folder)
    print("\n".join(found))
    elsewhere = []
    if whole:
        elsewhere = [name for row in table if row["in_debian_13_root"]
                     for name in row["release_files"]]
        if found != sorted(expected + elsewhere + [CHECKSUMS]):
            print(f"the table of targets names {sorted(expected + elsewhere + [CHECKSUMS])}")
            return 1
        wrong = checksums_wrong(folder, sorted(expected + elsewhere))
        if wrong:
            print(f"{CHECKSUMS}: {wrong}")
            return 1
        found = expected
    elif found != expected:
        print(f"the table of targets names {expected}")
        return 1
    missing = second_trees_missing(second, builds, [row for row in rows if row["release_files"]])
    if missing:
        print(f"the second build made no tree of its own, from a copy of the sources, for {missing}")
        return 1
    if sorted(os.listdir(second)) != found:
        print(f"the second build made {sorted(os.listdir(second))}")
        return 1
    differ = differing(folder, second, found)
    if differ:
        print(f"the two builds differ in {differ}")
        return 1
    print("the two builds made the same files, the MSI aside")
    wrong = programs_not_tested(folder, builds, rows)
    if wrong:
        print(f"not the tested programs: {wrong}")
        return 1
    print(f"release files checked: {len(found) + len(elsewhere) + whole}")
    return 0


def main():
    return check(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
