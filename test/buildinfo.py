#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Checks the release's .buildinfo: it describes this version, built here under the release's
pinned environment; its checksums are those of exactly the manifest's files that it describes
(described_by: buildinfo, as cmake/release-files.txt says), beside it in DIST; every package it
names is installed here at that version; and it names what built each target of the table: its
compiler's package (Debian puts the version after the compiler's name), and its C library's, as
Debian names each kind for that machine; and what packed the release, gpg too where the manifest
names signing keys; and, as Built-Using, each source package that a build made a part of its
program of (musl), at the version built on, as the manifest's programs record them.

    buildinfo.py --buildinfo=... --dist=... --version=... --manifest=release.json
                 --tables=release-tables.txt                          (release_buildinfo)
"""

import argparse
import json
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import facts, fail, main, run, sha256, undescribed  # noqa: E402


def built_using(artifacts: list[dict]) -> str:
    """The field the builds' sources make, or "" where they used none."""
    sources = sorted({f"{source['package']} (= {source['version']})"
                      for artifact in artifacts for program in artifact["programs"]
                      for source in program["sources"]})
    return f"Built-Using: {', '.join(sources)}" if sources else ""


def wanted(tables: dict, signed: bool) -> list[str]:
    """What must be named, each a regular expression for one package."""
    regexes = ["^cmake$", "^git$", "^fakeroot$", "^gzip$", "^tar$", "^dpkg$"]
    # what packs each format and makes its repository
    regexes += [f"^{package.replace('+', '[+]')}$" for _, package in tables["tool"]]
    if signed:
        regexes.append("^gpg$")  # which signed it
    for _, kind, deb, compiler in tables["target"]:
        compiler = re.sub(r"^([^-]+)(.*)$", r"^\1(-[0-9]+)?\2$", compiler.replace("+", "[+]"))
        regexes.append(compiler)
        if kind == "glibc":
            regexes.append(rf"^libc6(\.1)?-dev-{deb}-cross$")
        elif kind == "mingw":
            regexes.append(re.sub(r"^.*mingw-w64-(.+)-posix.*$", r"^mingw-w64-\1-dev$", compiler))
        elif kind == "wasi":
            regexes.append("^wasi-libc$")
        # musl: built from its source package, which Built-Using names
    return list(dict.fromkeys(regexes))


def installed(package: str, native: str) -> str:
    # A name without its architecture stands for this machine's package, or one of all.
    if ":" not in package:
        arch = native
        if run(["dpkg-query", "-W", "-f=${Architecture}", f"{package}:{native}"],
               check=False).returncode != 0:
            arch = "all"
        package = f"{package}:{arch}"
    return run(["dpkg-query", "-W", "-f=${Version}", package], check=False).stdout


def check(args) -> None:
    manifest = json.loads(Path(args.manifest).read_text())
    tables = facts(args.tables)
    listed = [a for a in manifest["artifacts"] if "buildinfo" in a["described_by"]]
    files = [a["file"] for a in listed]
    using = built_using(listed)
    native = run(["dpkg", "--print-architecture"]).stdout.strip()
    regexes = wanted(tables, bool(manifest["signing_keys"]))

    lines = Path(args.buildinfo).read_text().splitlines()
    # Whatever the table says, every file a target packed is described, and each users take,
    # and the .buildinfo is not.
    problems = undescribed(manifest, "buildinfo", files)
    for field in ("Format: 1.0", "Source: fn", f"Version: {args.version}", "Build-Origin: Debian",
                  f"Build-Architecture: {native}", ' LC_ALL="C"', ' TZ="UTC"', ' umask="022"'):
        if field not in lines:
            problems.append(f"no line [{field}]")
    said = ([line for line in lines if line.startswith("Built-Using:")] or [""])[-1]
    if said != using:
        problems.append(f"[{said}] where the builds made [{using}]")
    if not any(re.match(r'^ SOURCE_DATE_EPOCH="[0-9]+"$', line) for line in lines):
        problems.append("no SOURCE_DATE_EPOCH")
    named, summed = [], []
    for line in lines:
        if found := re.match(r"^ ([0-9a-f]+) [0-9]+ (.+)$", line):
            digest, file = found.groups()
            summed.append(file)
            path = Path(args.dist) / file
            if not path.is_file() or sha256(path) != digest:
                problems.append(f"{file} is not the file it lists")
        elif found := re.match(r"^ ([^ ]+) \(= ([^)]+)\),?$", line):
            package, version = found.groups()
            named.append(package)
            here = installed(package, native)
            if here != version:
                problems.append(f"{package} is {version} there and [{here}] here")
    if sorted(summed) != sorted(files):
        problems.append(f"its checksums are of {sorted(summed)}, not {sorted(files)}")
    for regex in regexes:
        if not any(re.search(regex, package) for package in named):
            problems.append(f"no package named matches {regex}")
    if problems:
        fail(f"{args.buildinfo}:\n  " + "\n  ".join(problems))
    print(f"{args.buildinfo} names {len(named)} packages, each installed at its version here, "
          f"and all {len(regexes)} it must")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("buildinfo", "dist", "version", "manifest", "tables"):
        parser.add_argument(f"--{option}", required=True)
    main(lambda: check(parser.parse_args()))
