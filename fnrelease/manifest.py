# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The release's manifest (its schema: cmake/manifest.schema.json): written here, the
release's build's first step once the targets' builds have packed, and read by the writers of
the release's own files (Manifest).

    python3 -m fnrelease.manifest --manifest=release.json --packs=PACKS
        --own=release-files.txt --version=VERSION [--signing-key=FINGERPRINT]...
        --target=TRIPLET=FORMAT,FORMAT... ...

First what each target's build recorded as it packed (FILE.json beside each FILE that cpack made
in PACKS/<target>), in the order of the --target options (targets.txt's, the formats each names
a machine for in formats.txt's; a rebuild gives those it makes), each file copied into PACKS
once its SHA-256 is the one recorded, and described by every format that describes any of the
release's own; then the release's own files, as --own lists them (cmake/release-files.txt, as
configure read it), the image with the programs of every archive that gives it a platform; and
the keys that sign it (none: unsigned). A target's build that did not pack exactly one file of
each format its row names a machine for stops it."""

import argparse
import json
import shutil
from pathlib import Path

from fnrelease.tools import fail, main, sha256
from fnrelease.writer import write_json


class Manifest:
    """The manifest as the writers read it."""

    def __init__(self, path: Path):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.version: str = data["version"]
        self.signing_keys: list[str] = data["signing_keys"]
        self.artifacts: list[dict] = data["artifacts"]

    def of(self, *formats: str) -> list[dict]:
        """The artifacts of FORMATS (all, when none is named), in the manifest's order."""
        return [a for a in self.artifacts if not formats or a["format"] in formats]

    def file(self, format: str) -> str:
        """The file of the manifest's one artifact of FORMAT."""
        found = self.of(format)
        if len(found) != 1:
            fail(f"the manifest lists {len(found)} files of format {format}, not one")
        return found[0]["file"]

    def described(self, format: str) -> list[dict]:
        """The artifacts that the file of FORMAT describes (their described_by names it)."""
        return [a for a in self.artifacts if format in a["described_by"]]


def own_entries(text: str) -> list[dict]:
    """The manifest's entries for the release's own files, as configure read them from
    cmake/release-files.txt (fn_release_files): a line each, FORMAT FILE DESCRIBED_BY (formats
    apart by commas, "-": none)."""
    entries = []
    for line in filter(None, text.splitlines()):
        fields = line.split(" ")
        if len(fields) != 3 or not all(fields):
            fail(f"not an entry of the release's own files, FORMAT FILE DESCRIBED_BY: {line!r}")
        format, file, described = fields
        entries.append({"file": file, "format": format, "target": None, "platform": None,
                        "programs": [], "described_by": [] if described == "-" else
                        described.split(",")})
    return entries


def records(folder: Path) -> dict[str, tuple[dict, Path]]:
    """What a target's build recorded, by format: cpack's External generator leaves a JSON
    file of its own there, which is no record."""
    found: dict[str, tuple[dict, Path]] = {}
    for path in sorted(folder.glob("*.json")):
        try:
            entry = json.loads(path.read_text(encoding="utf-8"))
        except ValueError:
            continue
        if not isinstance(entry, dict) or "format" not in entry:
            continue
        packed = path.with_suffix("")
        if not packed.is_file() or sha256(packed) != entry["sha256"]:
            fail(f"{packed} is not the file its build recorded")
        if entry["format"] in found:
            fail(f"The build for {folder.name} packed two files of format {entry['format']}")
        found[entry["format"]] = (entry, packed)
    return found


def target_option(text: str) -> tuple[str, list[str]]:
    triplet, _, formats = text.partition("=")
    return triplet, [f for f in formats.split(",") if f]


def write() -> None:
    parser = argparse.ArgumentParser(description="Writes the release's manifest.")
    parser.add_argument("--manifest", type=Path, required=True, help="the manifest to write")
    parser.add_argument("--packs", type=Path, required=True)
    parser.add_argument("--own", type=Path, required=True,
                        help="the release's own files, as configure read release-files.txt")
    parser.add_argument("--version", required=True, help="fn's version as a file's name spells it")
    parser.add_argument("--signing-key", action="append", default=[], dest="keys")
    parser.add_argument("--target", action="append", default=[], type=target_option,
                        dest="targets", help="TRIPLET=FORMAT,...: a target built, the formats "
                        "its row names a machine for")
    args = parser.parse_args()

    own = own_entries(args.own.read_text(encoding="utf-8"))
    describers: list[str] = []
    for entry in own:
        describers += [f for f in entry["described_by"] if f not in describers]
    artifacts = []
    images = []  # the image's programs
    for triplet, formats in args.targets:
        found = records(args.packs / triplet)
        for format in formats:
            if format not in found:
                fail(f"The build for {triplet} packed no file of format {format}, which "
                     "targets.txt names for it (its configure says why)")
            entry, packed = found.pop(format)
            entry["described_by"] = describers
            shutil.copy(packed, args.packs / entry["file"])
            if entry["platform"]:
                images.append(entry["programs"][0])
            artifacts.append(entry)
        for format in found:
            fail(f"The build for {triplet} packed a file of format {format}, which targets.txt "
                 "does not name for it")
    for entry in own:
        if entry["format"] == "oci":
            entry["programs"] = images
        artifacts.append(entry)
    write_json(args.manifest, {"manifest": 1, "version": args.version,
                               "signing_keys": args.keys, "artifacts": artifacts})


if __name__ == "__main__":
    main(write)
