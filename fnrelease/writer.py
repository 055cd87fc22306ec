# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""What the writers of the release's own files share: their options (the manifest, the packs'
folder, and git or the commit), the commit the release is of, its time, and JSON as they write
it. cmake/dist.cmake runs each as

    python3 -m fnrelease.NAME --manifest=release.json --packs=PACKS [--git=GIT | --commit=ID]
        [its own options]

from the sources' folder, under the release's pinned environment."""

import argparse
import datetime
import json
import os
from pathlib import Path

from fnrelease.tools import fail, run


def release_time(what: str) -> datetime.datetime:
    """The release's time, SOURCE_DATE_EPOCH's, which dates WHAT: without it, a writer would
    take the clock's, so it stops before it reads or writes anything."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not epoch:
        fail(f"SOURCE_DATE_EPOCH dates the {what}, and is not set")
    return datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)


def iso_time(time: datetime.datetime) -> str:
    return time.strftime("%Y-%m-%dT%H:%M:%SZ")


def options(description: str) -> argparse.ArgumentParser:
    """The options every writer takes; the caller adds its own."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--manifest", type=Path, required=True,
                        help="the release's manifest (cmake/manifest.schema.json)")
    parser.add_argument("--packs", type=Path, required=True,
                        help="the folder of the packed files, where the writer writes its own")
    # A release is of the checkout's last commit; a rebuild from the source archive is given it.
    source = parser.add_mutually_exclusive_group()
    source.add_argument("--git", help="git, run in the checkout the release is of")
    source.add_argument("--commit", help="the commit the sources are of (a rebuild's)")
    return parser


def commit(args: argparse.Namespace) -> str:
    if args.commit:
        return args.commit
    if not args.git:
        fail("neither --git nor --commit names the commit the release is of")
    return run([args.git, "rev-parse", "HEAD"]).stdout.strip()


def write_json(path: Path, value) -> None:
    """VALUE as the release's JSON files are written: indented, a line break at the end."""
    Path(path).write_text(json.dumps(value, indent=2, ensure_ascii=False) + "\n",
                          encoding="utf-8")
