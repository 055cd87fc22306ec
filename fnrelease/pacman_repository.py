# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""pacman's repositories, PACKS/arch/<machine>/, for fnrelease.repositories: a repository for
each machine, the folder the manifest places its package in, named as the manifest names its
database (NAME.db), made by repo-add. repo-add
dates its databases now: each is packed again, sorted and dated as the release, by tar and
gzip; the links it makes to them become the files."""

import os
import shutil

from fnrelease.tools import fail, run


def make(release) -> None:
    packs = release.packs
    shutil.rmtree(packs / "arch", ignore_errors=True)
    for package in release.files("pacman"):
        placed = release.placed(package, "arch")
        folder = os.path.dirname(placed)
        named = [os.path.basename(f)[:-len(".db")] for f in release.files("repository")
                 if os.path.dirname(f) == folder and f.endswith(".db")]
        if len(named) != 1:
            fail(f"The manifest names {len(named)} databases in {folder}/, not one")
        name = named[0]
        release.place(package, placed)
        run(["repo-add", "--quiet", f"{folder}/{name}.db.tar.gz", placed], cwd=packs)
        for db in ("db", "files"):
            unpacked = packs / folder / f"{db}.d"
            unpacked.mkdir(parents=True, exist_ok=True)
            run(["tar", "-xzf", f"{folder}/{name}.{db}.tar.gz", "-C", unpacked], cwd=packs)
            run(["tar", "--sort=name", f"--mtime=@{release.epoch}", "--owner=0", "--group=0",
                 "--numeric-owner", "--mode=u=rwX,go=rX", "-C", unpacked,
                 "-cf", f"{folder}/{name}.{db}.tar", *sorted(os.listdir(unpacked))], cwd=packs)
            run(["gzip", "-9nf", f"{folder}/{name}.{db}.tar"], cwd=packs)
            shutil.rmtree(unpacked)
            if os.path.lexists(packs / folder / f"{name}.{db}"):
                os.remove(packs / folder / f"{name}.{db}")
            os.replace(packs / folder / f"{name}.{db}.tar.gz", packs / folder / f"{name}.{db}")
            if os.path.lexists(packs / folder / f"{name}.{db}.tar.gz.old"):
                os.remove(packs / folder / f"{name}.{db}.tar.gz.old")
