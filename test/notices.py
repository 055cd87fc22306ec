# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The notices' step (fnrelease/notices.py) reads a linker's map with a line added, the
build's own map being MAP, and, as each row says, finds what it found in the build (COMPONENTS)
or stops, saying why: GCC's LTO link takes fn's own objects compiled anew into temporary files,
which no package owns, while any other object of none would ship without its notice.

    python3 notices.py MAP BUILD TABLE COMPONENTS WORK        (CTest: fn_notices)
"""

import re
import shutil
import subprocess
import sys
from pathlib import Path

TREE = Path(__file__).resolve().parent.parent

# case, line added to the map, what the step says, or None where it finds what the build did
CASES = [
    ("ltrans", "LOAD /tmp/ccW4pQ1x.ltrans0.ltrans.o", None),
    ("ltrans-text",
     " .text          0x0000000000001169       0x22 /tmp/ccW4pQ1x.ltrans12.ltrans.o", None),
    ("object", "LOAD /tmp/ccW4pQ1x.o",
     "The link took /tmp/ccW4pQ1x.o, which no Debian package owns"),
    ("like-ltrans", "LOAD /tmp/fn.ltrans0.o",
     "The link took /tmp/fn.ltrans0.o, which no Debian package owns"),
    ("ltrans-member", "LOAD /tmp/libx.a(ccW4pQ1x.ltrans0.ltrans.o)",
     "The link took /tmp/libx.a, which no Debian package owns"),
]


def main() -> int:
    map_file, build, table, components, work = sys.argv[1:6]
    the_map = Path(map_file).read_text()
    want = Path(components).read_text()
    failures = []
    for name, line, says in CASES:
        folder = Path(work) / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        (folder / "fn.map").write_text(f"{the_map}{line}\n")
        done = subprocess.run(
            [sys.executable, "-B", "-m", "fnrelease.notices", f"--map={folder}/fn.map",
             f"--build={build}", f"--table={table}", f"--notices={folder}/notices",
             f"--components={folder}/components.txt"],
            cwd=TREE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        out = done.stdout
        said = re.sub(r"[ \n]+", " ", out)  # a message's lines, as one
        if says:
            if done.returncode == 0 or says not in said:
                failures.append(f"{name}: should stop saying [{says}], and (exit "
                                f"{done.returncode}) said:\n{out}")
            else:
                print(f"{name}: stops: {says}")
            continue
        found = folder / "components.txt"
        have = found.read_text() if found.exists() else ""
        if done.returncode or have != want:
            failures.append(f"{name}: should find what the build did:\n{want}and (exit "
                            f"{done.returncode}) found:\n{have}{out}")
        else:
            print(f"{name}: finds what the build did")
    if failures:
        print("The notices' step, given a map with a line added:\n" + "\n".join(failures),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
