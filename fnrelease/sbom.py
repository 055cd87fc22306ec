# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Writes the release's CycloneDX SBOM, under the release's pinned environment: fn itself, and
each artifact the manifest says it describes (described_by: sbom) with its SHA-256 and the
components that the link of its program took, as its build recorded them, each with its Debian
package URL, its license, and the notice the artifact carries for it, if any.

    python3 -m fnrelease.sbom --manifest=release.json --packs=PACKS --git=git --license=SPDX
        (in the checkout whose last commit the release is of; --commit=ID instead of git)

The manifest names the SBOM and the artifacts, in PACKS, and what each one's programs took.
Written here rather than by an SBOM generator: those list what a folder's package database or
a lock file holds, while what fn is made of is what its link took, as its map records it."""

import json
import platform
import tarfile
import uuid
from urllib.parse import quote

from fnrelease import writer
from fnrelease.manifest import Manifest
from fnrelease.tools import fail, main, sha256


def image_digest(path) -> str:
    """A container image is known by the digest of its index, as a registry gives it."""
    with tarfile.open(path) as tar:
        member = tar.extractfile("index.json")
        if member is None:
            fail(f"{path} holds no index.json")
        return json.load(member)["manifests"][0]["digest"]


def libraries(artifact: dict, ref: str) -> list[dict]:
    """What the programs of ARTIFACT took (an image holds one for each of its platforms), each
    package once for each machine. A package may hold two components of the table (glibc's
    start files and the rest): it needs a notice if either does."""
    packages: dict[str, dict] = {}
    for program in artifact["programs"]:
        for record in program["components"]:
            key = f"{record['package']}:{record['arch']}"
            package = packages.setdefault(key, {"notice": None})
            package.update(name=record["package"], arch=record["arch"],
                           version=record["version"], license=record["license"])
            if record["notice"]:
                package["notice"] = f"third-party/{record['name']}/copyright"
    found = []
    for key, package in packages.items():
        # A package URL's version escapes what is not a plain character.
        purl_version = quote(package["version"], safe="")
        library = {"type": "library", "bom-ref": f"{ref}:{key}", "name": package["name"],
                   "version": package["version"],
                   "purl": f"pkg:deb/debian/{package['name']}@{purl_version}"
                           f"?arch={package['arch']}",
                   "licenses": [{"expression": package["license"]}]}
        if package["notice"]:
            library["properties"] = [{"name": "fn:notice", "value": package["notice"]}]
        found.append(library)
    return found


def write() -> None:
    time = writer.release_time("SBOM")
    parser = writer.options("Writes the release's CycloneDX SBOM.")
    parser.add_argument("--license", required=True, help="fn's license, as an SPDX expression")
    args = parser.parse_args()
    manifest = Manifest(args.manifest)
    version = manifest.version
    commit = writer.commit(args)
    bom = {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": f"urn:uuid:{uuid.uuid5(uuid.NAMESPACE_URL, f'fn-{version}-{commit}')}",
        "version": 1,
        "metadata": {
            "timestamp": writer.iso_time(time),
            # What wrote it: this module, run by Debian's python3.
            "tools": {"components": [{"type": "application", "name": "python3",
                                      "version": platform.python_version()}]},
            "component": {"type": "application", "bom-ref": "fn", "name": "fn",
                          "version": version, "licenses": [{"expression": args.license}],
                          "pedigree": {"commits": [{"uid": commit}]}},
        },
        "components": [],
        "dependencies": [],
    }
    for artifact in manifest.described("sbom"):
        name = artifact["file"]
        path = args.packs / name
        ref = f"artifact:{name}"
        component = {"type": "file", "bom-ref": ref, "name": name, "version": version,
                     "hashes": [{"alg": "SHA-256", "content": sha256(path)}]}
        if artifact["format"] == "oci":
            component["type"] = "container"
            digest = quote(image_digest(path), safe="")
            component["purl"] = f"pkg:oci/fn@{digest}?tag={version}"
        component["components"] = libraries(artifact, ref)
        bom["components"].append(component)
        bom["dependencies"].append(
            {"ref": ref, "dependsOn": ["fn"] + [c["bom-ref"] for c in component["components"]]})
    writer.write_json(args.packs / manifest.file("sbom"), bom)


if __name__ == "__main__":
    main(write)
