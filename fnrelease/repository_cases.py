# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The cases of the release's repositories, test/repository-cases.txt, the one reader of it: for
the configure that adds a test for each row and client (repository-tests.cmake, which asks
--list), and for the scripts that run a case (test/apt_repo.py, rpm_repo.py, pacman_repo.py). A malformed row stops whoever reads it.

    python3 -B -m fnrelease.repository_cases --list     CLIENT CASE SCRIPT REPOSITORY, a line each
    python3 -B -m fnrelease.repository_cases --script=CLIENT    the script of CLIENT's cases
"""

import argparse
import re
from dataclasses import dataclass
from pathlib import Path

from fnrelease.tools import fail, main

TABLE = Path(__file__).resolve().parent.parent / "test" / "repository-cases.txt"
OUTCOMES = ("installs", "refuses")


@dataclass(frozen=True)
class Case:
    client: str
    name: str
    repository: str
    keys: str
    outcome: str
    says: tuple[str, ...]  # regular expressions, with @placeholders@


def cases(table: Path = TABLE) -> list[Case]:
    """Every row's case for each of its clients, in the table's order."""
    found: list[Case] = []
    seen: set[tuple[str, str]] = set()
    for line in table.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        columns = re.split(r"  +", line.strip())
        if len(columns) < 6:
            fail(f"{table.name}: a row lacks a column: {line}")
        clients, name, repository, keys, outcome, *says = columns
        if outcome not in OUTCOMES:
            fail(f"{table.name}: the row of {clients} {name} says {outcome}: installs or refuses")
        for client in clients.split(","):
            if (client, name) in seen:
                fail(f"{table.name} has two rows for {client} {name}")
            seen.add((client, name))
            found.append(Case(client, name, repository, keys, outcome, tuple(says)))
    return found


def case(client: str, name: str, table: Path = TABLE) -> Case:
    for row in cases(table):
        if (row.client, row.name) == (client, name):
            return row
    fail(f"{table.name} has no row for {client} {name}")


def script(client: str) -> str:
    """The test script, in test/, that runs CLIENT's cases."""
    if re.match(r"(apt|piuparts)_", client):
        return "apt_repo.py"
    if re.fullmatch(r"(dnf|zypper|rpm)(_.+)?", client):
        return "rpm_repo.py"
    if client == "pacman":
        return "pacman_repo.py"
    fail(f"No script for the client {client}")


def body() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    asked = parser.add_mutually_exclusive_group(required=True)
    asked.add_argument("--list", action="store_true")
    asked.add_argument("--script", metavar="CLIENT")
    args = parser.parse_args()
    if args.script:
        print(script(args.script))
        return
    for row in cases():
        print(row.client, row.name, script(row.client), row.repository)


if __name__ == "__main__":
    main(body)
