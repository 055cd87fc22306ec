# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""The release's package repositories, made in PACKS from the packages the manifest names and
nothing else, all but their signatures, which the last step (fnrelease.assemble) makes. What
users install once (fn.sources, fn.repo: written at configure by the formats' modules, in
SETUP), and where KEYS (fingerprints in GNUPGHOME) are given, the keyring as the manifest names
it (.pgp, binary, for apt's Signed-By, and .asc); then each format's repository, made by
fnrelease/<format>_repository.py where there is one: apt/ with the keyring package, rpm/,
arch/<machine>/. Every file goes where the manifest says, which the release's configure named
(cmake/repository-layout.cmake): nothing here names one again. Everything is dated
SOURCE_DATE_EPOCH, so that the same packages give the same repositories.

    python3 -m fnrelease.repositories --manifest=release.json --packs=PACKS --setup=DIR
        --contact=... --license=LICENSE --changelog-date=YYYY-MM-DD [--gpg=GPG --keys=A,B]"""

import argparse
import dataclasses
import importlib
import importlib.util
import json
import os
import shutil
from pathlib import Path

from fnrelease import writer
from fnrelease.tools import fail, main, run


@dataclasses.dataclass
class Release:
    """What every format's repository is made from."""
    packs: Path
    manifest: dict
    epoch: int
    gpg: str
    keys: list  # the fingerprints, none where the release is unsigned
    contact: str  # the maintainer of the packages made here
    license: Path
    changelog_date: str  # of fn's newest changelog entry, YYYY-MM-DD

    def files(self, *formats: str) -> list:
        """The manifest's files of FORMATS, in its order."""
        return [a["file"] for a in self.manifest["artifacts"] if a["format"] in formats]

    def placed(self, file: str, under: str) -> str:
        """Where the manifest has the repository under UNDER/ hold FILE."""
        found = [f for f in self.files("repository")
                 if f.startswith(under + "/") and os.path.basename(f) == file]
        if len(found) != 1:
            fail(f"The manifest has {len(found)} places for {file} in {under}/, not one")
        return found[0]

    def place(self, file: str, to: str) -> None:
        """FILE of PACKS copied to TO, dated as the release."""
        (self.packs / to).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(self.packs / file, self.packs / to)
        os.utime(self.packs / to, (self.epoch, self.epoch), follow_symlinks=False)

    def export(self, keys: list, output: str, armor: bool) -> None:
        """KEYS exported minimal, without others' signatures on them, to OUTPUT of PACKS."""
        (self.packs / output).parent.mkdir(parents=True, exist_ok=True)
        run([self.gpg, "--batch", "--export-options", "export-minimal",
             *(["--armor"] if armor else []), "--output", f"{output}.tmp", "--export", *keys],
            cwd=self.packs)
        os.replace(self.packs / f"{output}.tmp", self.packs / output)


def make(release: Release, setup: Path) -> None:
    # What users install once, as configure wrote it.
    for name in release.files("setup"):
        shutil.copyfile(setup / name, release.packs / name)
    if release.keys:
        for keyring in release.files("keyring"):
            release.export(release.keys, keyring, armor=keyring.endswith(".asc"))
    formats = []
    for artifact in release.manifest["artifacts"]:
        if artifact["format"] not in formats:
            formats.append(artifact["format"])
    for format in formats:
        name = f"fnrelease.{format}_repository"
        if importlib.util.find_spec(name):
            importlib.import_module(name).make(release)


def body():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--manifest", required=True, type=Path)
    parser.add_argument("--packs", required=True, type=Path)
    parser.add_argument("--git")  # the writers' own, which the repositories do not use
    parser.add_argument("--commit")
    parser.add_argument("--setup", type=Path, help="the files users install once")
    parser.add_argument("--contact", default="")
    parser.add_argument("--license", type=Path)
    parser.add_argument("--changelog-date", default="")
    parser.add_argument("--gpg", default="gpg")
    parser.add_argument("--keys", default="", help="fingerprints, apart by commas")
    args = parser.parse_args()
    epoch = int(writer.release_time("repositories").timestamp())
    with open(args.manifest) as f:
        manifest = json.load(f)
    keys = [key for key in args.keys.split(",") if key]
    make(Release(args.packs, manifest, epoch, args.gpg, keys, args.contact, args.license,
                 args.changelog_date), args.setup)


if __name__ == "__main__":
    main(body)
