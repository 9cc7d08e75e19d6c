"""The documents stay true to the sources: every link, file, preset and target they name is
there, the users' table of platforms (doc/platforms.md) has every target of the table of targets, and figures
of time and size are in doc/speed.md only, where each comes with its processor and date."""

import glob
import json
import os
import re
import shutil
import sys
import tempfile
import unittest

SOURCE_DIR = os.path.abspath(os.environ.get("SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "scripts"))
import targets  # noqa: E402

DOCUMENTS = ["README.md", "CONTRIBUTING.md", "NEWS.md"] + sorted(
    os.path.relpath(path, SOURCE_DIR)
    for path in glob.glob(os.path.join(SOURCE_DIR, "doc", "*.md")))
FOLDERS = ("bench", "cmake", "console", "dialog", "divisors", "doc", "packaging", "scripts",
           "tests", "web")
# A path in backticks, from one of the source folders; <...>, *, VERSION and the like stand for
# any name.
PATH = re.compile(r"`((?:%s)/[^`\s]*)`" % "|".join(FOLDERS))
LINK = re.compile(r"\]\(([^)\s]+)\)")
PRESET = re.compile(r"--preset[ =]([a-z0-9-]+)")
# A time or a size that something measured: a figure that drifts.
FIGURE = re.compile(r"\b\d+(?:[.,]\d+)?\s?(?:ms|s|sec|seconds?|min|minutes?|hours?|KB|MB|KiB|MiB"
                    r"|GB)\b|\btried here\b|\bhere,? (?:took|takes|measured)\b")


def text_of(document, root=SOURCE_DIR):
    with open(os.path.join(root, document), encoding="utf-8") as file:
        return file.read()


def headings_of(document, root=SOURCE_DIR):
    """GitHub's anchors of a Markdown file's headings."""
    anchors = set()
    for line in text_of(document, root).splitlines():
        if line.startswith("#"):
            title = line.lstrip("#").strip().lower()
            anchors.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return anchors


def broken_links(documents, root=SOURCE_DIR):
    """Each link of the documents to a file or heading that is not there, as document: link."""
    broken = []
    for document in documents:
        for target in LINK.findall(text_of(document, root)):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(document), path)) \
                if path else document
            if not os.path.exists(os.path.join(root, resolved)):
                broken.append(f"{document}: {target} (no such file)")
            elif anchor and anchor not in headings_of(resolved, root):
                broken.append(f"{document}: {target} (no such heading)")
    return broken


def stray_figures(documents, root=SOURCE_DIR):
    """Each line outside doc/speed.md that states a measured figure, as document:line: text;
    and each section of doc/speed.md whose figures come without a date or a processor."""
    stray = []
    speed = os.path.join("doc", "speed.md")
    for document in documents:
        if document == speed:
            continue
        for number, line in enumerate(text_of(document, root).splitlines(), 1):
            if FIGURE.search(line):
                stray.append(f"{document}:{number}: {line}")
    if speed in documents:
        for section in re.split(r"\n## ", text_of(speed, root))[1:]:
            if FIGURE.search(section) and not (
                    re.search(r"\b20\d\d-\d\d-\d\d\b", section)
                    and re.search(r"AMD|Intel|ARM|processor", section)):
                stray.append(f"{speed}: section {section.splitlines()[0]!r} without its "
                             "processor and date")
    return stray


def exists(path):
    pattern = re.sub(r"<[^>]*>|\*|VERSION|PRESET|ARCH|PROCESSOR|NAME|FILE", "*", path)
    return bool(glob.glob(os.path.join(SOURCE_DIR, pattern.rstrip("/"))))


class Documents(unittest.TestCase):
    def test_links_lead_to_files_and_headings_that_are_there(self):
        self.assertEqual(broken_links(DOCUMENTS), [])

    def test_files_named_are_there(self):
        for document in DOCUMENTS:
            for path in PATH.findall(text_of(document)):
                with self.subTest(document=document, path=path):
                    self.assertTrue(exists(path), f"{document} names {path}")

    def test_presets_named_are_there(self):
        with open(os.path.join(SOURCE_DIR, "CMakePresets.json"), encoding="utf-8") as file:
            presets = json.load(file)
        names = {preset["name"] for kind in presets.values() if isinstance(kind, list)
                 for preset in kind}
        workflows = {preset["name"] for preset in presets["workflowPresets"]}
        for document in DOCUMENTS:
            text = text_of(document)
            for name in PRESET.findall(text):
                with self.subTest(document=document, preset=name):
                    self.assertIn(name, names)
            for line in re.findall(r"scripts/test-everything((?: [a-z0-9-]+)+)", text):
                for name in line.split():
                    with self.subTest(document=document, workflow=name):
                        self.assertIn(name, workflows)

    def test_platforms_for_users_are_the_targets(self):
        """Each Linux target's Debian and RPM architecture, in the users' table of platforms,
        and nothing else."""
        table = text_of("doc/platforms.md").split("## Where it runs", 1)[1].split("\n## ", 1)[0]
        named = re.findall(r"`([a-z0-9_]+)` \.deb, `([a-z0-9_]+)` \.rpm", table)
        expected = [(row["debian"], row["rpm"]) for row in targets.rows()
                    if row["debian"] != "-"]
        self.assertEqual(sorted(named), sorted(expected))
        for row in targets.rows():
            if "msi" in row["files"].split(","):
                self.assertIn(".msi", table)
            if "site" in row["files"].split(","):
                self.assertIn("the site", table)

    def test_figures_only_in_speed_with_processor_and_date(self):
        self.assertEqual(stray_figures(DOCUMENTS), [])


class TheChecksThemselves(unittest.TestCase):
    """The checks above on documents made to break them, and on the same documents mended."""

    def documents(self, files):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        for name, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as file:
                file.write(text)
        return root

    def test_a_link_to_a_missing_heading_or_file(self):
        speed = "# Speed\n\n## How it is measured\n"
        for link, broken in (("doc/speed.md#how-it-is-measured", []),
                             ("doc/speed.md#how-it-was-measured",
                              ["README.md: doc/speed.md#how-it-was-measured (no such heading)"]),
                             ("doc/sped.md", ["README.md: doc/sped.md (no such file)"]),
                             ("#readme", []),
                             ("#speed", ["README.md: #speed (no such heading)"])):
            with self.subTest(link):
                root = self.documents({"README.md": f"# README\n\nSee [it]({link}).\n",
                                       "doc/speed.md": speed})
                self.assertEqual(broken_links(["README.md", "doc/speed.md"], root), broken)

    def test_a_figure_outside_doc_speed_or_without_its_date(self):
        dated = "## Search\n\n2026-12-17, AMD EPYC: 5 ms.\n"
        for readme, speed, stray in (
                ("The search takes a moment.\n", dated, []),
                ("The search takes 5 ms.\n", dated, ["README.md:1: The search takes 5 ms."]),
                ("It waits 2 s for a key.\n", dated, ["README.md:1: It waits 2 s for a key."]),
                ("", "## Search\n\nAMD EPYC: 5 ms.\n",
                 ["doc/speed.md: section 'Search' without its processor and date"])):
            with self.subTest(readme=readme, speed=speed):
                root = self.documents({"README.md": readme, "doc/speed.md": f"# Speed\n\n{speed}"})
                self.assertEqual(stray_figures(["README.md", "doc/speed.md"], root), stray)


if __name__ == "__main__":
    unittest.main()
