# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""What a build for a target packed, recorded beside each file as FILE.json, as the release's
manifest describes each artifact (its schema is cmake/manifest.schema.json): the file, its
format, target, size and SHA-256, the image platform an archive gives, and the program in it:
how it was linked, what its link took (the build's components.txt) and which notices it carries
for that, the source packages the build made (source-packages.txt), the tools that built it
(tools.txt), how its suite runs and the filters its linter takes. Run by cmake/cpack/record.cmake,
cpack's hook, for each file, with what configure gave cpack and the format's module said.

    python3 -m fnrelease.record --packed=PATH --record=JSON --format=FORMAT --target=TRIPLET --kind=KIND
        --link=LINK --build=BUILD --platform=PLATFORM [--archive] [--lint=FILE]
        [--suite --emulator=WORD... --skip=ARG... --missing=WHAT]
"""

import argparse
import json
from pathlib import Path

from fnrelease.tools import main, sha256


def records(path: Path) -> list[list[str]]:
    """The lines of a table of the build's, "|" between fields; none where it made none."""
    if not path.exists():
        return []
    return [line.split("|") for line in path.read_text().splitlines() if "|" in line]


def program(args: argparse.Namespace) -> dict:
    """What the build made, the same for every file it packed."""
    build = Path(args.build)
    components, notices = [], []
    for fields in records(build / "components.txt"):
        component = dict(zip(("name", "package", "version", "arch", "license"), fields))
        # a component whose license asks for its notice beside the program
        component["notice"] = fields[5:] == ["yes"]
        if component["notice"]:
            notices.append(f"third-party/{component['name']}/copyright")
        components.append(component)
    # What the build made of Debian's source packages: each package, its version, and the folder
    # that holds what apt fetched of it.
    sources = [{"package": fields[1], "version": fields[2], "fetched": fields[4]}
               for fields in records(build / "source-packages.txt")]
    tools = [line for line in (build / "tools.txt").read_text().splitlines() if line]
    suite = None
    if args.suite:
        suite = {"emulator": args.emulator, "skips": args.skip, "missing": args.missing}
    return {"target": args.target, "kind": args.kind, "link": args.link,
            "components": components, "notices": notices, "sources": sources, "tools": tools,
            "suite": suite, "lint": args.lint}


def record() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("packed", "record", "format", "target", "kind", "link", "build"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("--platform", default="-", help="the target's image platform")
    parser.add_argument("--archive", action="store_true",
                        help="an archive of the plain install, which an image is made of")
    parser.add_argument("--lint", default=None, help="the linter's filters, where it has any")
    parser.add_argument("--suite", action="store_true", help="the build has a suite")
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("--skip", action="append", default=[])
    parser.add_argument("--missing", default="")
    args = parser.parse_args()
    packed = Path(args.packed)
    entry = {"file": packed.name, "format": args.format, "target": args.target,
             "size": packed.stat().st_size, "sha256": sha256(packed),
             "platform": args.platform if args.archive and args.platform != "-" else None,
             "programs": [program(args)]}
    Path(args.record).write_text(json.dumps(entry, indent=2, sort_keys=True) + "\n")


if __name__ == "__main__":
    main(record)
