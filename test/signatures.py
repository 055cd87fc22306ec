# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Every file of the release whose signature a user or a client checks carries one by each key
the manifest names, and gpgv verifies each against the release's keyring: SHA256SUMS and the
sources (.asc), apt's Release (InRelease, Release.gpg), the rpm repository's repomd.xml (.asc),
and each pacman database and package (.sig); so does sqv, Sequoia's verifier that Debian 13's
apt runs, each detached one (it takes InRelease only split). Each is made with SHA-512 alone,
whatever the key prefers, and a changed SHA256SUMS is refused by both. A missing or bad
signature, or one key's missing from it, fails, naming the file. An unsigned release holds no
signature and no keyring. (Each .rpm holds one signature, the last key's: the rpm client's
cases check those.) Without sqv, the test is skipped after gpgv's checks.

    python3 signatures.py DIST MANIFEST WORK [SQV]        (CTest: release_signatures)
"""

import json
import re
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease import verify  # noqa: E402
from fnrelease.tools import fail, main, run, skip  # noqa: E402

# What is signed, and how: a glob of files, and its signature, "%" standing for the file's name.
SIGNED = [
    ("SHA256SUMS", "%.asc"),
    ("{source}", "%.asc"),
    ("apt/dists/*/Release", "InRelease"),
    ("apt/dists/*/Release", "Release.gpg"),
    ("rpm/repodata/repomd.xml", "%.asc"),
    ("arch/*/fn.db", "%.sig"),
    ("arch/*/fn.files", "%.sig"),
    ("arch/*/*.pkg.tar.zst", "%.sig"),
]
SIGNATURES = ("*.asc", "*.sig", "*.gpg", "*.pgp", "*/InRelease")


def artifact(manifest: dict, format: str, pattern: str = "") -> str | None:
    """The file of the manifest's (last) artifact of FORMAT whose name matches PATTERN."""
    found = [a["file"] for a in manifest["artifacts"]
             if a["format"] == format and re.search(pattern, a["file"])]
    return found[-1] if found else None


def digests(packets: Path, work: Path) -> list[str]:
    """The hash algorithms of the signatures in PACKETS, as gpg lists them."""
    listed = run(["gpg", "--homedir", work, "--batch", "--list-packets", packets],
                 check=False).stdout
    return sorted(set(re.findall(r"digest algo [0-9]+", listed)))


def check() -> None:
    dist, manifest_file, work = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    sqv = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else None
    if not manifest_file.exists():
        fail(f"No manifest {manifest_file}: the release's build writes it")
    manifest = json.loads(manifest_file.read_text())
    keys = manifest["signing_keys"]
    if not keys:
        signatures = sorted(str(p.relative_to(dist)) for pattern in SIGNATURES
                            for p in dist.rglob(pattern))
        if signatures:
            fail(f"The release is unsigned, as its manifest says, but holds {signatures}")
        skip("the release is unsigned, and holds no signature")
    if not shutil.which("gpgv") or not shutil.which("gpg"):
        fail("The release is signed, and its signatures need gpgv and gpg to check "
             "(Debian: gpgv, gpg)")
    keyring = artifact(manifest, "keyring", r"[.]pgp$")
    if not keyring or not (dist / keyring).exists():
        fail(f"The release is signed, but has no keyring .pgp [{keyring}], as its manifest "
             "names it")
    keyring = dist / keyring
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    work.chmod(0o700)  # gpg's home

    problems = []
    checked = 0
    source = artifact(manifest, "source")
    for pattern, signature_of in SIGNED:
        files = sorted(dist.glob(pattern.format(source=source)))
        if not files:
            problems.append(f"no {pattern}, which should be signed")
        for data in files:
            signature = data.parent / signature_of.replace("%", data.name)
            name = signature.relative_to(dist)
            if not signature.exists():
                problems.append(f"{name} is missing")
                continue
            if signature.name == "InRelease":
                data = None  # clearsigned
            wrong = verify.lacking(keys, keyring, signature, data)
            if wrong:
                problems.append(wrong.replace(str(signature), str(name), 1))
            if sqv and data:
                done = run([sqv, "--keyring", keyring, signature, data], check=False)
                if done.returncode:
                    problems.append(f"sqv refuses {name}: "
                                    f"{(done.stdout + done.stderr).strip()}")
            # each signature's hash (InRelease's, from its signature block alone)
            packets = signature
            if not data:
                text = signature.read_text()
                packets = work / "block.asc"
                packets.write_text(text[text.find("-----BEGIN PGP SIGNATURE-----"):])
            found = digests(packets, work)
            if found != ["digest algo 10"]:
                problems.append(f"{name} is not made with SHA-512 alone: {found}")
            checked += 1
    # A changed SHA256SUMS, refused.
    changed = work / "SHA256SUMS"
    changed.write_text((dist / "SHA256SUMS").read_text() + "\n")
    for verifier in (["gpgv", "--homedir", work], [sqv] if sqv else None):
        if verifier:
            done = run([*verifier, "--keyring", keyring, dist / "SHA256SUMS.asc", changed],
                       check=False)
            if done.returncode == 0:
                problems.append(f"{verifier[0]} takes a changed SHA256SUMS")
    if problems:
        fail(f"The release is signed by {keys}, as its manifest says, but:\n  "
             + "\n  ".join(problems))
    by = " and sqv" if sqv else ""
    print(f"{checked} signatures, each by the {len(keys)} keys {keys} with SHA-512, verify "
          f"with gpgv{by}")
    if not sqv:
        skip("needs sqv (Debian: sqv), after gpgv's checks")


if __name__ == "__main__":
    main(check)
