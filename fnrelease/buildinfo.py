# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Writes the release's .buildinfo, under the release's pinned environment: what was built,
with the SHA-256 of each artifact the manifest says it describes (described_by: buildinfo), and
the Debian package and exact version of every tool and library that went in: the tools that
built each program and the components its link took, as its build recorded them, and the
--tool programs that packed the release; and, as Built-Using, each source package the build
made a component of (musl), at the version it was built on.

    python3 -m fnrelease.buildinfo --manifest=release.json --packs=PACKS --tool=PATH...

The manifest names the .buildinfo and the artifacts, in PACKS, and what made their programs."""

import email.utils
import os
import re

from fnrelease import writer
from fnrelease.manifest import Manifest
from fnrelease.notices import owners
from fnrelease.tools import fail, main, run, sha256


def write() -> None:
    time = writer.release_time(".buildinfo")
    parser = writer.options("Writes the release's .buildinfo.")
    parser.add_argument("--tool", action="append", default=[], dest="tools",
                        help="a program that packed the release")
    args = parser.parse_args()
    manifest = Manifest(args.manifest)

    described = manifest.described("buildinfo")
    programs = list(args.tools)
    packages = []
    built_using = set()
    for artifact in described:
        for program in artifact["programs"]:
            programs += program["tools"]
            for record in program["components"]:
                # What the build made of a source package is no installed package.
                if record["arch"] == "source":
                    built_using.add(f"{record['package']} (= {record['version']})")
                else:
                    packages.append(f"{record['package']}:{record['arch']}")
    programs = list(dict.fromkeys(programs))
    owner = owners(programs)
    for program in programs:
        if program not in owner:
            fail(f"{program}, which built the release, is of no Debian package")
        packages.append(owner[program])

    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    listed = run(["dpkg-query", "-W", "-f=${Package}:${Architecture} (= ${Version})\n",
                  *dict.fromkeys(packages)]).stdout
    # this machine's, and those of all, as dpkg names them: without their architecture
    depends = ",\n".join(sorted({" " + re.sub(f"^([^ ]+):(all|{re.escape(arch)}) ", r"\1 ", line)
                                  for line in listed.splitlines()}))
    sums = "".join(f"\n {sha256(args.packs / name)} {os.path.getsize(args.packs / name)} {name}"
                   for name in (a["file"] for a in described))
    built = f"Built-Using: {', '.join(sorted(built_using))}\n" if built_using else ""
    (args.packs / manifest.file("buildinfo")).write_text(f"""Format: 1.0
Source: fn
Version: {manifest.version}
Checksums-Sha256:{sums}
Build-Origin: Debian
Build-Architecture: {arch}
Build-Date: {email.utils.format_datetime(time)}
Environment:
 LC_ALL="C"
 SOURCE_DATE_EPOCH="{os.environ['SOURCE_DATE_EPOCH']}"
 TZ="UTC"
 umask="022"
Installed-Build-Depends:
{depends}
{built}""", encoding="utf-8")


if __name__ == "__main__":
    main(write)
