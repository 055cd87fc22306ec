# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""What the release's writers and tests share: running a tool, failing and skipping as ctest
reads it (a test that could make none of its checks prints "skipped: WHY" and exits 0, which
test/skippable.sh turns into ctest's skip), and a file's digest."""

import contextlib
import hashlib
import json
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path
from typing import NoReturn


class Failed(Exception):
    """A check or a step that failed, with what the user is to read."""


def fail(message: str) -> NoReturn:
    raise Failed(message)


def run(command, *, check: bool = True, **kwargs) -> subprocess.CompletedProcess:
    """Runs COMMAND with its output taken as text; one that fails, where CHECK, fails with its
    command line, its status and what it printed."""
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    kwargs.setdefault("text", True)
    try:
        done = subprocess.run([str(part) for part in command], **kwargs)
    except OSError as error:
        fail(f"{shlex.join(str(part) for part in command)}: {error}")
    if check and done.returncode != 0:
        said = "\n".join(part for part in (done.stdout, done.stderr)
                         if isinstance(part, str) and part.strip())
        fail(f"{shlex.join(str(part) for part in command)} exited {done.returncode}"
             + (f":\n{said.rstrip()}" if said else ""))
    return done


def sha256(path) -> str:
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def main(body) -> NoReturn:
    """Runs BODY(), a script's work: a failure is printed and exits 1, a skip prints its line."""
    try:
        status = body()
    except Failed as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
    except (OSError, json.JSONDecodeError) as error:  # a file missing, unreadable or not JSON
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
    sys.exit(status or 0)


def skip(why: str) -> NoReturn:
    print(f"skipped: {why}", flush=True)
    sys.exit(0)


def facts(path) -> dict[str, list[list[str]]]:
    """The lines of a file of facts, each KIND FIELD... (as test/release.cmake writes what the
    tables name), by kind: the fields of each line in their order."""
    found: dict[str, list[list[str]]] = {}
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                kind, *fields = line.split()
                found.setdefault(kind, []).append(fields)
    return found


def undescribed(manifest: dict, writer: str, files: list[str]) -> list[str]:
    """What a description by WRITER (sbom or buildinfo) that names FILES gets wrong, whatever the
    table of the release's files says: each file a target packed, and each users take (the image,
    the sources, the setup and keyring files, and for the .buildinfo the SBOM), that it leaves
    out, and its own file, which it must not name. For the tests."""
    taken = {"oci", "source", "setup", "keyring"} | ({"sbom"} if writer == "buildinfo" else set())
    problems = []
    for artifact in manifest["artifacts"]:
        file, target = artifact["file"], artifact["target"]
        if target and file not in files:
            problems.append(f"{file}, which {target}'s build packed, is not described")
        elif artifact["format"] in taken and file not in files:
            problems.append(f"{file}, which users take, is not described")
        elif artifact["format"] == writer and file in files:
            problems.append("the manifest has it describe itself")
    return problems


@contextlib.contextmanager
def unglobbed(path):
    """PATH as a tool that expands globs in its arguments (rpm) takes it: where PATH holds a
    glob's character, a link to it, in a folder of its own that goes afterwards."""
    path = Path(path).absolute()
    if not re.search(r"[][*?{}~\\]", str(path)):
        yield path
        return
    with tempfile.TemporaryDirectory(prefix="fn-", dir="/tmp") as folder:
        link = Path(folder) / f"package{''.join(path.suffixes[-1:])}"
        link.symlink_to(path)
        yield link
