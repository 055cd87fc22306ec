# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's tests fail when the release is wrong: in a copy of the signed release, each
fault below is made in turn, the manifest and SHA256SUMS kept consistent with it (as a fault in
the code that makes the release would leave them; SHA256SUMS.asc, which this test cannot make
again, then no longer matches, and a finding of that alone does not count), and the tests that
must catch it are run on the copy; each must fail, naming the file. A fault: a signature
removed, an .rpm left unsigned, a byte of an index or a package flipped.
Each catcher is the release's own test, run as ctest would run it (its command, from
`ctest --show-only=json-v1` of the build folder) but on the copy: the release's folder, its
manifest and the test's work folder replaced in its arguments.

    python3 faults.py --dist=build/dist --manifest=release.json --packs=... --old=OLD_PACKAGES
                      --work=... --build=BUILD_FOLDER --ctest=CTEST --tables=TABLES
                                                                   (CTest: release_faults)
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
from fnrelease.tools import facts, fail, main, run, sha256, skip  # noqa: E402

TREE = Path(__file__).resolve().parent.parent

# FAULT, FILE (a glob in the release; {deb}, {rpm}, {pacman}: this machine's name there),
# CATCHERS: signatures (release_signatures), or CLIENT/CASE, a client's case
# (release_CLIENT_CASE; rpm/signatures: rpm -K of every .rpm)
FAULTS = """
remove  SHA256SUMS.asc                                  signatures
remove  fn-*.tar.gz.asc                                 signatures
remove  apt/dists/stable/InRelease                      signatures apt_trixie/install
remove  apt/dists/stable/Release.gpg                    signatures
remove  rpm/repodata/repomd.xml.asc                     signatures dnf/install zypper/install
remove  arch/{pacman}/fn.db.sig                         signatures pacman/install
remove  arch/{pacman}/fn.files.sig                      signatures
remove  arch/{pacman}/fn-*.pkg.tar.zst.sig              signatures
unsign  rpm/fn-*.{rpm}.rpm                              rpm/signatures
flip    SHA256SUMS                                      signatures
flip    apt/dists/stable/Release                        signatures
flip    apt/dists/stable/main/binary-{deb}/Packages*    apt_trixie/install
flip    apt/pool/main/f/fn/fn_*_{deb}.deb               apt_trixie/install
flip    rpm/repodata/repomd.xml                         signatures dnf/install
flip    rpm/repodata/*primary.xml.gz                    dnf/install
flip    rpm/fn-*.{rpm}.rpm                              dnf/install
flip    arch/{pacman}/fn.db                             signatures pacman/install
flip    arch/{pacman}/fn-*.pkg.tar.zst                  signatures pacman/install
"""


def host_machines(tables: Path) -> tuple[str, dict[str, str]] | None:
    """The target of the table's row for this machine (whose Debian name dpkg gives), and its
    machine's name in each format's file ("-": none), as configure read the tables (TABLES)."""
    native = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE,
                            text=True).stdout.strip()
    table = facts(tables)
    formats = table["formats"][0]
    for row in table["row"]:  # the triplet, kind, link and image, then each format's machine
        machines = dict(zip(formats, row[4:]))
        if native and machines.get("deb") == native:
            return row[0], machines
    return None


def catchers(build: str, ctest: str) -> dict[str, dict]:
    """The release's tests, as ctest runs them, by name."""
    listed = run([ctest, "--show-only=json-v1"], cwd=build).stdout
    return {test["name"]: test for test in json.loads(listed)["tests"]}


def on_copy(test: dict, replaced: dict[str, str]) -> list[str]:
    """TEST's command with each argument that is a path of REPLACED, or ends with "=" and one,
    given the copy's."""
    command = []
    for argument in test["command"]:
        for path, copy in replaced.items():
            if argument == path:
                argument = copy
            elif argument.endswith(f"={path}"):
                argument = argument[:-len(path)] + copy
        command.append(argument)
    return command


def own_folders(test: dict, tests_work: Path, old: str) -> list[str]:
    """The folders of TEST's own among its arguments: those of the release's tests' work
    folder but the older version's packages, which the client cases share and only read."""
    paths = {argument.split("=", 1)[-1] for argument in test["command"]}
    return [path for path in paths
            if Path(path).parent == tests_work and path != old]


def made(fault: str, dist: Path, files: list[str], manifest: dict, packs: Path,
         host: str) -> dict:
    """The fault made in DIST, and SHA256SUMS and the manifest as they would say it."""
    changed = json.loads(json.dumps(manifest))
    sums = (dist / "SHA256SUMS").read_text().splitlines(keepends=True)
    for file in files:
        path = dist / file
        listed = [i for i, line in enumerate(sums)
                  if line.rstrip("\n").split("  ", 1)[1:] == [file]]
        if fault == "remove":
            path.unlink()
            changed["artifacts"] = [a for a in changed["artifacts"] if a["file"] != file]
            sums = [line for i, line in enumerate(sums) if i not in listed]
            continue
        if fault == "unsign":
            shutil.copyfile(packs / host / "unsigned" / path.name, path)
        elif fault == "flip":
            data = bytearray(path.read_bytes())
            at = len(data) // 2
            data[at] = 0x42 if data[at] == 0x41 else 0x41
            path.write_bytes(data)
        for i in listed:
            sums[i] = f"{sha256(path)}  {file}\n"
    if files != ["SHA256SUMS"]:
        (dist / "SHA256SUMS").write_text("".join(sums))
    return changed


