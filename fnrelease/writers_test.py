# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""No writer of the release depends on where or when it runs: those that date what they write
stop without SOURCE_DATE_EPOCH, writing nothing, rather than take the clock's time; apt's Release
is dated in English whatever the locale.

    python3 -m unittest fnrelease.writers_test   (CTest: fn_writers_dated)"""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# writer, what its message names
DATED = [("sbom", "SBOM"), ("buildinfo", ".buildinfo"), ("image", "image"),
         ("repositories", "repositories")]


def run_writer(writer, packs, env):
    """WRITER, a module of fnrelease/, as cmake/dist.cmake runs it."""
    return subprocess.run([sys.executable, "-B", "-m", f"fnrelease.{writer}",
                           f"--manifest={packs}/none.json", f"--packs={packs}", "--git=git"],
                          env=env, cwd=SOURCE, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)


class Writers(unittest.TestCase):
    def test_refuse_without_epoch(self):
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        for writer, named in DATED:
            with self.subTest(writer=writer), tempfile.TemporaryDirectory() as packs:
                ran = run_writer(writer, packs, env)
                self.assertNotEqual(ran.returncode, 0, ran.stdout)
                self.assertIn(f"SOURCE_DATE_EPOCH dates the {named}", ran.stdout)
                self.assertEqual(os.listdir(packs), [])

    def test_release_date_in_english(self):
        # A locale whose days and months have other names, where it is installed.
        locales = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, text=True).stdout
        wanted = [name for name in ("et_EE.utf8", "de_DE.utf8", "fr_FR.utf8")
                  if name in locales.split()]
        if not wanted:
            print("skipped: no locale but English is installed (Debian: locales-all)")
            self.skipTest("no locale but English")
        # The writer's own process, its locale taken from the environment as a tool's is.
        script = ("import locale; locale.setlocale(locale.LC_ALL, ''); "
                  "from fnrelease.deb_repository import release_date; "
                  "print(release_date(1797897600))")
        for locale in wanted:
            with self.subTest(locale=locale):
                env = dict(os.environ, LC_ALL=locale)
                ran = subprocess.run([sys.executable, "-B", "-c", script], cwd=SOURCE, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                self.assertEqual(ran.stdout.strip(), "Tue, 22 Dec 2026 00:00:00 UTC")


if __name__ == "__main__":
    unittest.main()
