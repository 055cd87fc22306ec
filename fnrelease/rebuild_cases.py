# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The comparison of fnrelease.rebuild on a small release of its own, a case a line: each a
change to the release (or to the tree rebuilt from), and what the comparison must say of each
file it names, and its exit status. No build: the files stand for the packages.

    python3 -m fnrelease.rebuild_cases
"""

import contextlib
import io
import json
import os
import shutil
import sys
import tarfile
import tempfile

from fnrelease import rebuild

COMMIT = "0123456789abcdef0123456789abcdef01234567"
SOURCE = {"README.md": b"fn\n", "src/main.cpp": b"int main() {}\n"}


def archive(path):
    """A source archive as `git archive` writes it: its commit in the pax global header."""
    with tarfile.open(path, "w:gz", format=tarfile.PAX_FORMAT,
                      pax_headers={"comment": COMMIT}) as tar:
        for name, data in SOURCE.items():
            info = tarfile.TarInfo(f"fn-1.0.0/{name}")
            info.size, info.mode = len(data), 0o644
            tar.addfile(info, io.BytesIO(data))


def fixture(work):
    """The tree, the rebuild and the release: a .deb and a tarball of the target rebuilt, a
    .deb of one not, the source archive, the sums and a signature."""
    tree, rebuilt, release = (os.path.join(work, d) for d in ("tree", "rebuilt", "release"))
    for name, data in SOURCE.items():
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        with open(os.path.join(tree, name), "wb") as f:
            f.write(data)
    packed = [{"file": "fn_1.0.0_amd64.deb", "format": "deb", "target": "x86_64-linux-musl"},
              {"file": "fn-1.0.0-x86_64-linux-musl.tar.gz", "format": "tarball",
               "target": "x86_64-linux-musl"},
              {"file": "fn_1.0.0_arm64.deb", "format": "deb", "target": "aarch64-linux-musl"}]
    own = [{"file": "fn-1.0.0.tar.gz", "format": "source"},
           {"file": "SHA256SUMS", "format": "sums"}]
    for folder in (rebuilt, release):
        os.makedirs(folder)
        for entry in packed[:2]:
            with open(os.path.join(folder, entry["file"]), "wb") as f:
                f.write(entry["file"].encode())
        archive(os.path.join(folder, "fn-1.0.0.tar.gz"))
        with open(os.path.join(folder, "SHA256SUMS"), "w") as f:
            f.write("sums\n")
    for name in ("fn_1.0.0_arm64.deb", "SHA256SUMS.asc"):
        with open(os.path.join(release, name), "w") as f:
            f.write(name)
    manifest = os.path.join(work, "release.json")
    with open(manifest, "w") as f:
        json.dump({"artifacts": packed[:2] + own}, f)
    return {"version": "1.0.0", "commit": COMMIT, "against": release, "rebuilt": rebuilt,
            "manifest": manifest, "source": tree, "prefix": "fn-1.0.0",
            "targets": [{"triplet": "x86_64-linux-musl", "image": "linux/amd64",
                         "rebuilt": True},
                        {"triplet": "aarch64-linux-musl", "image": "linux/arm64",
                         "rebuilt": False}],
            "packed": packed, "unsigned": own,
            "signed": own + [{"file": "SHA256SUMS.asc", "format": "signature"}]}


def change_byte(path):
    with open(path, "r+b") as f:
        byte = f.read(1)
        f.seek(0)
        f.write(bytes([byte[0] ^ 1]))


MATCH = {"fn_1.0.0_amd64.deb": "matches", "fn-1.0.0-x86_64-linux-musl.tar.gz": "matches",
         "fn-1.0.0.tar.gz": "matches", "fn_1.0.0_arm64.deb": "left out",
         "SHA256SUMS": "left out", "SHA256SUMS.asc": "left out"}
# name, what is done to the release or the tree, the verdicts that differ from MATCH, status
CASES = [
    ("as made", lambda s: None, {}, 0),
    ("a byte of the .deb", lambda s: change_byte(os.path.join(s["against"],
                                                              "fn_1.0.0_amd64.deb")),
     {"fn_1.0.0_amd64.deb": "DIFFERS"}, 1),
    ("a file no release holds", lambda s: open(os.path.join(s["against"], "x.txt"), "w").close(),
     {"x.txt": "DIFFERS"}, 1),
    ("the tarball missing", lambda s: os.remove(os.path.join(s["against"],
                                                             "fn-1.0.0-x86_64-linux-musl.tar.gz")),
     {"fn-1.0.0-x86_64-linux-musl.tar.gz": "DIFFERS"}, 1),
    ("the tree not the archive's", lambda s: change_byte(os.path.join(s["source"], "README.md")),
     {"fn-1.0.0.tar.gz": "DIFFERS"}, 1),
    ("a signature changed", lambda s: change_byte(os.path.join(s["against"], "SHA256SUMS.asc")),
     {}, 0),
    ("the sums changed", lambda s: change_byte(os.path.join(s["against"], "SHA256SUMS")),
     {}, 0),
    ("the target not rebuilt changed",
     lambda s: change_byte(os.path.join(s["against"], "fn_1.0.0_arm64.deb")), {}, 0),
]


def main():
    failures = []
    for name, change, differing, status in CASES:
        work = tempfile.mkdtemp(prefix="fn-rebuild-cases-")
        try:
            settings = fixture(work)
            if rebuild.source_commit(os.path.join(settings["against"], "fn-1.0.0.tar.gz")) \
                    != COMMIT:
                failures.append(f"{name}: the archive's commit is not read")
            change(settings)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                got = rebuild.Rebuild(settings, settings["against"]).run()
            verdicts = {}
            for line in out.getvalue().splitlines():
                for verdict in ("matches", "left out", "DIFFERS"):
                    if line.startswith(f"  {verdict} "):
                        verdicts[line[len(verdict) + 2:].split(":")[0].strip()] = verdict
            expected = {f: v for f, v in dict(MATCH, **differing).items()
                        if os.path.exists(os.path.join(settings["against"], f))
                        or v == "DIFFERS"}
            if got != status or verdicts != expected:
                failures.append(f"{name}: exit {got}, not {status}; said {verdicts}, not "
                                f"{expected}\n{out.getvalue()}")
        finally:
            shutil.rmtree(work)
    for failure in failures:
        print(f"FAILED: {failure}")
    print(f"{len(CASES) - len(failures)} of {len(CASES)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
