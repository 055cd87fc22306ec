#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Every file that README.md and docs/release.md offer for download is in the release: each file
name they give that starts fn-VERSION or fn_VERSION (a name with no "." after the version is a
folder's), SHA256SUMS, fn.sources, fn.repo or the keyring, with <v> read as VERSION and
<triplet> as each triplet of the README's `uname -m` table, is a file of the manifest; a
signature, the keyring, fn.sources or fn.repo, where the release is signed (an unsigned one
has no repository to set up).
A name with another placeholder stands for files the documents do not list, and is not read;
one of another version is out of date, and fails.

    downloads.py --manifest=release.json --source=... --version=... --tables=release-tables.txt
                                                                      (release_downloads)
"""

import argparse
import json
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from fnrelease.tools import facts, fail, main  # noqa: E402

WORD = re.compile(r"fn[-_][-_.+~A-Za-z0-9<>]*|fn\.(?:sources|repo)|SHA256SUMS[.a-z]*")


def offered(source: Path, version: str, keyring_name: str, signed: bool):
    """The files the documents offer, each as (DOC:LINE, FILE), and the names of another
    version, each as (DOC:LINE, NAME, THAT VERSION)."""
    # The README's table of machines: its rows name the tarballs' triplets.
    readme = (source / "README.md").read_text()
    triplets = [found.strip("`") for row in readme.splitlines() if row.startswith("| `")
                for found in re.findall(r"`[a-z0-9_]+-linux-[a-z0-9]+`", row)]
    if not triplets:
        fail("README.md has no table of triplets")
    escaped = re.escape(version)
    keyring = rf"^{re.escape(keyring_name)}\.(pgp|asc)$"
    files, stale = [], []
    for doc in ("README.md", "docs/release.md"):
        for number, line in enumerate((source / doc).read_text().splitlines(), 1):
            # a name of its own, not the end of another's (release_installs_fn_...)
            line = re.sub(r"([A-Za-z0-9_])fn([-_])", r"\1-\2", line)
            for named in WORD.findall(line):
                named = re.sub(r"\.$", "", named).replace("<v>", version)  # a sentence's end
                other = re.match(r"^fn[-_]([0-9]+\.[0-9]+\.[0-9]+(~[a-z0-9]+)?)[-_.]", named)
                if other and other.group(1) != version:
                    stale.append((f"{doc}:{number}", named, other.group(1)))
                    continue
                if (not re.match(rf"^(fn[-_]{escaped}[-_.][^.]*\..+|SHA256SUMS(\.asc)?)$", named)
                        and not re.search(rf"^fn\.(sources|repo)$|{keyring}", named)
                        or (re.search(rf"\.asc$|{keyring}|^fn\.(sources|repo)$", named)
                            and not signed)):
                    continue  # a folder, or a signature, key or repository of an unsigned release
                for file in ([named.replace("<triplet>", t) for t in triplets]
                             if "<triplet>" in named else [named]):
                    if "<" not in file:  # else another placeholder
                        files.append((f"{doc}:{number}", file))
    return files, stale


def check(args) -> None:
    manifest = json.loads(Path(args.manifest).read_text())
    released = {artifact["file"] for artifact in manifest["artifacts"]}
    signed = bool(manifest["signing_keys"])  # signed or not, as configure decided
    keyring = facts(args.tables)["keyring"][0][0]
    files, stale = offered(Path(args.source), args.version, keyring, signed)
    missing = [f"{where}: {named}, of version {other}" for where, named, other in stale]
    missing += [f"{where}: {file}" for where, file in files if file not in released]
    if missing:
        fail("The documents offer files that the release does not hold:\n  "
             + "\n  ".join(missing))
    unsigned = ("" if signed else " (the release is not signed: the signatures, keys and "
                "repositories' setup they offer are not asked for)")
    count = len({file for _, file in files})
    print(f"All {count} files that README.md and docs/release.md offer are in the "
          f"release{unsigned}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("manifest", "source", "version", "tables"):
        parser.add_argument(f"--{option}", required=True)
    main(lambda: check(parser.parse_args()))
