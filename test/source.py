# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Unpacks the source release in a fresh folder, checks that it holds the sources alone, in one
folder named for the version, and runs the README's test command there.

    python3 source.py ARCHIVE fn-VERSION WORK CMAKE        (CTest: release_source_builds)
"""

import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import fail, main, run  # noqa: E402


def builds() -> None:
    archive, name, work, cmake = sys.argv[1], sys.argv[2], Path(sys.argv[3]), sys.argv[4]
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    run(["tar", "-xf", archive, "-C", work])
    top = sorted(path.name for path in work.iterdir())
    if top != [name]:
        fail(f"{archive} unpacks to {top}, not [{name}]")
    for unwanted in (".git", "build"):
        if (work / name / unwanted).exists():
            fail(f"{archive} holds {unwanted}/")
    done = subprocess.run([cmake, "--workflow", "--preset", "test"], cwd=work / name)
    if done.returncode:
        fail(f"cmake --workflow --preset test, in {work / name}, exited {done.returncode}")


if __name__ == "__main__":
    main(builds)
