#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Fails unless each figure that README.md and docs/*.md state is what the tree or the release
says: counts of the target table's rows and the release's time, as configure read them
(TABLES, written by test/CMakeLists.txt), and what CMakePresets.json gives; and, given a release, the sizes of its files, from its manifest, of its
programs, as its archives hold them, and the cases each target's program passes and skips, as
its build recorded them. Each figure is a row of test/figures.txt, or a cell of a document's
table whose header has the columns `machine` and `bytes`, or `target`, `cases passed` and
`skipped` (a row that names no target, a build of this machine's, is not read). A count of
architectures, platforms, targets, rows or formats that no row reads fails too, so that none
goes unchecked. Without a release, each row's figure must still be where its row says; its
value is checked by the release's run. The source archive's size, which any commit moves, is
not stated.

    figures.py SOURCE --tables=TABLES                        (CTest: fn_figures)
    figures.py SOURCE --tables=TABLES --manifest=release.json --dist=build/dist
               --runner=fn_run_test                          (CTest: release_figures)
"""

import argparse
import json
import re
import sys
import tarfile
import zipfile
from functools import cache
from itertools import zip_longest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import facts, fail, main, run  # noqa: E402

TABLE = Path(__file__).resolve().parent / "figures.txt"
# What a count the table must read looks like.
COUNT = (r"[0-9]+ (Debian |image |musl |glibc )?(architectures|platforms|targets|rows|formats)"
         r"|[0-9]+ of them")
WAYS = ("unsigned", "signed", "one-key", "two-keys")
SEPARATOR = re.compile(r"\|[-|: ]+")
PROGRAM = re.compile(r"(\./)?[^/]+/(bin/fn|fn\.exe|fn\.wasm)")


def read_table(path: Path) -> list[str]:
    return [line for line in path.read_text().splitlines() if re.match(r"[^# ]", line)]


def targets(tables: dict[str, list[list[str]]]) -> dict[str, dict[str, str]]:
    """Each row of targets.txt, by its triplet, as configure read it (TABLES): its kind, link
    and image, and its machine's name in each format of formats.txt."""
    columns = ["kind", "link", "image", *tables["formats"][0]]
    return {fields[0]: dict(zip(columns, fields[1:])) for fields in tables["row"]}


def kib(size: int, tenths: bool = False) -> str:
    """KiB, rounded; to a tenth with TENTHS."""
    if tenths:
        n = (size * 20 + 1024) // 2048
        return f"{n // 10}.{n % 10}"
    return str((size * 2 + 1024) // 2048)


def span(figures: list[str]) -> str:
    """The figure for a list of sizes: one, or the range of them."""
    figures = sorted(figures, key=float)
    return figures[0] if figures[0] == figures[-1] else f"{figures[0]}–{figures[-1]}"


class Release:
    """A release's files' sizes, each program as its archive holds it, its image's sizes and
    each target's cases, from its manifest and its files."""

    def __init__(self, manifest_path: Path, dist: Path, runner: str, rows: dict):
        if not manifest_path.exists():
            fail(f"No manifest {manifest_path}: the release's build writes it")
        manifest = json.loads(manifest_path.read_text())
        self.dist = dist
        # the way it was made, as the manifest says: the ways whose figures hold for it
        self.ways = {0: ["unsigned"], 1: ["signed", "one-key"],
                     2: ["signed", "two-keys"]}.get(len(manifest["signing_keys"]), [])
        self.sizes: dict[str, list[int]] = {}
        self.archives: dict[str, str] = {}
        self.skipped: dict[str, int] = {}
        self.image = None
        for artifact in manifest["artifacts"]:
            format, target = artifact["format"], artifact["target"]
            keys = [format]
            if target:
                keys += [f"{format}:{target}", f"{format}:{rows[target]['kind']}"]
                if format in ("tarball", "zip"):
                    self.archives[target] = artifact["file"]
                    suite = artifact["programs"][0]["suite"]
                    if suite:
                        self.skipped[target] = len(suite["skips"])
            elif format == "oci":
                self.image = artifact["file"]
            for key in keys:
                self.sizes.setdefault(key, []).append(artifact["size"])
        # the cases of the process suite, as its runner lists them
        listed = run([runner, "--gtest_list_tests"]).stdout
        self.cases = len(re.findall(r"^  [A-Za-z0-9_]+", listed, re.M))
        if not self.cases:
            fail(f"{runner} lists no case")

    @cache
    def program(self, target: str) -> int:
        """The size of a target's program, in its archive."""
        path = self.dist / self.archives[target]
        if path.suffix == ".zip":
            with zipfile.ZipFile(path) as archive:
                found = [m.file_size for m in archive.infolist() if PROGRAM.fullmatch(m.filename)]
        else:
            with tarfile.open(path) as archive:
                found = [m.size for m in archive if m.isfile() and PROGRAM.fullmatch(m.name)]
        if len(found) != 1:
            fail(f"{path.name} holds {len(found)} programs, not one")
        return found[0]

    @cache
    def image_sizes(self) -> tuple[list[str], list[str]]:
        """The container image's layers and images, from its index."""
        with tarfile.open(self.dist / self.image) as layout:
            def read(name: str) -> dict:
                return json.load(layout.extractfile(name))

            def blob(descriptor: dict) -> dict:
                return read("blobs/" + descriptor["digest"].replace(":", "/"))
            index = blob(read("index.json")["manifests"][0])
            layers, images = [], []
            for descriptor in index["manifests"]:
                image = blob(descriptor)
                sizes = [layer["size"] for layer in image["layers"]]
                layers += [kib(size) for size in sizes]
                images.append(kib(descriptor["size"] + image["config"]["size"] + sum(sizes), True))
        return layers, images


def body() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("source", type=Path)
    parser.add_argument("--tables", type=Path, required=True,
                        help="the tables and the release's time, as configure read them")
    parser.add_argument("--manifest", type=Path)
    parser.add_argument("--dist", type=Path)
    parser.add_argument("--runner")
    args = parser.parse_args()
    if args.manifest and not (args.dist and args.runner):
        parser.error("a release's manifest needs its --dist and --runner")
    source = args.source
    tables = facts(args.tables)
    rows = targets(tables)
    release = Release(args.manifest, args.dist.resolve(), args.runner, rows) if args.manifest else None
    presets = json.loads((source / "CMakePresets.json").read_text())
    unchecked = 0

    def fact(name: str) -> str:
        """What a fact is, as the documents state it; "" where the release is not checked for
        it, as there is none, or it was made in another way than the fact's."""
        nonlocal unchecked
        way = re.fullmatch(r"(.+)@([a-z-]+)", name)
        if way:
            name = way[1]
            if way[2] not in WAYS:
                fail(f"No such way of making the release: {way[2]}")
            if release and way[2] not in release.ways:
                unchecked += 1
                return ""
        counted = re.fullmatch(r"targets:(kind=)?(.+)", name)
        if counted:
            if counted[1]:
                return str(sum(row["kind"] == counted[2] for row in rows.values()))
            return str(sum(row[counted[2]] != "-" for row in rows.values()))
        if name == "epoch":
            return tables["epoch"][0][0]
        jobs = re.fullmatch(r"jobs:(.+)", name)
        if jobs:
            for preset in presets["buildPresets"]:
                if preset["name"] == jobs[1]:
                    if "jobs" not in preset:
                        fail(f"CMakePresets.json: no jobs for the preset {jobs[1]}")
                    return str(preset["jobs"])
            fail(f"CMakePresets.json has no build preset {jobs[1]}")
        if not release:
            return ""
        sized = re.fullmatch(r"kib:([a-z]+)(:(.+))?", name)
        if sized:
            key = sized[1] + (f":{sized[3]}" if sized[3] else "")
            if key not in release.sizes:
                fail(f"The release has no file of {name}")
            return span([kib(size) for size in release.sizes[key]])
        program = re.fullmatch(r"program:(.+)", name)
        if program:
            return kib(release.program(program[1]), True)
        if name in ("layer", "image"):
            layers, images = release.image_sizes()
            return span(layers if name == "layer" else images)
        fail(f"No such fact: {name}")

    # The table's rows, each with its text as a regular expression whose first group is the
    # figure.
    def literal(text: str) -> str:
        return "[0-9.–]+".join(re.escape(part) for part in text.split("@any@"))

    table = []
    for line in read_table(TABLE):
        doc, name, text = re.fullmatch(r"([^ ]+) +([^ ]+) +(.+)", line).groups()
        before, after = text.split("@N@", 1)
        table.append({"doc": doc, "fact": name, "text": text, "found": False,
                      "regex": re.compile(literal(before) + "([0-9.]+(–[0-9.]+)?)" + literal(after))})

    problems = []
    checked = 0
    passes = []  # where, the targets named (or "other:KIND"), the cases passed and skipped
    docs = sorted(str(p.relative_to(source)) for p in (source / "docs").glob("*.md") if p.is_file())
    for doc in ["README.md"] + docs:
        columns: list[str] = []
        for number, line in enumerate((source / doc).read_text().split("\n"), 1):
            where = f"{doc}:{number}"
            read = False
            for row in table:
                if row["doc"] != doc:
                    continue
                for found in row["regex"].finditer(line):
                    row["found"] = read = True
                    value = fact(row["fact"])
                    if value == "":
                        continue  # a release's, and there is none
                    checked += 1
                    if found[1] != value:
                        problems.append(f"{where}: {found[1]}, where {row['fact']} is {value} "
                                        f"(\"{row['text']}\")")
            count = re.search(rf"(^|[^0-9.])({COUNT})", line)
            if not read and count:
                problems.append(f"{where}: \"{count[2]}\", a count that test/figures.txt does not "
                                "read: add a row for it there, or word it without one")

            # A table of programs, each machine's bytes; or of targets, each one's cases.
            if not line.startswith("|"):
                columns = []
                continue
            cells = re.split(r" *\| *", re.sub(r"^\| *| *\|$", "", line))
            if not columns:
                columns = cells
                continue
            if SEPARATOR.fullmatch(line):
                continue
            if "target" in columns and "cases passed" in columns:
                cell = dict(zip_longest(columns, cells, fillvalue=""))
                of = []
                for target in re.findall(r"`([^`]+)`", cell.get("target", "")):
                    if target in rows:
                        of.append(target)
                    elif "-" in target:  # a target's name has a dash, a preset's none
                        problems.append(f"{where}: `{target}` is no target of targets.txt")
                other = re.fullmatch(r"the other ([a-z]+) rows", cell.get("target", ""))
                if other:
                    of = [f"other:{other[1]}"]
                passes.append((where, of, cell.get("cases passed", ""), cell.get("skipped", "")))
                continue
            if "machine" not in columns or "bytes" not in columns:
                continue
            # a machine is a target's Debian name, or its triplet's first part, of that C
            # library; a row may hold several, each with its columns
            machines, kind = [], ""
            for column, value in zip_longest(columns, cells, fillvalue=""):
                if column == "machine":
                    machines = value.split(", ") if value else []
                elif column == "C library":
                    kind = value
                elif column == "bytes":
                    for machine in machines:
                        of = [t for t, r in rows.items() if r["kind"] == kind
                              and (r["deb"] == machine or t.startswith(machine + "-"))]
                        if not of:
                            problems.append(f"{where}: {machine}, no {kind} target's machine")
                        elif release:
                            size = release.program(of[-1])
                            checked += 1
                            if value != str(size):
                                problems.append(f"{where}: {value} bytes for {machine}, where "
                                                f"the program of {of[-1]} is {size}")
                    machines = []

    # Each release target's cases, passed and skipped, as its build recorded its skips; "the
    # other KIND rows" are those of KIND that no other row names. A row of builds of this
    # machine alone names no target, and is not read.
    named = {target for _, of, _, _ in passes for target in of}
    for where, of, passed, skipped in passes if release else []:
        if of and of[0].startswith("other:"):
            kind = of[0].removeprefix("other:")
            of = [t for t, r in rows.items() if r["kind"] == kind and t not in named]
        for target in of:
            if target not in release.skipped:
                continue  # its build ran no suite
            right = release.cases - release.skipped[target]
            checked += 2
            if passed != str(right) or skipped != str(release.skipped[target]):
                problems.append(f"{where}: {passed} cases passed and {skipped} skipped for "
                                f"{target}, where its build passes {right} of the "
                                f"{release.cases} and skips {release.skipped[target]}")

    for row in table:
        if not row["found"]:
            problems.append(f"{row['doc']}: no line states \"{row['text']}\" ({row['fact']}): "
                            "the row of test/figures.txt that reads it is out of date")

    if problems:
        fail("The documents state figures that are not so:\n  " + "\n  ".join(problems))
    if release:
        print(f"{checked} figures of the documents are the tree's and the release's (made "
              f"{', '.join(release.ways)}); {unchecked} stated for another way of making it are "
              "not checked")
    else:
        print(f"{checked} figures of the documents are the tree's; each of the release's is where "
              "the table says (the release's tests check their values)")
    return 0


if __name__ == "__main__":
    main(body)
