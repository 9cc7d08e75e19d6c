"""The release history, NEWS.md, names the version being built as its newest release, and the
Debian changelog and the software centre metadata made from it say the same."""

import os
import re
import unittest

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
BUILD_DIR = os.environ.get("BUILD_DIR", "")
VERSION = os.environ.get("VERSION", "")


class ReleaseHistory(unittest.TestCase):
    def test_newest_release_is_the_version_built(self):
        with open(os.path.join(SOURCE_DIR, "NEWS.md"), encoding="utf-8") as news:
            releases = re.findall(r"^## (\S+), (\d{4}-\d\d-\d\d)$", news.read(), re.MULTILINE)
        self.assertTrue(releases, "NEWS.md names no release")
        self.assertEqual(releases[0][0], VERSION)
        dates = [date for _, date in releases]
        self.assertEqual(dates, sorted(dates, reverse=True), "newest first")

        packaging = os.path.join(BUILD_DIR, "packaging")
        if not os.path.isdir(packaging):
            self.skipTest("the Debian changelog and metainfo are made on Linux")
        with open(os.path.join(packaging, "changelog"), encoding="utf-8") as changelog:
            first = changelog.readline()
        self.assertEqual(first, f"teilermenge ({VERSION}) unstable; urgency=medium\n")
        with open(os.path.join(packaging, "org.teilermenge.teilermenge.metainfo.xml"),
                  encoding="utf-8") as metainfo:
            self.assertIn(f'<release version="{VERSION}" date="{releases[0][1]}"/>',
                          metainfo.read())


if __name__ == "__main__":
    unittest.main()
