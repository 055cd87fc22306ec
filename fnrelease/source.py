# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Writes the release's source archive (format source), under the release's pinned
environment: the last commit as `git archive` gives it, every file under fn-VERSION/, umask 022.

    python3 -m fnrelease.source --manifest=release.json --packs=PACKS --git=git
        (in the checkout whose last commit the release is of)

A rebuild gives --archive instead, the release's own source archive, which it is made from."""

import shutil
from pathlib import Path

from fnrelease import writer
from fnrelease.manifest import Manifest
from fnrelease.tools import fail, main, run


def write() -> None:
    parser = writer.options("Writes the release's source archive.")
    parser.add_argument("--archive", type=Path, help="the release's own source archive")
    args = parser.parse_args()
    manifest = Manifest(args.manifest)
    out = args.packs / manifest.file("source")
    if args.archive:
        shutil.copyfile(args.archive, out)
        return
    if not args.git:
        fail("a release's source archive is made by git (--git), a rebuild's is given (--archive)")
    run([args.git, "-c", "tar.umask=0022", "archive", "--format=tar.gz",
         f"--prefix=fn-{manifest.version}/", "-o", out, "HEAD"])


if __name__ == "__main__":
    main(write)
