#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Installs the build, or packs it, and fails unless exactly the expected files come out; or
checks that the release holds exactly what its manifest and the tables name. What it lays out
stays in WORK for the tests that run the program from there.

    layout.py install --build=... --work=... --config=... --cmake=CMAKE
    layout.py package --build=... --work=... --config=... --cpack=CPACK --cmake=CMAKE
              --tarball=fn-V-Linux --deb=FILE [--rpm=FILE] --packs-rpm=ON|OFF
                                                                      (fn_install, fn_package)
    layout.py release --work=build/dist --manifest=release.json --tables=release-tables.txt
                                                                      (release_files)
"""

import argparse
import json
import os
import re
import shutil
import stat
import sys
import tarfile
from collections import Counter
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import facts, fail, main, run, sha256  # noqa: E402

PLAIN = ["bin/fn", "share/doc/fn/LICENSE", "share/doc/fn/README.md", "share/man/man1/fn.1"]


def tree(root: Path) -> list[str]:
    """Every file under ROOT, by its path there; a link to a folder is an entry, not followed."""
    found = []
    for folder, dirs, files in os.walk(root):
        here = Path(folder)
        found += [str((here / name).relative_to(root)) for name in files]
        found += [str((here / name).relative_to(root)) for name in dirs
                  if (here / name).is_symlink()]
    return found


def expect_tree(root: Path, expected: list[str]) -> None:
    found = sorted(tree(root))
    expected = sorted(expected)
    if found != expected:
        fail(f"{root} holds\n  " + "\n  ".join(found) + "\nbut should hold\n  "
             + "\n  ".join(expected))


def release(args) -> None:
    # exactly the manifest's files, each once, of the size and SHA-256 it states, and SHA256SUMS
    # lists every other one; and for each target, the file of each format its row of the table
    # names a machine for, as fn_packed_files names it (release-tables.txt), and no other
    work, path = Path(args.work), Path(args.manifest)
    manifest = json.loads(path.read_text())
    tables = facts(args.tables)
    artifacts = manifest["artifacts"]
    described = [a["file"] for a in artifacts]
    packed = [f"{a['target']}:{a['format']}={a['file']}" for a in artifacts if a["target"]]
    summed = [a["file"] for a in artifacts
              if a["format"] != "sums" and a["file"] != "SHA256SUMS.asc"]
    named = [f"{target}:{fmt}={file}" for target, fmt, file in tables.get("packed", [])]
    lacking = [pair for pair in named if pair not in packed]
    extra = [pair for pair in packed if pair not in named]
    if lacking or extra or len(packed) != len(named):
        fail(f"Beside what targets.txt names, the release lacks {lacking} and has {extra} "
             f"({len(packed)} packed files for {len(named)})")
    expect_tree(work, described)
    # The repositories, what sets them up and the keys, as their layout names them for a signed
    # release, only make sense with a key: a signed release holds every one, an unsigned one
    # none, nor any folder.
    keys = manifest["signing_keys"]
    keyed = [fields[0] for fields in tables.get("keyed", [])]
    held = [file for file in keyed if (work / file).exists()]
    lacked = [file for file in keyed if not (work / file).exists()]
    folders = sorted(entry.name for entry in work.iterdir() if entry.is_dir())
    if keys and lacked:
        fail(f"Signed by {keys}, the release lacks {lacked}")
    elif not keys and (held or folders):
        fail(f"Unsigned, the release holds {held} and the folders {folders}, which only make "
             "sense with a key")
    twice = [file for file, count in Counter(described).items() if count > 1]
    if twice:
        fail(f"{path} describes a file twice: {twice}")
    # each file of the size and SHA-256 the manifest states
    unlike = []
    for artifact in artifacts:
        file = work / artifact["file"]
        size, digest = (file.stat().st_size, sha256(file)) if file.exists() else (0, "")
        if artifact.get("size") != size or artifact.get("sha256") != digest:
            unlike.append(artifact["file"])
    if unlike:
        fail(f"The manifest states another size or SHA-256, or none, for {unlike}")
    lines = [re.sub(r"^[0-9a-f]+  ", "", line)
             for line in (work / "SHA256SUMS").read_text().splitlines() if line]
    if sorted(lines) != sorted(summed):
        fail(f"SHA256SUMS lists {sorted(lines)}, not {sorted(summed)}")
    # put in place whole, and readable by all, whatever the umask it was made under
    partial = Path(f"{work}.partial")
    if partial.exists():
        fail(f"{partial}, a release not put in place, is left beside it")
    unreadable = []
    for folder, dirs, files in os.walk(work):
        for name, want in [(d, 0o755) for d in dirs] + [(f, 0o644) for f in files]:
            mode = os.lstat(Path(folder, name)).st_mode
            if not stat.S_ISLNK(mode) and stat.S_IMODE(mode) != want:
                unreadable.append(f"{Path(folder, name)} {stat.S_IMODE(mode):04o}")
    if unreadable:
        fail("Not 0644 for a file, 0755 for a folder:\n" + "\n".join(unreadable))
    print(f"{work}: the {len(described)} files of the manifest, and each target's {len(named)}")


def built(args) -> None:
    build, work = Path(args.build), Path(args.work)
    # and the notices of what the link put into fn, where it needs any
    notices = build / "notices"
    plain = PLAIN + [f"share/doc/fn/{path}" for path in (tree(notices) if notices.is_dir() else [])]
    shutil.rmtree(work, ignore_errors=True)
    if args.mode == "install":
        run([args.cmake, "--install", build, "--config", args.config, "--prefix", work])
        expect_tree(work, plain)
        print(f"{work}: the install holds exactly {len(plain)} files")
        return
    run([args.cpack, "--config", build / "CPackConfig.cmake", "-C", args.config, "-B", work])
    with tarfile.open(work / f"{args.tarball}.tar.gz") as archive:
        archive.extractall(work / "tgz")
    expect_tree(work / "tgz", [f"{args.tarball}/{path}" for path in plain])

    # The packages this machine's build makes, as fn_packed_files names them (at configure).
    deb = work / args.deb if args.deb else None
    if not (deb and deb.exists()):
        fail(f"cpack made no .deb [{deb}], as fn_packed_files names it")
    run(["dpkg-deb", "-x", deb, work / "deb"])
    expect_tree(work / "deb", ["usr/bin/fn", "usr/share/doc/fn/README.md.gz",
                               "usr/share/doc/fn/changelog.gz", "usr/share/doc/fn/copyright",
                               "usr/share/man/man1/fn.1.gz"])
    shutil.copyfile(deb, work / "fn.deb")

    # The .rpm, where the build packs one (rpmbuild is installed): then it must be there.
    rpm = work / args.rpm if args.rpm else None
    packs_rpm = args.packs_rpm.upper() in ("ON", "1", "TRUE", "YES")
    if packs_rpm and not (rpm and rpm.exists()):
        fail(f"cpack made no .rpm [{rpm}], as fn_packed_files names it")
    elif packs_rpm:
        (work / "rpm").mkdir()
        run([args.cmake, "-E", "tar", "xf", rpm], cwd=work / "rpm")  # libarchive reads an .rpm
        expect_tree(work / "rpm", ["usr/bin/fn", "usr/share/doc/fn/README.md",
                                   "usr/share/licenses/fn/LICENSE", "usr/share/man/man1/fn.1.gz"])
    elif rpm and rpm.exists():
        fail(f"cpack made {rpm}, which the build does not pack")
    print(f"{work}: the archive, the .deb{' and the .rpm' if packs_rpm else ''} hold "
          "exactly what they should")


def parse():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", choices=["install", "package", "release"])
    parser.add_argument("--work", required=True)
    parser.add_argument("--build")
    parser.add_argument("--config")
    parser.add_argument("--cmake")
    parser.add_argument("--cpack")
    parser.add_argument("--tarball", help="the source archive's name, without .tar.gz")
    parser.add_argument("--deb", help="the .deb's name")
    parser.add_argument("--rpm", default="", help="the .rpm's name, where the machine has one")
    parser.add_argument("--packs-rpm", default="OFF", help="ON where rpmbuild packs an .rpm")
    parser.add_argument("--manifest")
    parser.add_argument("--tables")
    return parser.parse_args()


if __name__ == "__main__":
    def body():
        args = parse()
        release(args) if args.mode == "release" else built(args)
    main(body)
