#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Runs the program (the command: an emulator first where there is one) and fails unless it
writes exactly the bytes 66 6E 28 29 to standard output, nothing to standard error, and exits 0.

    output.py [EMULATOR...] PROGRAM      (CTest: fn_output; package_checks.py's for a package)
"""

import shlex
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import tools  # noqa: E402


def writes_fn(command: list[str]) -> None:
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as error:
        tools.fail(f"{shlex.join(command)}: {error}")
    if done.stdout != b"fn()" or done.stderr or done.returncode != 0:
        tools.fail(f"standard output: [{done.stdout.hex()}], want [666e2829]\n"
                   f"standard error: [{done.stderr.decode(errors='replace')}]\n"
                   f"exit status: {done.returncode}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tools.main(lambda: writes_fn(sys.argv[1:]))
