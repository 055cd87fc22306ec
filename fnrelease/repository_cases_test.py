# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""fnrelease.repository_cases reads the tree's table of the repositories' cases, a script for
every client, and stops on a row that lacks a column, says neither installs nor refuses, or
repeats another's client and case.

    python3 -m unittest fnrelease.repository_cases_test   (CTest: fn_repository_cases)"""

import tempfile
import unittest
from pathlib import Path

from fnrelease import repository_cases
from fnrelease.tools import Failed

ROW = "pacman  install  release  release  installs  installing fn"


class Table(unittest.TestCase):
    def read(self, text: str):
        with tempfile.TemporaryDirectory() as folder:
            table = Path(folder) / "repository-cases.txt"
            table.write_text("# client  case  repository  keys  outcome  says\n" + text)
            return repository_cases.cases(table)

    def test_tree(self):
        cases = repository_cases.cases()
        self.assertTrue(cases)
        for case in cases:
            self.assertTrue(repository_cases.script(case.client))
        # a row of two clients is a case of each
        self.assertEqual({c.client for c in cases if c.name == "repomd_key"},
                         {"zypper", "zypper_bullseye"})

    def test_row(self):
        case, = self.read(ROW + "  another phrase\n")
        self.assertEqual((case.client, case.name, case.repository, case.keys, case.outcome),
                         ("pacman", "install", "release", "release", "installs"))
        self.assertEqual(case.says, ("installing fn", "another phrase"))

    def test_refused(self):
        for text, says in [
                ("pacman  install  release  release  installs\n", "lacks a column"),
                (ROW.replace("installs", "install") + "\n", "installs or refuses"),
                (ROW + "\n" + ROW.replace("pacman", "dnf,pacman") + "\n", "two rows"),
        ]:
            with self.assertRaisesRegex(Failed, says):
                self.read(text)


if __name__ == "__main__":
    unittest.main()
