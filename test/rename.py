#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The package's name is one setting: a copy of the sources with that one line changed, built
and packed for this machine, makes packages that carry the new name in every file's name, in
the fields that name the package, in the folders of its documents and licenses, and in its
changelog, and the old one nowhere but in the command (bin/fn) and its manual.

    rename.py --source=SOURCE --work=WORK --cmake=CMAKE --cpack=CPACK --generator=GENERATOR
        --formats=F,G... [--cxx=CXX] [--toolchain=FILE --target=TRIPLET --musl=DIR]
        [--setting=FILE:VARIABLE]                 (CTest: fn_rename)

FORMATS are those the build this test runs in packs, each of which the copy must pack too.
"""

import argparse
import gzip
import io
import json
import re
import shutil
import sys
import tarfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from fnrelease import sources  # noqa: E402
from fnrelease.tools import fail, main, run, unglobbed  # noqa: E402

OLD, NEW = "fn", "fnx"
SETTING = "cmake/targets.cmake:fn_package_name"


def renamed(tree: Path, setting: str) -> None:
    """Changes the one line that sets the name, which must be there once."""
    file, variable = setting.split(":")
    path = tree / file
    text = path.read_text()
    line = re.compile(rf"^set\({re.escape(variable)} {OLD}\)", re.M)
    if len(line.findall(text)) != 1:
        fail(f"{file} sets {variable} to {OLD} not once but {len(line.findall(text))} times")
    path.write_text(line.sub(f"set({variable} {NEW})", text))


def tar_paths(data: bytes) -> list[str]:
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return [member.name for member in tar.getmembers()]


def tar_file(data: bytes, pattern: str) -> bytes:
    """The one member whose path matches PATTERN."""
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        found = [m for m in tar.getmembers() if re.fullmatch(pattern, m.name.lstrip("./"))]
        if len(found) != 1:
            fail(f"the package holds {len(found)} files {pattern}, not one")
        return tar.extractfile(found[0]).read()


# What each format's package names itself by, and its files: (fields {name: value}, paths,
# the package's changelog as its users read it, or None where it keeps none of its own).
def deb(path: Path):
    fields = {"Package": run(["dpkg-deb", "--field", path, "Package"]).stdout.strip()}
    tree = run(["dpkg-deb", "--fsys-tarfile", path], text=False).stdout
    changelog = gzip.decompress(tar_file(tree, r"usr/share/doc/[^/]+/changelog\.gz")).decode()
    return fields, tar_paths(tree), changelog


def rpm(path: Path):
    with unglobbed(path) as package:  # rpm expands globs in its arguments
        query = run(["rpm", "-qp", "--nosignature", "--qf", "%{NAME}\\n%{SOURCERPM}\\n",
                     package]).stdout.split("\n")
        paths = run(["rpm", "-qlp", "--nosignature", package]).stdout.split()
    if len(query) < 2 or not query[0]:
        fail(f"rpm names no package in {path}")
    fields = {"Name": query[0], "source package": re.sub(r"-[^-]+-[^-]+$", "", query[1])}
    return fields, paths, None


def pacman(path: Path):
    def member(name: str) -> str:
        return run(["bsdtar", "-xOf", path, name]).stdout
    info = dict(re.findall(r"^(\w+) = (.*)$", member(".PKGINFO"), re.M))
    fields = {"pkgname": info.get("pkgname"), "pkgbase": info.get("pkgbase")}
    paths = [p for p in run(["bsdtar", "-tf", path]).stdout.split() if not p.startswith(".")]
    return fields, paths, None


def tarball(path: Path):
    paths = tar_paths(path.read_bytes())
    # its top folder is named as the file is
    return {"top folder": paths[0].split("/")[0].split("-")[0]}, paths, None


FORMATS = {  # format: its file's ending, its reader
    "deb": (".deb", deb),
    "rpm": (".rpm", rpm),
    "pacman": (".pkg.tar.zst", pacman),
    "tarball": (".tar.gz", tarball),
}


def checked(format: str, path: Path) -> list[str]:
    """What of PATH still carries the old name, or lacks the new."""
    wrong = []
    if not re.match(rf"{NEW}[-_]", path.name):
        wrong.append(f"its file is named {path.name}")
    fields, paths, changelog = FORMATS[format][1](path)
    wrong += [f"its {field} is {value}" for field, value in fields.items() if value != NEW]
    for entry in paths:
        parts = [p for p in entry.strip("/").split("/") if p not in ("", ".")]
        for i, part in enumerate(parts):
            command = i > 0 and parts[i - 1] == "bin" and i == len(parts) - 1
            if re.fullmatch(rf"{OLD}([-_].*)?", part) and not command:
                wrong.append(f"it holds {entry}")
                break
    if not any(f"/{NEW}/" in f"/{entry.strip('./')}/" for entry in paths):
        wrong.append(f"no folder of its is named {NEW}")
    if changelog is not None and not changelog.startswith(f"{NEW} ("):
        wrong.append(f"its changelog begins {changelog.splitlines()[0]!r}")
    # a target's build records each file by the name configure gave it, for the manifest
    record = path.with_name(path.name + ".json")
    if record.exists() and json.loads(record.read_text())["file"] != path.name:
        wrong.append(f"its record names {json.loads(record.read_text())['file']}")
    return wrong


def rename() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("source", "work", "cmake", "cpack", "generator", "formats"):
        parser.add_argument(f"--{option}", required=True)
    for option in ("cxx", "toolchain", "target", "musl"):
        parser.add_argument(f"--{option}", default="")
    parser.add_argument("--setting", default=SETTING)
    args = parser.parse_args()
    source, work = Path(args.source), Path(args.work)
    tree, build, packs = work / "source", work / "build", work / "packs"
    for made in (build, packs):  # nothing of an earlier run's
        shutil.rmtree(made, ignore_errors=True)
    sources.copy(str(source), str(tree))
    renamed(tree, args.setting)
    given = [f"-DCMAKE_CXX_COMPILER={args.cxx}"] if args.cxx else []
    if args.toolchain:
        given.append("-DCMAKE_TOOLCHAIN_FILE="
                     + str(tree / Path(args.toolchain).relative_to(source)))
    if args.target:
        given.append(f"-DFN_TARGET={args.target}")
    if args.musl:
        given.append(f"-DFN_MUSL={args.musl}")
    run([args.cmake, "-S", tree, "-B", build, "-G", args.generator, "-DCMAKE_BUILD_TYPE=Release",
         "-DBUILD_TESTING=OFF", *given])
    run([args.cmake, "--build", build, "--config", "Release"])
    run([args.cpack, "--config", build / "CPackConfig.cmake", "-C", "Release", "-B", packs])

    made = sorted(p for p in packs.iterdir() if p.is_file() and p.suffix != ".json")
    wrong = []
    for format in args.formats.split(","):
        ending = FORMATS[format][0]
        of_format = [p for p in made if p.name.endswith(ending)]
        if len(of_format) != 1:
            wrong.append(f"{format}: cpack made {len(of_format)} such files: "
                         f"{[p.name for p in made]}")
            continue
        wrong += [f"{of_format[0].name}: {what}" for what in checked(format, of_format[0])]
        made.remove(of_format[0])
    wrong += [f"cpack made {p.name}, of no format this build packs" for p in made]
    if wrong:
        fail(f"renamed {OLD} to {NEW} in {args.setting}, but:\n  " + "\n  ".join(wrong))
    print(f"{', '.join(args.formats.split(','))}: each named {NEW} throughout")


if __name__ == "__main__":
    main(rename)
