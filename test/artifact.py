#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Unpacks a release artifact as a user would, checks that it carries exactly the notices given
(each NOTICE=FILE, the notice's path beside the program's documents and the file whose text it
must be, or ARCHIVE!MEMBER, a file in an archive; several are joined by "|"), and runs the
process suite on its program, through the emulator and with the skips that the record, what its
build recorded of it, says its suite runs with; the record's kind (glibc, musl, mingw or wasi)
says where the program is. The license folder is the one under /usr where a package has its
license and notices, or "-" for an archive, which has them beside the program's documents.

    artifact.py --artifact=... --license=... --record=... --notices=... --runner=... --work=...

It unpacks with bsdtar (libarchive), which reads every format the release packs: tar, zip, a
.deb's ar, an .rpm.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import tools  # noqa: E402


def unpack(bsdtar: str, archive: Path, into: Path, *members: str) -> None:
    try:
        tools.run([bsdtar, "-xf", archive, "-C", into, *members])
    except tools.Failed as failure:
        tools.fail(f"cannot unpack {archive}: {failure}")


def check(args) -> None:
    bsdtar = shutil.which("bsdtar") or tools.skip("needs bsdtar (Debian: libarchive-tools)")
    recorded = json.loads(args.record.read_text())["programs"][0]
    kind = recorded["kind"]
    work = args.work
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    unpack(bsdtar, args.artifact, work)
    for data in work.glob("data.tar.*"):  # a .deb: an ar archive of the control and the data
        unpack(bsdtar, data, work)

    name = {"mingw": "fn.exe", "wasi": "fn.wasm"}.get(kind, "bin/fn")
    # In a folder of the artifact's, however deep.
    unpacked = [Path(folder, file) for folder, _, files in os.walk(work) for file in files]
    programs = [path for path in unpacked
                if path.relative_to(work).as_posix().endswith(f"/{name}")]
    if len(programs) != 1:
        tools.fail(f"{args.artifact} holds {len(programs)} programs {name}: {programs}")
    program = programs[0]

    docs = program.parent
    if args.license != "-":
        docs = Path(os.path.normpath(docs.parent / args.license))
    elif name == "bin/fn":
        docs = Path(os.path.normpath(docs.parent / "share/doc/fn"))
    carried = sorted((Path(folder) / file).relative_to(docs).as_posix()
                     for folder, _, files in os.walk(docs / "third-party") for file in files)
    texts = dict(notice.split("=", 1) for notice in args.notices.split("|") if notice)
    if carried != sorted(texts):
        tools.fail(f"{args.artifact} carries the notices {carried}, not {sorted(texts)}")
    for notice, text in texts.items():
        member = re.fullmatch(r"(.+)!(.+)", text)
        path = Path(text)
        if member:  # a member of an archive, as a source package has it
            expected = work / "expected"
            expected.mkdir(exist_ok=True)
            unpack(bsdtar, Path(member[1]), expected, member[2])
            path = expected / member[2]
        if tools.sha256(docs / notice) != tools.sha256(path):
            tools.fail(f"{args.artifact}: {notice} is not {text}")
    print(f"-- {args.artifact} carries the notices {sorted(texts)}", flush=True)

    suite = recorded.get("suite") or {}
    if suite.get("missing"):
        tools.skip(f"needs {suite['missing']}")
    # A module runs through the launcher the artifact ships.
    emulator = [str(docs / "wasi.mjs") if re.search(r"/wasi\.mjs$", part) else part
                for part in suite.get("emulator") or []]
    if any("wine" in part for part in emulator):
        # Wine makes its prefix on first use, and tells on standard error.
        subprocess.run([*emulator, "wineboot", "--init"])
    if subprocess.run([args.runner, *(suite.get("skips") or []), *emulator, program]).returncode:
        tools.fail(f"the program in {args.artifact} failed the process suite")


def arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--artifact", required=True, type=Path)
    parser.add_argument("--license", required=True)
    parser.add_argument("--record", required=True, type=Path)
    parser.add_argument("--notices", default="", help="NOTICE=FILE|NOTICE=ARCHIVE!MEMBER...")
    parser.add_argument("--runner", required=True, help="the process suite's runner")
    parser.add_argument("--work", required=True, type=Path)
    return parser.parse_args()


if __name__ == "__main__":
    tools.main(lambda: check(arguments()))
