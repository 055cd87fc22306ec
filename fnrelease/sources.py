# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""The files of fn's sources in a tree, those the release takes, copied to a folder of their own
for a test that builds or lints them: in a git checkout, what git tracks (the source archive is
`git archive` of it); in an unpacked source archive, which holds no more, every file. Left out
either way: any build folder (one holding CMakeCache.txt, whatever its name: dh builds in
obj-TRIPLET/ inside the sources, Fedora's %cmake in redhat-linux-build/), build/, where the
presets build, and a packager's own files beside the sources (Debian's debian/ and quilt's
.pc/, which a git checkout of the packaging tracks too), which fn has none of.

    python3 sources.py SOURCE DEST     DEST made anew, holding the files as SOURCE has them
    python3 sources.py --list SOURCE   their paths, one a line
"""

import os
import shutil
import subprocess
import sys

LEFT_OUT = ("build", "debian", ".pc")  # at the top


def tracked(source):
    """The paths git tracks in SOURCE, a checkout, that are there."""
    out = subprocess.run(["git", "-C", source, "ls-files", "-z"], check=True,
                         stdout=subprocess.PIPE).stdout
    paths = [p for p in out.decode().split("\0") if p]
    return [p for p in paths if os.path.lexists(os.path.join(source, p))]


def walked(source):
    """Every file and link under SOURCE, not going into a build folder."""
    paths = []
    for folder, dirs, files in os.walk(source):
        if folder != source and "CMakeCache.txt" in files:
            dirs[:] = []
            continue
        dirs.sort()
        for name in sorted(files) + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            paths.append(os.path.relpath(os.path.join(folder, name), source))
    return paths


def in_build_folder(source, path):
    parts = path.split("/")[:-1]
    return any(os.path.exists(os.path.join(source, *parts[:i], "CMakeCache.txt"))
               for i in range(1, len(parts) + 1))


def sources(source):
    """The paths, relative to SOURCE, of the files the release takes."""
    paths = tracked(source) if os.path.exists(os.path.join(source, ".git")) else walked(source)
    return sorted(p for p in paths
                  if p.split("/")[0] not in LEFT_OUT and not in_build_folder(source, p))


def copy(source, dest):
    shutil.rmtree(dest, ignore_errors=True)
    for path in sources(source):
        target = os.path.join(dest, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(source, path), target, follow_symlinks=False)


def main(args):
    if len(args) == 2 and args[0] == "--list":
        for path in sources(args[1]):
            print(path)
    elif len(args) == 2:
        copy(args[0], args[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
