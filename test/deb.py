#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""A target's .deb: marked with its machine's Debian name, holding exactly fn's files (with the
notices of what its link took, and for a static program lintian's override), depending on its
C library only where fn links one dynamically; lintian passes it, and the program unpacked
from it writes fn() through the target's runner.

    deb.py --package=fn_V_ARCH.deb --arch=arm64 --record=fn_V_ARCH.deb.json --work=...

The record says how fn is linked, which notices it carries and what runs it; an emulator or
lintian not installed makes the test skipped, after what it could check.
"""

import gzip
import re
import shutil
import time
from pathlib import Path

import package_checks
from package_checks import tools


def check(args) -> None:
    dpkg_deb = package_checks.tool("dpkg-deb", "dpkg-deb")
    deb = package_checks.Package(args.package, args.record)
    link = deb.program["link"]

    fields = tools.run([dpkg_deb, "-f", args.package, "Package", "Architecture", "Depends"]).stdout
    expected = f"Package: fn\nArchitecture: {args.arch}\n"
    if link == "dynamic":
        # the C library's package, by its name for that machine (libc6, or libc6.1 on alpha)
        if not re.fullmatch(re.escape(expected) + r"Depends: libc6(\.1)? \(>= [0-9.]+\)\n", fields):
            tools.fail(f"{args.package} says\n{fields}but a dynamic fn for {args.arch} needs "
                       "its C library's package, and nothing else")
    elif fields != expected:
        tools.fail(f"{args.package} says\n{fields}but should say\n{expected}")

    # Its files, as dpkg-deb lists them.
    files = ["usr/bin/fn", "usr/share/doc/fn/README.md.gz", "usr/share/doc/fn/changelog.gz",
             "usr/share/doc/fn/copyright", "usr/share/man/man1/fn.1.gz"]
    files += [f"usr/share/doc/fn/{notice}" for notice in deb.program["notices"]]
    if link != "dynamic":
        files.append("usr/share/lintian/overrides/fn")
    found = []
    for line in tools.run([dpkg_deb, "-c", args.package]).stdout.splitlines():
        entry = re.fullmatch(r"([-d])[^ ]+ root/root +[0-9]+ [0-9-]+ [0-9:]+ \./(.*)", line)
        if not entry:
            tools.fail(f"{args.package}: not a plain file or folder of root's: {line}")
        if entry[1] == "-":
            found.append(entry[2])
    package_checks.expect(args.package, found, files)

    shutil.rmtree(args.work, ignore_errors=True)
    tools.run([dpkg_deb, "-x", args.package, args.work])
    deb.runs(args.work / "usr/bin/fn")
    # Its changelog's newest entry is this version, as the package spells it.
    version = tools.run([dpkg_deb, "-f", args.package, "Version"]).stdout.strip()
    changes = gzip.decompress((args.work / "usr/share/doc/fn/changelog.gz").read_bytes())
    top = changes.decode().split("\n", 1)[0]
    if top != f"fn ({version}) unstable; urgency=medium":
        tools.fail(f"{args.package} is version {version}, but its changelog begins [{top}]")

    lintian = shutil.which("lintian")
    if not lintian:
        deb.skip("needs lintian")
        deb.done()
        return
    # Lintian knows each machine's programs by a table of its own, which lacks some machines
    # Debian has names for (mipsr6, say): there it takes any program for another machine's. The
    # program ran above through its machine's emulator, which tells that.
    suppress = []
    table = Path(lintian).parent.parent / "share/lintian/data/binaries/arch-regex"
    if table.exists():
        if not any(line.startswith(f"{args.arch} ") for line in table.read_text().splitlines()):
            suppress = ["--suppress-tags", "binary-from-other-architecture"]
            print(f"-- lintian's table has no {args.arch}: it is not asked whose fn is")
    start = time.monotonic()
    said = tools.run([lintian, "--fail-on", "error,warning", *suppress, args.package], check=False)
    if said.returncode != 0:
        tools.fail(f"lintian fails {args.package}:\n{said.stdout}{said.stderr}")
    print(f"-- lintian passes {args.package} ({time.monotonic() - start:.0f} s)")
    deb.done()


if __name__ == "__main__":
    tools.main(lambda: check(package_checks.arguments(__doc__)))
