# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""What the tests of the packages share (deb.py, rpm.py, pacman.py): each takes the package,
its machine's name for the format, what the build recorded of it (cmake/cpack/record.cmake) and
a folder of its own; a check it cannot make is noted and the others go on, and its last line
says it was skipped, and why: a failure before that still fails it."""

import argparse
import hashlib
import json
import os
import re
import secrets
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import tools  # noqa: E402
from fnrelease import repo_client  # noqa: E402
from output import writes_fn  # noqa: E402


def arguments(doc: str) -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=doc)
    parser.add_argument("--package", required=True, type=Path)
    parser.add_argument("--arch", required=True, help="its machine's name for the format")
    parser.add_argument("--record", required=True, type=Path, help="what its build recorded")
    parser.add_argument("--work", required=True, type=Path, help="the test's folder")
    parser.add_argument("--keyring", type=Path, help="the keys that signed it, where signed")
    return parser.parse_args()


# as the clients' tests find a tool, and what a removal left
tool = repo_client.tool
left = repo_client.left


def expect(what, found, expected) -> None:
    """Fails unless the lists hold the same paths."""
    found, expected = sorted(found), sorted(expected)
    if found != expected:
        tools.fail(f"{what} holds\n  " + "\n  ".join(found)
                   + "\nbut should hold\n  " + "\n  ".join(expected))


_unsafe_for_shell = r"[^-+,./0-9=@A-Z^_a-z~]"


def safe_path(path: Path) -> Path | None:
    """PATH, or where it holds a character that the shell, make's rules or rpm's macros would
    read, a link to it in the temporary folder, named for it (as cmake/paths.cmake names its
    links); None where that folder's path holds one too."""
    if not re.search(_unsafe_for_shell, str(path)):
        return path
    tmp = os.environ.get("TMPDIR") or "/tmp"
    if re.search(_unsafe_for_shell, tmp):
        return None
    link = Path(tmp) / f"fn-link-{hashlib.sha256(str(path).encode()).hexdigest()[:16]}"
    # Made aside and renamed over: two tests at once may make the same link.
    aside = link.with_name(f"{link.name}.{secrets.token_hex(4)}")
    aside.symlink_to(path)
    aside.replace(link)
    return link


class Package:
    """A package under test: what its build recorded of its program, and the checks skipped."""

    def __init__(self, path: Path, record: Path | None):
        self.path = path
        self.program = json.loads(record.read_text())["programs"][0] if record else {}
        self.skipped: list[str] = []

    def skip(self, why: str) -> None:
        self.skipped.append(why)

    def done(self) -> None:
        """The last step of each test, after every check has passed."""
        if self.skipped:
            tools.skip("; ".join(self.skipped))

    def need_root(self) -> None:
        """What follows needs root, as a package manager does to install; without it the test
        ends here, skipped."""
        if os.geteuid() != 0:
            self.skip("needs root, to install a package")
            self.done()

    def runs(self, program, runner: list[str] | None = None) -> None:
        """PROGRAM writes exactly fn(), run as its build's suite runs it, through the emulator
        the record names (or through RUNNER), unless that emulator is missing."""
        if runner is None:
            suite = self.program.get("suite") or {}
            if suite.get("missing"):
                self.skip(f"needs {suite['missing']} (Debian: qemu-user), to run fn")
                return
            runner = suite.get("emulator") or []
        try:
            writes_fn([*runner, str(program)])
        except tools.Failed as failure:
            tools.fail(f"fn from {self.path} does not write fn(): {failure}")
        print(f"-- fn from {self.path} writes fn()", flush=True)
