# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""The repository of dnf and zypper in PACKS/rpm, for fnrelease.repositories: the packages,
dated as the release, as createrepo_c records their time; where the release is signed, the key
beside the signed repomd.xml, as openSUSE's repositories publish it (zypper offers to import it
from there): the last key alone, which signs the .rpm files, and whose signature of repomd.xml
zypper checks (given the keyring, a zypper that holds the last key asks for the first too, and
without -y refuses)."""

import os
import shutil

from fnrelease.tools import run


def make(release) -> None:
    packs = release.packs
    shutil.rmtree(packs / "rpm", ignore_errors=True)
    for rpm in release.files("rpm"):
        release.place(rpm, release.placed(rpm, "rpm"))
    run(["createrepo_c", "--quiet", "--no-database", "--simple-md-filenames",
         "--general-compress-type=gz", "--revision", release.epoch,
         "--set-timestamp-to-revision", "--workers", "1", "rpm"], cwd=packs)
    if release.keys:
        key = release.placed("repomd.xml.key", "rpm")
        release.export(release.keys[-1:], key, armor=True)
        os.utime(packs / key, (release.epoch, release.epoch), follow_symlinks=False)
