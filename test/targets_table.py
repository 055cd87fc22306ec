#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The reader of cmake/targets.txt (cmake/targets.cmake) on the tree's table and on copies
with one row changed: a row that repeats another's triplet, or a machine's name in a format's
column, stops whoever reads the table, where it would otherwise make another row's files.

    targets_table.py SOURCE WORK CMAKE        (CTest: fn_targets_table)
"""

import re
import shutil
import subprocess
import sys
from pathlib import Path


def read(cmake: str, tree: Path) -> subprocess.CompletedProcess:
    probe = tree / "probe.cmake"
    probe.write_text(f'include("{tree}/cmake/targets.cmake")\nmessage("targets: ${{fn_targets}}")\n')
    return subprocess.run([cmake, "-P", str(probe)], capture_output=True, text=True)


def main() -> int:
    source, work, cmake = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    table = (source / "cmake/targets.txt").read_text()
    rows = [line for line in table.splitlines() if re.match(r"[^# ]", line)]
    first, second = rows[0].split(), rows[1].split()
    formats = [line.split()[0] for line in (source / "cmake/formats.txt").read_text().splitlines()
               if re.match(r"[^# ]", line)]
    deb = 5 + formats.index("deb")  # triplet, kind, compiler, link, image, then the formats

    def changed(column: int, value: str) -> str:
        fields = second[:]
        fields[column] = value
        return table.replace(rows[1], " ".join(fields))

    # name, table, what the reader must say (None: it reads the table)
    cases = [
        ("tree", table, None),
        ("triplet", changed(0, first[0]), f"two rows name the triplet {re.escape(first[0])};"),
        ("deb", changed(deb, first[deb]), f"two rows name the deb {re.escape(first[deb])};"),
    ]
    failed = 0
    for name, text, says in cases:
        tree = work / name
        shutil.rmtree(tree, ignore_errors=True)
        shutil.copytree(source / "cmake", tree / "cmake")
        (tree / "cmake/targets.txt").write_text(text)
        got = read(cmake, tree)
        if says is None:
            ok = got.returncode == 0 and f"targets: {';'.join(r.split()[0] for r in rows)}" in got.stderr
        else:
            ok = got.returncode != 0 and re.search(says, got.stderr) is not None
        if not ok:
            failed += 1
            print(f"{name}: exit {got.returncode}, expected "
                  f"{'the table read' if says is None else says!r}:\n{got.stderr}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
