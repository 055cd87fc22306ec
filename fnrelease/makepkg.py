# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The Arch Linux package, made by makepkg from what cpack staged, in WORK, a folder that is the
same for every builder: makepkg records the folder it packs in (startdir, builddir) in the
package's .BUILDINFO. Run by cmake/formats/pacman.cmake's pack hook under flock, one packing
at a time in that folder, with what configure gave it as arguments.

    python3 -m fnrelease.makepkg --work=WORK --file=FILE --staged=DIR --format=FORMAT --out=DIR
        --pkgbuild=PKGBUILD --conf=MAKEPKG_CONF --changelog=FILE --makepkg=MAKEPKG --name=NAME
        --packager=CONTACT --version=VERSION --release=RELEASE --summary=SUMMARY
"""

import argparse
import os
import shutil
import subprocess
from pathlib import Path

from fnrelease.tools import fail, main, run

NOBODY = "65534"


def makepkg() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("work", "file", "staged", "format", "out", "pkgbuild", "conf", "changelog",
                   "makepkg", "name", "packager", "version", "release", "summary"):
        parser.add_argument(f"--{option}", required=True)
    args = parser.parse_args()
    work = Path(args.work)
    # Nothing of the caller's environment, which makepkg would take over its configuration, nor
    # the fakeroot the release packs in, whose root is no real one (makepkg has a fakeroot of
    # its own); root has it run as nobody, in that folder, which nobody owns then.
    clean = ["env", "-i", f"PATH={os.environ.get('PATH', '')}"]
    shutil.rmtree(work, ignore_errors=True)
    if work.exists():
        fail(f"{work}, left by another user's makepkg, cannot be removed: remove it as root")
    (work / "out").mkdir(parents=True)
    # The staged files, as the package holds them: the program's and the package's own, in one
    # tree.
    for component in ("program", args.format):
        shutil.copytree(Path(args.staged) / component, work / "staged", symlinks=True,
                        dirs_exist_ok=True)
    # Everything makepkg reads is handed over inside that folder: when root has it run as nobody,
    # the tree may well be in a folder that nobody cannot enter, such as root's home.
    shutil.copyfile(args.pkgbuild, work / "PKGBUILD")
    shutil.copyfile(args.conf, work / "makepkg.conf")
    shutil.copyfile(args.changelog, work / f"{args.name}.changelog")

    as_builder = []
    # who runs it outside the fakeroot, whose uid 0 is no root's
    if run([*clean, "id", "-u"]).stdout.strip() == "0":
        run([*clean, "chown", "-R", f"{NOBODY}:{NOBODY}", work])
        as_builder = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
    # What pacman has installed here is no part of what fn is made of: .BUILDINFO lists none,
    # wherever it is made.
    environment = [f"HOME={work}", "LC_ALL=C", "TZ=UTC", f"MAKEPKG_CONF={work}/makepkg.conf",
                   f"PKGDEST={work}/out", f"SRCDEST={work}", f"BUILDDIR={work}/build",
                   f"PACKAGER={args.packager}", f"FN_VERSION={args.version}",
                   f"FN_RELEASE={args.release}", f"FN_SUMMARY={args.summary}",
                   f"FN_STAGED={work}/staged", "PACMAN=true"]
    if "SOURCE_DATE_EPOCH" in os.environ:
        environment.append(f"SOURCE_DATE_EPOCH={os.environ['SOURCE_DATE_EPOCH']}")
    done = run([*clean, *as_builder, "env", *environment, "sh", "-c", 'umask 022 && exec "$@"',
                "makepkg", args.makepkg, "--force", "--noconfirm", "--nodeps"],
               check=False, cwd=work, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        fail(f"makepkg failed:\n{done.stdout}")
    made = sorted(path.name for path in (work / "out").iterdir())
    if made != [args.file]:
        fail(f"makepkg made {made}, where {args.file} was named (PKGBUILD's pkgname, pkgver, "
             "pkgrel, its CARCH)")
    shutil.copy(work / "out" / args.file, Path(args.out) / args.file)
    shutil.rmtree(work)


if __name__ == "__main__":
    main(makepkg)
