#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""A target's .rpm: marked with its machine's RPM name, requiring nothing but old rpm features,
installed by rpm --root into an empty root, which has no C library, with its dependencies
checked; fn there writes fn() through the target's runner, rpm -e leaves nothing of it, and
rpmlint passes it.

    rpm.py --package=fn-V-1.ARCH.rpm --arch=aarch64 --record=fn-V-1.ARCH.rpm.json --work=...
           [--keyring=KEYRING.asc]

The record names what runs fn and the filters that rpmlint takes for the package. Skipped
without rpm, root, the emulator or rpmlint, after what it could check.
"""

import os
import re
import shutil
from pathlib import Path

import package_checks
from package_checks import tools

# Only features that rpm has had since 4.6, so the oldest rpm in support (RHEL 8's 4.14) takes
# it; and a pre-release's "~", since 4.10.
FEATURES = "CompressedFileNames|FileDigests|PayloadFilesHavePrefix|TildeInVersions"


def check(args) -> None:
    rpm = package_checks.tool("rpm", "rpm")
    package = package_checks.Package(args.package, args.record)
    # rpm reads the package's path as a glob.
    path = package_checks.safe_path(args.package) or args.package

    requires = tools.run([rpm, "-qp", "--qf", "%{NAME} %{ARCH}\n", "--requires", path]
                         ).stdout.splitlines()
    # Its changelog's newest entry is this version and release, as rpmlint wants it.
    changes = tools.run([rpm, "-qp", "--qf", "%{VERSION}-%{RELEASE}\n[%{CHANGELOGNAME}\n]",
                         path]).stdout
    top = re.match(r"([^\n]+)\n[^\n]+ - ([^\n]+)\n", changes)
    if not top or top[1] != top[2]:
        tools.fail(f"{args.package}: its changelog does not begin with its version:\n{changes}")
    header = requires.pop(0) if requires else ""
    if header != f"fn {args.arch}":
        tools.fail(f"{args.package} is [{header}], not fn for {args.arch}")
    requires = [r for r in requires if not re.match(rf"rpmlib\(({FEATURES})\) ", r)]
    if requires:
        tools.fail(f"{args.package} requires [{'; '.join(requires)}]: a system without them "
                   "cannot install it")
    # Its files, and the folders it owns, as rpm lists them: none that the system owns. Only a
    # static musl program is packed as an .rpm, so musl's notice is beside the license.
    files = tools.run([rpm, "-qp", "--list", path]).stdout.splitlines()
    licenses = "/usr/share/licenses/fn"
    package_checks.expect(args.package, files, [
        "/usr/bin/fn", "/usr/share/doc/fn", "/usr/share/doc/fn/README.md", licenses,
        f"{licenses}/LICENSE", f"{licenses}/third-party", f"{licenses}/third-party/musl",
        f"{licenses}/third-party/musl/copyright", "/usr/share/man/man1/fn.1.gz"])

    rpmlint = shutil.which("rpmlint")
    if rpmlint:
        rpmlintrc = package.program["lint"]
        environment = None
        if args.keyring:
            # A signed package is checked with the keys that signed it in an rpm database of
            # the test's own, and without the filter for an unsigned one.
            lint = args.work / "lint"
            lint.mkdir(parents=True, exist_ok=True)
            (lint / ".rpmmacros").write_text(f"%_dbpath {lint}/rpmdb\n")
            environment = dict(os.environ, HOME=str(lint))
            tools.run([rpm, "--import", args.keyring], env=environment)
            filters = [line for line in Path(rpmlintrc).read_text().splitlines()
                       if re.match("[^#]", line) and '"no-signature"' not in line]
            rpmlintrc = lint / "fn.rpmlintrc"
            rpmlintrc.write_text("\n".join(filters) + "\n")
        # Given as it is: rpmlint takes any path, but no file whose name does not end in .rpm.
        said = tools.run([rpmlint, "-r", rpmlintrc, args.package], check=False, env=environment)
        lint = said.stdout + said.stderr
        if not re.search(" 1 packages and 0 [a-z]+ checked; 0 errors, 0 warnings", lint):
            tools.fail(f"rpmlint fails {args.package}:\n{lint}")
        print(f"-- rpmlint passes {args.package}")
    else:
        package.skip("needs rpmlint")

    package.need_root()
    root = args.work / "root"
    shutil.rmtree(args.work, ignore_errors=True)
    root.mkdir(parents=True)

    def in_root(*command) -> None:
        said = tools.run([rpm, "--root", root, "--dbpath", "/var/lib/rpm", *command], check=False)
        if said.returncode != 0:
            tools.fail(f"rpm --root {' '.join(map(str, command))} failed:\n"
                       f"{said.stdout}{said.stderr}")

    in_root("--initdb")
    native = tools.run([rpm, "--eval", "%{_arch}"], check=False).stdout.strip()
    foreign = [] if args.arch == native else ["--ignorearch"]  # the runner runs what this cannot
    in_root("-i", *foreign, path)
    in_root("-V", "fn")  # every file as the package gave it
    package.runs(root / "usr/bin/fn")
    in_root("-e", "fn")
    # The database where RPM distributions keep it, rather than where Debian's rpm does.
    stray = package_checks.left(root, r"^var(/lib(/rpm(/.*)?)?)?$")
    if stray:
        tools.fail(f"rpm -e fn left [{'; '.join(stray)}]")
    print(f"-- {args.package} installs into an empty root, runs, and is removed")
    package.done()


if __name__ == "__main__":
    tools.main(lambda: check(package_checks.arguments(__doc__)))
