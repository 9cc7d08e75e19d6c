"""The documents stay true to the sources: every link, file, preset and target they name is
there, the README's table of platforms has every target of the table of targets, and figures
of time and size are in doc/speed.md only, where each comes with its processor and date."""

import glob
import json
import os
import re
import sys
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


def text_of(document):
    with open(os.path.join(SOURCE_DIR, document), encoding="utf-8") as file:
        return file.read()


def headings_of(document):
    """GitHub's anchors of a Markdown file's headings."""
    anchors = set()
    for line in text_of(document).splitlines():
        if line.startswith("#"):
            title = line.lstrip("#").strip().lower()
            anchors.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return anchors


def exists(path):
    pattern = re.sub(r"<[^>]*>|\*|VERSION|PRESET|ARCH|PROCESSOR|NAME|FILE", "*", path)
    return bool(glob.glob(os.path.join(SOURCE_DIR, pattern.rstrip("/"))))


class Documents(unittest.TestCase):
    def test_links_lead_to_files_and_headings_that_are_there(self):
        for document in DOCUMENTS:
            for target in LINK.findall(text_of(document)):
                if re.match(r"[a-z]+:", target):
                    continue
                path, _, anchor = target.partition("#")
                resolved = os.path.normpath(os.path.join(os.path.dirname(document), path)) \
                    if path else document
                with self.subTest(document=document, link=target):
                    self.assertTrue(os.path.exists(os.path.join(SOURCE_DIR, resolved)))
                    if anchor:
                        self.assertIn(anchor, headings_of(resolved))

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
            for line in re.findall(r"scripts/run-everything((?: [a-z0-9-]+)+)", text):
                for name in line.split():
                    with self.subTest(document=document, workflow=name):
                        self.assertIn(name, workflows)

    def test_readme_platforms_are_the_targets(self):
        """Each Linux target's Debian and RPM architecture, in the README's table of
        platforms, and nothing else."""
        table = text_of("README.md").split("## Platforms", 1)[1].split("\n## ", 1)[0]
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
        for document in DOCUMENTS:
            if document == os.path.join("doc", "speed.md"):
                continue
            for number, line in enumerate(text_of(document).splitlines(), 1):
                with self.subTest(document=document, line=number):
                    self.assertIsNone(FIGURE.search(line), line)
        sections = re.split(r"\n## ", text_of(os.path.join("doc", "speed.md")))
        for section in sections[1:]:
            if FIGURE.search(section):
                with self.subTest(section=section.splitlines()[0]):
                    self.assertRegex(section, r"\b20\d\d-\d\d-\d\d\b")
                    self.assertRegex(section, r"AMD|Intel|ARM|processor")


if __name__ == "__main__":
    unittest.main()
