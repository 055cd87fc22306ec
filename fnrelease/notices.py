# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""Run whenever fn is linked again or what reads its map changes: finds in the linker's map (GNU
ld's or lld's) every file the link took from outside the build BUILD (start files, and archives
a member was taken from) or from what the build made of a Debian source package
(BUILD/source-packages.txt, a line "PREFIX|PACKAGE|VERSION|COPYRIGHT|..." each), the Debian
package of each, and that package's line of licenses.txt. NOTICES receives
third-party/NAME/copyright for each component whose notice a program must carry, and COMPONENTS
a line "name|package|version|arch|license|notice" for each.

    python3 -m fnrelease.notices --map=fn.map --build=BUILD --table=licenses.txt
        --notices=DIR --components=components.txt"""

import argparse
import os
import re
import shutil

from fnrelease.tools import fail, main, run

# Any map names each input it took by its path, after a space: a start file, or an archive with
# the member taken (GNU ld lists every archive it opened too, without a member; the project's own
# objects are relative, or in the build).
INPUT = re.compile(r" /[^ ():]+\.(?:o|obj|lo)(?: |:|$)| /[^ ():]+\.a\(")
# GCC's LTO link: fn's own objects, compiled anew into temporary files of the compiler's own
# naming (gone by now); what the archives gave them is listed apart.
LTRANS = re.compile(r"cc[0-9A-Za-z]+\.ltrans[0-9]+\.ltrans\.o")
BUILT = re.compile(r"([^|]+)\|[^|]+\|([^|]+)\|([^|]+)\|([^|]+)(\|.*)?")


def owners(paths: list[str]) -> dict[str, str]:
    """The Debian package that installed each of PATHS, "PACKAGE[:ARCH]", by path; one of no
    package is left out. dpkg knows a file of a merged /usr by the path its package gave, which
    may lack the /usr: each path is asked for as it really is, then so, then as given."""
    found: dict[str, str] = {}
    for attempt in range(3):
        asked: dict[str, list[str]] = {}
        for path in paths:
            if path not in found:
                real = os.path.realpath(path)
                unmerged = re.sub(r"^/usr(/(s?bin|lib[^/]*)/)", r"\1", real)
                asked.setdefault((real, unmerged, path)[attempt], []).append(path)
        if not asked:
            break
        # One query for all: it names the package of each path it knows, one a line.
        said = run(["dpkg-query", "-S", *asked], check=False)
        for line in said.stdout.splitlines():
            known = re.match(r"([^ ,]+): (.+)$", line)
            for path in asked.get(known.group(2), []) if known else []:
                found.setdefault(path, known.group(1))
    return found


def owner(path: str) -> str:
    """"PACKAGE[:ARCH]", the Debian package that installed PATH, or empty (as cmake/owner.cmake
    asks it at configure)."""
    return owners([path]).get(path, "")


def linked(map_path: str, build: str) -> list:
    """What the link took that needs naming: each a path, or a path and its source package's
    record, "PATH|PREFIX|PACKAGE|VERSION|COPYRIGHT|...", once, in the map's order."""
    built = []
    records = os.path.join(build, "source-packages.txt")
    if os.path.exists(records):
        with open(records) as f:
            built = [line.rstrip("\n").split("|") for line in f if "|" in line]
    paths = []
    with open(map_path, errors="replace") as f:
        lines = [line.rstrip("\r\n") for line in f if "/" in line]
    for line in lines:
        for taken in INPUT.finditer(f" {line}"):
            given = re.sub(r"^ |[ :(]$", "", taken.group(0))
            path = os.path.realpath(given)
            source = None
            for record in built:
                if path.startswith(os.path.realpath(record[0]) + "/"):
                    source = record
            if LTRANS.fullmatch(os.path.basename(given)):
                continue
            elif source:
                entry = "|".join([path, *source])
            elif not f"{path}/".startswith(f"{build}/"):
                entry = path
            elif path.endswith(".a"):
                # fn's own objects are no archive: this one would ship without its notice.
                fail(f"The link took {path}, made in the build of no source package that "
                     f"{build}/source-packages.txt names")
            else:
                continue
            if entry not in paths:
                paths.append(entry)
    return paths


def notices(args) -> None:
    paths = linked(args.map, args.build)
    with open(args.table) as f:
        rows = [re.match(r"([^ ]+) +([^ ]+) +([^ ]+) +(.+)", line.rstrip("\n"))
                for line in f if line[:1] not in ("#", "\n", "")]
    shutil.rmtree(args.notices, ignore_errors=True)
    os.makedirs(args.notices)
    records = []
    for path in paths:
        built = BUILT.fullmatch(path)
        if built:
            # Built here from a source package: named by it, its architecture "source".
            path, package, version, copyright = built.group(1, 2, 3, 4)
            arch = "source"
        else:
            installed = owner(path)
            if not installed:
                fail(f"The link took {path}, which no Debian package owns")
            package = installed.split(":")[0]
            version, arch = run(["dpkg-query", "-W", "-f=${Version}|${Architecture}",
                                 installed]).stdout.split("|")
            copyright = os.path.realpath(f"/usr/share/doc/{package}/copyright")
        row = next((row for row in rows if row and re.search(row.group(2), f"{package} {path}")),
                   None)
        if not row:
            fail(f"The link took {path} of {package}, which {args.table} does not name: add "
                 "its license and whether a program must carry its notice")
        component, notice, license = row.group(1), row.group(3), row.group(4)
        record = f"{component}|{package}|{version}|{arch}|{license}|{notice}"
        if record not in records:
            records.append(record)
        if notice == "yes":
            folder = os.path.join(args.notices, "third-party", component)
            os.makedirs(folder, exist_ok=True)
            # its text and mode, not its time: the packs are dated as the release
            shutil.copyfile(copyright, os.path.join(folder, "copyright"))
            shutil.copymode(copyright, os.path.join(folder, "copyright"))
    with open(args.components, "w") as out:
        out.write("\n".join(sorted(records)) + "\n")


def body():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("map", "build", "table", "notices", "components"):
        parser.add_argument(f"--{option}", required=True)
    notices(parser.parse_args())


if __name__ == "__main__":
    main(body)
