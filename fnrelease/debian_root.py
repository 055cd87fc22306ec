# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""A minimal Debian root of one release, as a tarball that mmdebstrap makes from Debian's archive
once a machine, checked against Debian's keyring alone, and keeps in the user's cache,
${XDG_CACHE_HOME:-$HOME/.cache}/fn/debian-SUITE.tar.gz, for every later test of every build and
checkout (piuparts takes it as its --basetgz). For test/deb_bullseye.py, apt_repo.py and
rpm_repo.py. To refresh a root, remove its tarball: the next test that needs it makes it anew.

A root with PACKAGES is kept under a name that lists them (debian-SUITE+PACKAGE+....tar.gz,
sorted), so that a root made without them is never taken. The lock beside the tarball, named as
it is (debian-SUITE.lock), is held while it is made: the tests of two builds may ask for it at
once (a POSIX lock, as CMake's file(LOCK) takes). Without a mirror given, a suite that
deb.debian.org no longer has (bullseye, once its support ends) is taken from archive.debian.org.
Where the root cannot be made, the test is skipped, saying why."""

import fcntl
import os
import re
import shutil
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

from fnrelease.tools import fail, skip

KEYRING = Path("/usr/share/keyrings/debian-archive-keyring.gpg")
MIRRORS = ("http://deb.debian.org/debian", "http://archive.debian.org/debian")
LOCK_TIMEOUT = 1800


@dataclass
class Root:
    tarball: Path
    folder: Path | None  # where it was unpacked, if it was
    mirror: str  # the archive it came from, as its sources.list names it


def cache() -> Path | None:
    if os.environ.get("XDG_CACHE_HOME"):
        return Path(os.environ["XDG_CACHE_HOME"])
    return Path(os.environ["HOME"]) / ".cache" if os.environ.get("HOME") else None


def debian_root(suite: str, unpack: Path | None = None, packages=(),
                mirror: str | None = None) -> Root:
    """SUITE's root, with PACKAGES too, made where it is not yet; unpacked into UNPACK, made anew,
    for the caller to change, where given."""
    home = cache()
    packages = sorted(set(packages))
    name = "+".join([f"debian-{suite}", *packages])
    mmdebstrap = shutil.which("mmdebstrap")
    if not home:
        skip(f"needs a home (HOME or XDG_CACHE_HOME), to keep Debian's {suite} root in")
    folder = home / "fn"
    tarball = folder / f"{name}.tar.gz"
    if not tarball.exists() and not mmdebstrap:
        skip(f"needs mmdebstrap (Debian: mmdebstrap), to make Debian's {suite} root")
    if not tarball.exists() and not KEYRING.exists():
        skip(f"needs Debian's keyring (Debian: debian-archive-keyring), to check Debian's {suite}")
    mirrors = [mirror] if mirror else list(MIRRORS)

    folder.mkdir(parents=True, exist_ok=True)
    with open(folder / f"{name}.lock", "a") as lock:
        waited = time.monotonic() + LOCK_TIMEOUT
        while True:
            try:
                fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except OSError:
                if time.monotonic() > waited:
                    fail(f"{folder / name}.lock is held still, after {LOCK_TIMEOUT} s")
                time.sleep(1)
        if not tarball.exists():
            made(suite, folder, name, mmdebstrap, packages, mirrors)
        # unpacked without it: a tarball is only ever put in place whole
    if not tarball.exists():
        skip(f"needs Debian's archive ({', '.join(mirrors)}), which cannot be reached or has "
             f"no {suite} (see {folder / name}.log)")
    if unpack:
        shutil.rmtree(unpack, ignore_errors=True)
        unpack.mkdir(parents=True)
        # as root, tar keeps the devices, owners and modes that a root is made of
        done = subprocess.run(["tar", "--numeric-owner", "-xzf", tarball, "-C", unpack],
                              capture_output=True, text=True)
        if done.returncode:
            fail(f"cannot unpack {tarball} into {unpack}:\n{done.stderr}")
        sources = (unpack / "etc/apt/sources.list").read_text()
    else:
        sources = subprocess.run(["tar", "-xzOf", tarball, "./etc/apt/sources.list"],
                                 capture_output=True, text=True).stdout
    # the source that mmdebstrap was given, as it leaves it in the root: deb [signed-by=…] URL
    match = re.match(r"deb [^ ]+ ([^ ]+)", sources)
    return Root(tarball, unpack, match.group(1) if match else "")


def made(suite, folder, name, mmdebstrap, packages, mirrors) -> None:
    """Makes the tarball from the first of MIRRORS that has the suite. The variant apt: the
    packages Essential to Debian, and apt, and PACKAGES. Signed-By, not --keyring: apt takes no
    other key, the host's included."""
    new = folder / f"{name}.new.tar.gz"
    tmp = folder / f"{name}.tmp"  # mmdebstrap's, where a killed run leaves it
    extra = [f"--include={','.join(packages)}"] if packages else []
    logs = ""
    for mirror in mirrors:
        shutil.rmtree(tmp, ignore_errors=True)
        new.unlink(missing_ok=True)
        tmp.mkdir()
        start = time.monotonic()
        # In English, which the next lines read.
        done = subprocess.run([mmdebstrap, "--variant=apt", "--mode=root", *extra, suite, new,
                               f"deb [signed-by={KEYRING}] {mirror} {suite} main"],
                              env=dict(os.environ, TMPDIR=str(tmp), LC_ALL="C"),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        logs += f"{mirror}:\n{done.stdout}\n"
        (folder / f"{name}.log").write_text(logs)
        shutil.rmtree(tmp, ignore_errors=True)
        if done.returncode == 0:
            new.rename(folder / f"{name}.tar.gz")
            print(f"-- mmdebstrap made the {suite} root from {mirror} in "
                  f"{time.monotonic() - start:.0f} s")
            return
        new.unlink(missing_ok=True)
        # Only a suite the archive does not have, or an archive out of reach, tries the next.
        if not re.search("does not have a Release file|Failed to fetch", done.stdout):
            fail(f"mmdebstrap of {suite} failed (see {folder / name}.log):\n{done.stdout}")
