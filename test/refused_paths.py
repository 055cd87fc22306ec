# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Configures copies of the top-level CMakeLists.txt, with the presets, in folders whose paths
CMake cannot build in, and fails unless each configure stops at once and names the character.

    python3 refused_paths.py SOURCE WORK GENERATOR CMAKE        (CTest: fn_refused_paths)
"""

import re
import shutil
import subprocess
import sys
from pathlib import Path

# the folder of the sources; the build folder ("preset": the preset's, inside the sources);
# what configure must name; the generators it is for (None: all)
CASES = [
    ("run#12", "preset", '"#"', None),
    ("a;b", "preset", '";"', None),
    ("x|y", "preset", '"|"', None),
    ("a<b>", "preset", '"<"', None),
    ('say "hi"', "preset", '"""', None),
    ("Backup [2026", "preset", '"[" without its pair', None),
    ("x]y", "preset", '"]" without its pair', None),
    ("line\nbreak", "preset", "a line break", None),
    ("fine", "build#2", '"#"', None),
    ("c:d", "preset", '":"', "Makefiles"),
    ("tab\tx", "preset", "a tab", "Makefiles"),
    ("cr\rx", "preset", "a carriage return", "Ninja"),
]


def flat(text: str) -> str:
    return re.sub(r"[ \n]+", " ", text)  # CMake wraps the message's lines


def refused(source: Path, work: Path, generator: str, cmake: str, folder: str, build: str,
            said: str) -> str | None:
    tree = work / folder / "fn"
    tree.mkdir(parents=True)
    for name in ("CMakeLists.txt", "CMakePresets.json"):
        shutil.copyfile(source / name, tree / name)
    # The message's path is the real one, and WORK may be reached through a link: its start is
    # left out.
    if build == "preset":
        head = "The path of the sources, "
        tail = f"/{folder}/fn, holds {said}, with which CMake cannot build."
        command = [cmake, "--preset", "dev", "-G", generator]
    else:
        head = "The path of the build folder, "
        tail = f"/{build}, holds {said}, with which CMake cannot build."
        command = [cmake, "-S", str(tree), "-B", str(work / build), "-G", generator]
    # bytes, decoded as they are: text mode would take a carriage return for a line's end
    done = subprocess.run(command, cwd=tree, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = done.stdout.decode(errors="replace")
    text = flat(output)
    head_at, tail_at = text.find(head), text.find(flat(tail))
    if (done.returncode == 0 or head_at < 0 or tail_at < head_at
            or "compiler identification" in output):
        return f"{head}...{tail}\n  was not what configure said at once:\n{output}"
    return None


def main() -> int:
    source, work, generator, cmake = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3], sys.argv[4]
    shutil.rmtree(work, ignore_errors=True)
    problems = [problem for folder, build, said, only in CASES
                if only is None or only in generator
                for problem in [refused(source, work, generator, cmake, folder, build, said)]
                if problem]
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