def named(out: str, files: list[str], catcher: str) -> str:
    """The line of OUT that names one of FILES (or, for a package, what it is:
    fn-1.0.0-1-x86_64), one at least (a client fetches one form of an index), and says what is
    wrong, where one does; "" where none names one."""
    for file in files:
        base = Path(file).name
        stem = re.sub(r"([.]pkg[.]tar[.]zst|[.]rpm|[.]deb)$", "", base)
        lines = [line for line in out.splitlines() if base in line or stem in line]
        if catcher == "signatures":
            # its own findings, not the signature of SHA256SUMS that the copy's sums break
            lines = [line for line in lines
                     if re.search("is missing|is not signed|not made with|refuses", line)]
        if lines:
            wrong = [line for line in lines
                     if re.search("[Ee]rror|E: |[Ff]ail|mismatch|invalid|corrupt", line)]
            return (wrong or lines)[0].strip()
    return ""


def faults() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("dist", "manifest", "packs", "old", "work", "build", "ctest", "tables"):
        parser.add_argument(f"--{option}", required=True)
    args = parser.parse_args()
    manifest = json.loads(Path(args.manifest).read_text())
    if not manifest["signing_keys"]:
        skip("the release is unsigned, as its manifest says: no signature to remove")
    found = host_machines(Path(args.tables))
    if not found:
        skip("the target table has no row for this machine, whose packages the clients "
             "install")
    host, machines = found
    tests = catchers(args.build, args.ctest)
    work = Path(args.work)
    caught, missed, unchecked = [], [], []  # unchecked: what this machine cannot try
    n = 0
    for fault, pattern, *row in (line.split() for line in FAULTS.strip().splitlines()):
        lacking = [format for format in ("deb", "rpm", "pacman")
                   if f"{{{format}}}" in pattern and machines[format] == "-"]
        pattern = pattern.format(**{format: machines[format]
                                    for format in ("deb", "rpm", "pacman")})
        if lacking:
            unchecked.append(f"{fault} {pattern}: no {lacking[0]} package for this machine")
            continue
        n += 1
        copy = work / str(n)
        shutil.rmtree(copy, ignore_errors=True)
        copy.mkdir(parents=True)
        dist = copy / "dist"
        run(["cp", "-a", args.dist, dist])
        files = sorted(str(p.relative_to(dist)) for p in dist.glob(pattern))
        if not files:
            fail(f"The release has no {pattern} to make a fault in")
        changed = made(fault, dist, files, manifest, Path(args.packs), host)
        (copy / "release.json").write_text(json.dumps(changed, indent=2) + "\n")

        # Each catcher, on the copy: it must fail, and name the file.
        names = ", ".join(files)
        for catcher in row:
            name = catcher.replace("/", "_")
            test = tests.get(f"release_{name}")
            if test is None:
                fail(f"No test release_{name} for the catcher {catcher}")
            replaced = {args.dist: str(dist), args.manifest: str(copy / "release.json")}
            for folder in own_folders(test, work.parent, args.old):
                replaced[folder] = str(copy / name)
            command = on_copy(test, replaced)
            properties = {p["name"]: p["value"] for p in test.get("properties", [])}
            env = dict(os.environ)
            env.update(item.split("=", 1) for item in properties.get("ENVIRONMENT", []))
            done = subprocess.run(command, cwd=properties.get("WORKING_DIRECTORY"), env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            log = copy / f"{catcher.replace('/', '_')}.log"
            log.write_text(done.stdout)
            line = named(done.stdout, files, catcher)
            # ctest's skip, as skippable.sh gives it: a catcher that failed, whatever it said,
            # has caught the fault or missed it, never skipped it
            skipped = re.search(r"(?m)^skipped: (.*)$", done.stdout)
            if done.returncode == 77 and str(properties.get("SKIP_RETURN_CODE")) == "77":
                why = skipped.group(1) if skipped else "(no reason given)"
                unchecked.append(f"{fault} {names}: {catcher} skipped: {why}")
            elif done.returncode == 0 or not line:
                missed.append(f"{fault} {names}: {catcher} (exit {done.returncode}, see {log})")
            else:
                caught.append(f"{fault} {names}: {catcher} fails: {line}")
        shutil.rmtree(dist)
    print("Each fault, and what failed on it:\n  " + "\n  ".join(caught))
    if missed:
        fail("The release's tests pass a release with these faults:\n  " + "\n  ".join(missed))
    if unchecked:
        skip("not tried here: " + "; ".join(unchecked))


if __name__ == "__main__":
    main(faults)
