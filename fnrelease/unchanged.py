# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""Stops the release where the work tree differs from its last commit: the programs and packages
are made from the work tree, the source release from the commit. Run at configure, when the
release's build starts and before it is put in place (fnrelease.assemble), so an edit made in
between is caught. FN_DIST_ALLOW_CHANGES=1 in the environment lets the run it is given to go on,
with a warning: kept anywhere, it would let every later one through.

    python3 -m fnrelease.unchanged --git=GIT --source=SOURCE"""

import argparse
import os
import sys

from fnrelease.tools import fail, main, run


def check(git: str, source: str) -> None:
    done = run([git, "-C", source, "status", "--porcelain", "--untracked-files=no"], check=False)
    if done.returncode != 0:
        fail(f"git cannot tell whether {source} has changed")
    changed = done.stdout
    if changed and os.environ.get("FN_DIST_ALLOW_CHANGES"):
        print("warning: The source release is made from the last commit, which lacks these "
              f"changes that the programs have:\n{changed}", file=sys.stderr)
    elif changed:
        fail("The programs are built from the work tree and the source release from the last "
             f"commit, which lacks these changes:\n{changed}Commit them, or run with "
             "FN_DIST_ALLOW_CHANGES=1 in the environment to go on.")


def body():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--git", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    check(args.git, args.source)


if __name__ == "__main__":
    main(body)
