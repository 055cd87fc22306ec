#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""An Arch Linux package: pacman -U installs it into an empty root (a database and a
pacman.conf of the test's own), for its machine; fn there writes fn() through the target's
runner, and pacman -R leaves nothing of it.

    pacman.py --package=fn-V-1-ARCH.pkg.tar.zst --arch=aarch64 --record=... --work=...

The record names what runs fn. Skipped without pacman, or root (after the package's files and
machine are checked).
"""

import re
import shutil
import subprocess

import package_checks
from package_checks import tools


def check(args) -> None:
    pacman = package_checks.tool("pacman", "pacman-package-manager")
    package = package_checks.Package(args.package, args.record)
    work = args.work
    root = work / "root"
    db = root / "var/lib/pacman"
    shutil.rmtree(work, ignore_errors=True)
    for folder in (db, work / "cache", work / "hooks"):
        folder.mkdir(parents=True)
    # No repository; the package is unsigned, and this build's own, just made: pacman takes a
    # local file without a signature, as Arch's own pacman.conf has it, and checks one where
    # there is.
    (work / "pacman.conf").write_text(f"[options]\nArchitecture = {args.arch}\n"
                                      "SigLevel = Never\nLocalFileSigLevel = Optional\n")
    command = [pacman, "--config", work / "pacman.conf", "--root", root, "--dbpath", db,
               "--cachedir", work / "cache", "--hookdir", work / "hooks",
               "--logfile", work / "pacman.log", "--gpgdir", work / "gnupg", "--noconfirm"]

    def in_root(*arguments) -> str:
        said = tools.run([*command, *arguments], check=False, stderr=subprocess.STDOUT)
        if said.returncode != 0:
            tools.fail(f"pacman {' '.join(map(str, arguments))} failed:\n{said.stdout}")
        return said.stdout

    # Its files, as pacman lists them (folders end in "/"), named under the root as pacman
    # finds it: through no link. Only a static musl program is packed for pacman, so musl's
    # notice is beside the license.
    real_root = f"{root.resolve()}/"
    files = [line[len(real_root) - 1:] if line.startswith(real_root) else line
             for line in in_root("-Qlpq", args.package).splitlines() if not line.endswith("/")]
    licenses = "/usr/share/licenses/fn"
    package_checks.expect(args.package, files, ["/usr/bin/fn", f"{licenses}/LICENSE",
                                                f"{licenses}/third-party/musl/copyright",
                                                "/usr/share/man/man1/fn.1.gz"])
    info = in_root("-Qip", args.package)
    if not re.search(rf"\nArchitecture +: {re.escape(args.arch)}\n", info):
        tools.fail(f"{args.package} is not for {args.arch}:\n{info}")
    # Its changelog, which pacman -Qc shows, begins with its version, as pacman spells it.
    version = re.search(r"\nVersion +: ([^\n]+)-[^-\n]+\n", info)
    changes = in_root("-Qcp", args.package)
    if not version or not re.search(rf"(^|\n){re.escape(version[1])} \(", changes):
        tools.fail(f"{args.package}'s changelog does not begin with its version, "
                   f"{version[1] if version else ''}:\n{changes}")

    package.need_root()
    in_root("-U", args.package)
    in_root("-Qkk", "fn")  # every file as the package gave it
    package.runs(root / "usr/bin/fn")
    in_root("-R", "fn")
    stray = package_checks.left(root, r"^var(/lib(/pacman(/.*)?)?)?$")
    if stray:
        tools.fail(f"pacman -R fn left [{'; '.join(stray)}]")
    print(f"-- {args.package} installs into an empty root, runs, and is removed")
    package.done()


if __name__ == "__main__":
    tools.main(lambda: check(package_checks.arguments(__doc__)))
