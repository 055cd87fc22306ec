#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The .deb as a user of Debian 11 (bullseye) installs it: dpkg -i in a minimal bullseye root,
unpacked into WORK from the tarball that fnrelease/debian_root.py keeps in the user's cache. dpkg
takes it as installed and configured, fn there writes fn(), and dpkg --purge leaves none of its
files. CTest runs it (fn_bullseye_test), in the test's folder of the build, which WORK defaults
to (bullseye-PACKAGE'S-NAME there):
    deb_bullseye.py fn_V_amd64.deb [--work=...] [--mirror=http://deb.debian.org/debian]
Skipped without root, or where the root is missing and cannot be made (no mmdebstrap, or
Debian's archive out of reach)."""

import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.debian_root import debian_root  # noqa: E402
from fnrelease.repo_client import need_root, tool, writes_fn  # noqa: E402
from fnrelease.tools import fail, main  # noqa: E402


def body() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("package", type=Path)
    parser.add_argument("--work", type=Path)
    parser.add_argument("--mirror")
    args = parser.parse_args()
    chroot = tool("chroot", "coreutils")
    need_root()
    work = args.work or Path.cwd() / f"bullseye-{args.package.name}"
    root = debian_root("bullseye", unpack=work, mirror=args.mirror).folder

    def in_root(*command) -> subprocess.CompletedProcess:
        return subprocess.run([chroot, root, *command], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)

    shutil.copyfile(args.package, root / "tmp/fn.deb")
    done = in_root("dpkg", "-i", "/tmp/fn.deb")
    (root / "tmp/fn.deb").unlink()
    if done.returncode:
        fail(f"dpkg -i fails in bullseye:\n{done.stdout}")
    status = in_root("dpkg", "-s", "fn").stdout
    if "\nStatus: install ok installed\n" not in status:
        fail(f"in bullseye, fn is not installed and configured:\n{status}")

    writes_fn([chroot, root, "/usr/bin/fn"], args.package.name)

    paths = in_root("dpkg", "-L", "fn").stdout.splitlines()
    done = in_root("dpkg", "--purge", "fn")
    if done.returncode:
        fail(f"dpkg --purge fails in bullseye:\n{done.stdout}")
    left = [path for path in paths if path  # the folders others share, such as /usr/bin, stay
            and os.path.lexists(f"{root}{path}")
            and (not os.path.isdir(f"{root}{path}") or re.search("/fn$", path))]
    status = in_root("dpkg-query", "-W", "-f=${Status}", "fn").stdout  # dpkg forgets a purged one
    if left or not re.search("not-installed|no packages found", status):
        fail(f"dpkg --purge fn left {left} in bullseye, and fn's status [{status}]")
    print("-- fn installs, runs and is purged in bullseye")
    shutil.rmtree(work)


if __name__ == "__main__":
    main(body)
