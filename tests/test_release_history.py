"""The release history, NEWS.md, names the version being built as its newest release, and the
Debian changelog and the software centre metadata made from it say the same; the packages'
time stamp is noon of the newest release's day."""

import calendar
import os
import re
import subprocess
import tempfile
import time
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

    def test_the_packagers_recipes_name_the_version_built(self):
        """The PKGBUILD and the RPM spec file, which the source tarball carries, build the
        version of the tarball they are in; the spec file's newest changelog entry is the
        newest release's, on its day."""
        with open(os.path.join(SOURCE_DIR, "NEWS.md"), encoding="utf-8") as news:
            newest_date = re.search(r"^## \S+, (\d{4}-\d\d-\d\d)$", news.read(), re.MULTILINE)[1]
        with open(os.path.join(SOURCE_DIR, "packaging", "PKGBUILD"), encoding="utf-8") as recipe:
            self.assertRegex(recipe.read(), rf"\npkgver={re.escape(VERSION)}\npkgrel=1\n")
        with open(os.path.join(SOURCE_DIR, "packaging", "teilermenge.spec"),
                  encoding="utf-8") as rpm_recipe:
            text = rpm_recipe.read()
        self.assertRegex(text, rf"\nVersion: +{re.escape(VERSION)}\n")
        entry = re.search(r"%changelog\n\* (\w{3} \w{3} \d\d \d{4}) .* - (\S+)-1\n", text)
        self.assertEqual(entry[2], VERSION)
        self.assertEqual(time.strftime("%a %b %d %Y", time.strptime(newest_date, "%Y-%m-%d")),
                         entry[1])

    def test_packages_time_stamp_is_noon_of_the_release_day(self):
        """Read off NEWS.md by the build's own arithmetic, around month ends and leap days."""
        script = ("cmake_minimum_required(VERSION 3.16...3.25)\n"
                  f"include({SOURCE_DIR}/cmake/release-history.cmake)\n"
                  'message(NOTICE "${TEILERMENGE_RELEASE_EPOCH}")\n')
        # Changes on their way to the next release, on top, are no release.
        for date, unreleased in (("2026-12-15", ""), ("2028-02-29", ""), ("2028-03-01", ""),
                                 ("2030-01-01", ""), ("2100-03-01", ""),
                                 ("2026-12-18", "## Unreleased\n\n- A change.\n\n")):
            with self.subTest(date), tempfile.TemporaryDirectory() as sources:
                with open(os.path.join(sources, "NEWS.md"), "w", encoding="utf-8") as news:
                    news.write(f"# History\n\n{unreleased}## 1.0.0, {date}\n\n- A release.\n")
                with open(os.path.join(sources, "LICENSE"), "w", encoding="utf-8") as license:
                    license.write("MIT License\n\nCopyright (c) 2026 someone\n")
                with open(os.path.join(sources, "print.cmake"), "w", encoding="utf-8") as file:
                    file.write(script)
                result = subprocess.run(
                    ["cmake", f"-DPROJECT_SOURCE_DIR={sources}", "-P",
                     os.path.join(sources, "print.cmake")],
                    capture_output=True, text=True, check=True)
                year, month, day = map(int, date.split("-"))
                self.assertEqual(int(result.stderr),
                                 calendar.timegm((year, month, day, 12, 0, 0)))


if __name__ == "__main__":
    unittest.main()
