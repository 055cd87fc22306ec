# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Runs `reuse lint` on the files the release takes, copied (fnrelease/sources.py): what git
tracks in a checkout, or an unpacked source archive's files; neither a build folder, wherever
it is, nor a packager's files beside the sources (debian/), which are not fn's to license.

    python3 reuse.py REUSE SOURCE WORK        (CTest: fn_reuse)
"""

import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import sources  # noqa: E402
from fnrelease.tools import fail, main  # noqa: E402


def lint() -> None:
    reuse, source, work = sys.argv[1:4]
    sources.copy(source, work)
    # Run from the root: reuse globs the path it is given, brackets and all. In one process: a
    # pool of workers may outlive an interrupted run.
    if subprocess.run([reuse, "--no-multiprocessing", "--root", ".", "lint"], cwd=work).returncode:
        fail(f"{source} has a file without its copyright or license (reuse lint, above)")


if __name__ == "__main__":
    main(lint)
