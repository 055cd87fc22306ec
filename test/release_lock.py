# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The lock of the release's build folder (cmake/scripts/locked.cmake, the step that builds the
whole release), in a project of its own whose release waits: while one release is being made,
another begun in the same folder, its build or its configure, stops at once and says so, and
the first goes on to its end; then the folder is free again. The first waits, under the lock,
on a pipe that the second opens once it has been refused, so that nothing is left to timing.

    python3 release_lock.py CMAKE WORK        (CTest: release_lock)
"""

import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import fail, main, run  # noqa: E402

SCRIPT = Path(__file__).resolve().parent.parent / "cmake/scripts/locked.cmake"
MESSAGE = "A release is being made in {build}: this one stops, and that one goes on"
TIMEOUT = 600  # only keeps a fault from hanging


def said(command: list, log: Path) -> int:
    """Runs COMMAND, its output in LOG, and gives its status."""
    with open(log, "w") as out:
        return subprocess.run(command, stdout=out, stderr=subprocess.STDOUT).returncode


def opened(fifo: Path, first: subprocess.Popen) -> bool:
    """The pipe opened for writing and closed, once the first reads it (while it runs)."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline and first.poll() is None:
        try:
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            return True
        except OSError:  # ENXIO: no reader yet
            time.sleep(0.05)
    return False


def lock() -> None:
    cmake, work = sys.argv[1], Path(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    (work / "project").mkdir(parents=True)
    fifo, build = work / "fifo", work / "build"
    locked = [cmake, f"-DBUILD={build}", "-P", SCRIPT]
    other = [cmake, f"-DBUILD={build}", "-DTARGET=other", "-P", SCRIPT]
    # The release: its configure takes the lock, as cmake/dist.cmake does; its build says it is
    # under way, then waits on the pipe.
    (work / "project/CMakeLists.txt").write_text(f"""
cmake_minimum_required(VERSION 3.25)
project(locked NONE)
include([[{SCRIPT}]])
fn_release_lock(${{CMAKE_BINARY_DIR}})
add_custom_target(dist_release COMMAND sh -c [[echo under way && cat "$1" >/dev/null]] - [[{fifo}]]
                  USES_TERMINAL VERBATIM)
add_custom_target(other COMMAND ${{CMAKE_COMMAND}} -E echo done)
""")
    run([cmake, "-S", work / "project", "-B", build])
    os.mkfifo(fifo)

    # The first release, and while it is under way a second build and a configure; then the
    # pipe is opened and closed, and the first ends.
    problems = []
    status = {}
    first = subprocess.Popen([str(part) for part in locked], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
    try:
        for line in first.stdout:
            if line.strip() == "under way":
                status["second"] = said(other, work / "second.log")
                status["configure"] = said([cmake, "-S", work / "project", "-B", build],
                                           work / "configure.log")
                if not opened(fifo, first):
                    problems.append("the first release did not wait on the pipe")
                break
        first.stdout.read()
        code = first.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        first.kill()
        code = "killed, after a timeout"
    if code != 0:
        problems.append(f"the first release did not go on to its end: {code}")
    message = MESSAGE.format(build=build)
    for step in ("second", "configure"):
        if not status.get(step):
            problems.append(f"the {step} was not stopped: {status.get(step, 'not run')}")
        log = work / f"{step}.log"
        if log.exists():
            text = re.sub(r"[ \n]+", " ", log.read_text())
            if message not in text:
                problems.append(f"the {step} did not say [{message}]: {text}")
    # Then the lock is free.
    done = run(other, check=False, stderr=subprocess.STDOUT)
    if done.returncode or "done" not in done.stdout:
        problems.append(f"after the first, a release still cannot be made: {done.stdout}")
    if problems:
        fail("The lock of the release's build folder:\n  " + "\n  ".join(problems))
    print("A second release's build and configure stop while the first goes on; then the "
          "folder is free")


if __name__ == "__main__":
    main(lock)
