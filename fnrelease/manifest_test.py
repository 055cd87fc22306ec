# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""The manifest's writer on a small release of its own, a case a line: as the targets' builds
recorded it, it lists what they packed, in the order of its --target options, copies each file
beside them, has every file described by what describes any of the release's own, and gives the
image the programs of each archive with a platform; a packed file that is not the one recorded,
two files of one format, a format missing, or one the table does not name for the target stops
it, naming that, and writes no manifest.

    python3 -m unittest fnrelease.manifest_test   (CTest: fn_manifest_cases)"""

import hashlib
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
PROGRAM = {"target": "t", "components": [], "tools": []}


def record(packs: Path, target: str, file: str, format: str, platform=None) -> None:
    """A file packed for TARGET, and what its build recorded of it (FILE.json)."""
    data = f"{format} of {target}".encode()
    (packs / target).mkdir(parents=True, exist_ok=True)
    (packs / target / file).write_bytes(data)
    entry = {"file": file, "format": format, "target": target, "platform": platform,
             "programs": [dict(PROGRAM, target=target)], "size": len(data),
             "sha256": hashlib.sha256(data).hexdigest()}
    (packs / target / f"{file}.json").write_text(json.dumps(entry))


def fixture(packs: Path) -> None:
    record(packs, "t", "fn-t.tar.gz", "tarball", "linux/amd64")
    record(packs, "t", "fn_t.deb", "deb")
    record(packs, "u", "fn-u.tar.gz", "tarball")
    # cpack's External generator leaves a JSON file of its own, which is no record
    (packs / "t" / "fn-t.json").write_text('{"packageName": "fn"}')


def changed(packs: Path) -> None:
    (packs / "t" / "fn_t.deb").write_bytes(b"another deb")


def two(packs: Path) -> None:
    record(packs, "t", "fn_t2.deb", "deb")


def missing(packs: Path) -> None:
    (packs / "t" / "fn_t.deb.json").unlink()


# the release's own files, as configure hands them on (FORMAT FILE DESCRIBED_BY)
OWN = "oci fn-oci.tar sbom,buildinfo\nsbom fn.cdx.json buildinfo\n"
# not in the order of their names: the manifest keeps the order it is given
TARGETS = ["--target=u=tarball", "--target=t=tarball,deb"]
# name, what is changed, its --target options, what it must say (None: it writes the manifest)
CASES = [
    ("release", None, TARGETS, None),
    ("changed", changed, TARGETS, r"fn_t\.deb is not the file its build recorded"),
    ("two", two, TARGETS, r"The build for t packed two files of format deb"),
    ("missing", missing, TARGETS, r"The build for t packed no file of format deb, which "
                                  r"targets.txt names for it"),
    ("unnamed", None, ["--target=t=tarball", "--target=u=tarball"],
     r"The build for t packed a file of format deb, which targets.txt does not name for it"),
]


class Manifest(unittest.TestCase):
    def write(self, work: Path, change, targets):
        packs = work / "packs"
        fixture(packs)
        if change:
            change(packs)
        (work / "own.txt").write_text(OWN)
        return subprocess.run(
            [sys.executable, "-B", "-m", "fnrelease.manifest", f"--manifest={work}/release.json",
             f"--packs={packs}", f"--own={work}/own.txt", "--version=1.0.0",
             "--signing-key=ABCD", *targets],
            cwd=SOURCE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def test_cases(self):
        for name, change, targets, says in CASES:
            with self.subTest(case=name), tempfile.TemporaryDirectory() as work:
                work = Path(work)
                ran = self.write(work, change, targets)
                if says:
                    self.assertNotEqual(ran.returncode, 0, ran.stdout)
                    self.assertRegex(ran.stdout, says)
                    self.assertFalse((work / "release.json").exists())
                    continue
                self.assertEqual(ran.returncode, 0, ran.stdout)
                manifest = json.loads((work / "release.json").read_text())
                self.assertEqual((manifest["manifest"], manifest["version"],
                                  manifest["signing_keys"]), (1, "1.0.0", ["ABCD"]))
                artifacts = manifest["artifacts"]
                self.assertEqual([a["file"] for a in artifacts],
                                 ["fn-u.tar.gz", "fn-t.tar.gz", "fn_t.deb", "fn-oci.tar",
                                  "fn.cdx.json"])
                for packed in artifacts[:3]:
                    self.assertEqual(packed["described_by"], ["sbom", "buildinfo"])
                    self.assertEqual((work / "packs" / packed["file"]).read_bytes(),
                                     (work / "packs" / packed["target"] / packed["file"])
                                     .read_bytes())
                self.assertEqual(artifacts[3]["programs"], [dict(PROGRAM, target="t")])
                self.assertEqual(artifacts[4], {"file": "fn.cdx.json", "format": "sbom",
                                                "target": None, "platform": None,
                                                "programs": [], "described_by": ["buildinfo"]})


if __name__ == "__main__":
    unittest.main()
