#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Checks the release's SBOM against the release itself: it describes exactly the manifest's
files that it describes (described_by: sbom, as cmake/release-files.txt says), every file a
target packed among them, and not itself, each with the SHA-256 that SHA256SUMS lists for it;
and each artifact's components name as notices exactly those that the unpacked artifact carries.
UNOPENED names an artifact that no test could unpack: its notices show the test as skipped.

    sbom.py --manifest=release.json --dist=... --unpacked=... [--unopened=FILE]
                                                                      (release_sbom_contents)
"""

import argparse
import json
import os
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import fail, main, skip, undescribed  # noqa: E402


def of_format(manifest: dict, format: str) -> str:
    """The file of the manifest's one artifact of FORMAT."""
    return next(a["file"] for a in manifest["artifacts"] if a["format"] == format)


def carried(root: Path) -> list[str]:
    """The notices under ROOT, an unpacked artifact: its files in a folder third-party, from
    there (an image has the same notice on each platform: once)."""
    found = set()
    for folder, _, files in os.walk(root):
        for name in files:
            path = str((Path(folder) / name).relative_to(root))
            if re.search(r"(^|/)third-party/", path):
                found.add(re.sub(r"^(.*/)?(third-party/)", r"\2", path))
    return sorted(found)


def check(args) -> None:
    manifest = json.loads(Path(args.manifest).read_text())
    dist, unpacked = Path(args.dist), Path(args.unpacked)
    sbom, sums = of_format(manifest, "sbom"), of_format(manifest, "sums")
    bom = json.loads((dist / sbom).read_text())
    summed = {}
    for line in (dist / sums).read_text().splitlines():
        if found := re.match(r"^([0-9a-f]+)  (.+)$", line):
            summed[found.group(2)] = found.group(1)
    problems = []
    listed = [a["file"] for a in manifest["artifacts"] if "sbom" in a["described_by"]]
    problems += [f"{name}, which it describes, is not in {sums}"
                 for name in listed if name not in summed]
    # Whatever the table says, every file a target packed is described, and each users take,
    # and the SBOM is not.
    problems += undescribed(manifest, "sbom", listed)

    unchecked, described = [], []
    for component in bom["components"]:
        name = component["name"]
        digest = component["hashes"][0]["content"]
        described.append(name)
        if digest != summed.get(name, ""):
            problems.append(f"{name}: the SBOM has {digest}, {sums} [{summed.get(name, '')}]")
        named = sorted({inner["properties"][0]["value"]
                        for inner in component.get("components", []) if inner.get("properties")})
        if (unpacked / name).is_dir():
            found = carried(unpacked / name)
            if found != named:
                problems.append(f"{name} carries {found}, its SBOM entry names {named}")
        elif named and name == args.unopened:
            unchecked.append(name)
        elif named:
            problems.append(f"{name} was not unpacked, so its notices {named} are unchecked")
    if sorted(listed) != sorted(described):
        problems.append(f"the manifest has it describe {sorted(listed)}, it describes "
                        f"{sorted(described)}")
    if problems:
        fail("The SBOM does not describe the release:\n  " + "\n  ".join(problems))
    if unchecked:
        skip(f"{', '.join(unchecked)} not unpacked, so the notices they carry are unchecked; "
             "the rest describes the release")
    print(f"The SBOM describes all {len(described)} artifacts and the notices each carries")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("manifest", "dist", "unpacked"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("--unopened", default="", help="an artifact no test could unpack")
    main(lambda: check(parser.parse_args()))
