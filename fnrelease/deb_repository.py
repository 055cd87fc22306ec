# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""apt's repository in PACKS/apt, for fnrelease.repositories: where the release is signed, the
keyring package, with the key (the keyring's .pgp) where fn.sources looks for it and fn.sources
itself, so that a new key, or a new address, reaches users as an upgrade; the pool; each
architecture's index; the Release that lists them. dpkg-deb, dpkg-scanpackages and
apt-ftparchive make them, where the manifest says."""

import os
import shutil
import time
from pathlib import Path

from fnrelease.tools import fail, run

# English, as apt reads the Release's Date, in whatever locale the writer runs.
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def english_date(when: time.struct_time, clock: str) -> str:
    return (f"{DAYS[when.tm_wday]}, {when.tm_mday:02} {MONTHS[when.tm_mon - 1]} "
            f"{when.tm_year} {clock}")


def release_date(epoch: int) -> str:
    """The Release file's Date: EPOCH in UTC."""
    when = time.gmtime(epoch)
    return english_date(when, time.strftime("%H:%M:%S UTC", when))


def keyring_changelog(package: str, version: str, contact: str, date: str) -> str:
    """The keyring package's Debian changelog, as Debian's policy lays an entry out, dated
    as fn's newest entry (DATE, YYYY-MM-DD) is."""
    day = english_date(time.strptime(date, "%Y-%m-%d"), "00:00:00 +0000")
    return (f"{package} ({version}) unstable; urgency=medium\n\n"
            f"  * The keys that sign the repositories of fn {version}.\n\n"
            f" -- {contact}  {day}\n")


def keyring_package(release, keyring_deb: str) -> None:
    """The keyring package, PACKS/KEYRING_DEB, named as Debian names a package's file."""
    packs = release.packs
    package, version, _ = keyring_deb[:-len(".deb")].split("_")
    keyring = [f for f in release.files("keyring") if f.endswith(".pgp")]
    sources = [f for f in release.files("setup") if f.endswith(".sources")]
    if len(keyring) != 1 or len(sources) != 1:
        fail("apt's keyring package holds one binary keyring and one .sources file: the "
             f"manifest names {keyring} and {sources}")
    staged = packs / "keyring"
    doc = staged / "usr/share/doc" / package
    overrides = staged / "usr/share/lintian/overrides"
    apt_sources = staged / "etc/apt/sources.list.d"
    for folder in (staged / "DEBIAN", staged / "usr/share/keyrings", apt_sources, doc, overrides):
        folder.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(packs / keyring[0], staged / "usr/share/keyrings" / keyring[0])
    shutil.copyfile(packs / sources[0], apt_sources / sources[0])
    shutil.copyfile(release.license, doc / "copyright")
    (doc / "changelog").write_text(keyring_changelog(package, version, release.contact,
                                                     release.changelog_date), encoding="utf-8")
    run(["gzip", "-9n", doc / "changelog"], cwd=packs)
    # Debian's own packages leave apt's sources to the admin; this one is there to keep them.
    (overrides / package).write_text(
        "# The source that names fn's repository, kept up to date with its keys.\n"
        f"{package}: package-installs-apt-sources [etc/apt/sources.list.d/{sources[0]}]\n",
        encoding="utf-8")
    (staged / "DEBIAN/control").write_text(f"""Package: {package}
Version: {version}
Architecture: all
Maintainer: {release.contact}
Section: misc
Priority: optional
Multi-Arch: foreign
Description: OpenPGP keys of fn's package repository
 The keys that sign fn's apt repository, and the source that names it for apt,
 so that apt keeps fn up to date and a new key arrives as an upgrade.
""", encoding="utf-8")
    (staged / "DEBIAN/conffiles").write_text(f"/etc/apt/sources.list.d/{sources[0]}\n",
                                             encoding="utf-8")
    # dpkg-deb dates it, at SOURCE_DATE_EPOCH
    run(["chmod", "-R", "u=rwX,go=rX", staged], cwd=packs)
    run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", staged, keyring_deb], cwd=packs)


def make(release) -> None:
    packs = release.packs
    shutil.rmtree(packs / "apt", ignore_errors=True)
    shutil.rmtree(packs / "keyring", ignore_errors=True)
    # The suite is the folder of the Release the manifest names, its architectures those of
    # the indexes it names.
    suites = [f for f in release.files("repository")
              if f.startswith("apt/") and os.path.basename(f) == "Release"]
    if len(suites) != 1:
        fail(f"The manifest names {len(suites)} Release files of apt's repository, not one")
    dists = os.path.dirname(suites[0])
    architectures = sorted({os.path.basename(os.path.dirname(f))[len("binary-"):]
                            for f in release.files("repository")
                            if f.startswith(dists + "/") and f.endswith("/Packages")})
    keyring_deb = None
    if release.keys:
        keyrings = [os.path.basename(f) for f in release.files("repository")
                    if f.startswith("apt/pool/") and os.path.basename(f).startswith(
                        tuple(os.path.splitext(k)[0] + "_" for k in release.files("keyring")))]
        if len(keyrings) != 1:
            fail(f"The manifest names {keyrings} as apt's keyring package, not one")
        keyring_deb = keyrings[0]
        keyring_package(release, keyring_deb)

    for deb in release.files("deb"):
        release.place(deb, release.placed(deb, "apt/pool"))
    if keyring_deb:
        release.place(keyring_deb, release.placed(keyring_deb, "apt/pool"))
    for arch in architectures:
        index = Path(dists, "main", f"binary-{arch}", "Packages")
        (packs / index).parent.mkdir(parents=True, exist_ok=True)
        with open(packs / index, "w") as out:
            run(["dpkg-scanpackages", "--arch", arch, "pool"], cwd=packs / "apt", stdout=out)
        with open(packs / f"{index}.gz", "wb") as out:
            run(["gzip", "-9nc", packs / index], stdout=out, text=False)
        with open(packs / f"{index}.xz", "wb") as out:
            run(["xz", "-9c", packs / index], stdout=out, text=False)
    fields = {"Origin": "fn", "Label": "fn", "Suite": "stable", "Codename": "stable",
              "Architectures": " ".join(architectures), "Components": "main",
              "Date": release_date(release.epoch), "Description": "fn, from its developers"}
    options = [part for name, value in fields.items()
               for part in ("-o", f"APT::FTPArchive::Release::{name}={value}")]
    with open(packs / dists / "Release.tmp", "w") as out:
        run(["apt-ftparchive", *options, "release", dists], cwd=packs, stdout=out)
    os.replace(packs / dists / "Release.tmp", packs / dists / "Release")
