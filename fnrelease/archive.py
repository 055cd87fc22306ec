# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""A folder packed as a .tar.gz or a .zip whose entries are sorted by name, as GNU tar's
--sort=name orders them (each folder's names by their bytes, the C locale's order, a folder's
own entries right after it), with root as owner, the modes u=rwX,go=rX and one time: the same
bytes from any file system, umask and time zone. CPack's TGZ and ZIP generators add the files in
the order the file system lists them; cpack's archive is packed again by this
(formats/archive.cmake).

    python3 -m fnrelease.archive --epoch SECONDS FOLDER OUT.tar.gz|OUT.zip

The archive holds FOLDER itself, its name as the top entry."""

import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile


def walk(folder):
    """The paths under folder, relative to it, in tar's --sort=name order."""
    found = []
    for name in sorted(os.listdir(folder), key=os.fsencode):
        path = os.path.join(folder, name)
        found.append(name)
        if os.path.isdir(path) and not os.path.islink(path):
            found.extend(os.path.join(name, below) for below in walk(path))
    return found


def normalise(root, epoch):
    """Every entry of ROOT, ROOT too, its modes u=rwX,go=rX (as tar's --mode gives them) and its
    time EPOCH, a folder's after its files': what a packer that takes them from the files is
    given to pack."""
    for folder, dirs, files in os.walk(root, topdown=False):
        for name in files + dirs:
            _normalise(os.path.join(folder, name), epoch)
    _normalise(root, epoch)


def _normalise(path, epoch):
    st = os.lstat(path)
    if not stat.S_ISLNK(st.st_mode):
        executable = stat.S_ISDIR(st.st_mode) or st.st_mode & 0o111
        os.chmod(path, 0o755 if executable else 0o644)
    os.utime(path, (epoch, epoch), follow_symlinks=False)


def tarball(folder, out, epoch):
    parent, top = os.path.split(os.path.abspath(folder))
    with open(out, "wb") as packed:
        tar = subprocess.Popen(
            ["tar", "--sort=name", "--format=posix",
             "--pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime",
             "--owner=root:0", "--group=root:0", "--mode=u=rwX,go=rX",
             f"--mtime=@{epoch}", "-C", parent, "-cf", "-", top],
            stdout=subprocess.PIPE)
        gzip = subprocess.run(["gzip", "-9n"], stdin=tar.stdout, stdout=packed)
        tar.stdout.close()
        if tar.wait() or gzip.returncode:
            sys.exit(f"tar or gzip failed packing {folder}")


def zipped(folder, out, epoch):
    # zip takes modes and times from the files, and writes times as local: a copy of the
    # folder takes the modes and the time, and zip runs in UTC. -X leaves out owners and the
    # extra times; the names, each folder's too, are given in order, as zip keeps them.
    _, top = os.path.split(os.path.abspath(folder))
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, top)
        shutil.copytree(folder, copy, symlinks=True)
        normalise(copy, epoch)
        names = [top] + [os.path.join(top, name) for name in walk(copy)]
        out = os.path.abspath(out)
        if os.path.exists(out):
            os.remove(out)  # zip would add to it
        listed = "".join(name + "/\n" if os.path.isdir(os.path.join(scratch, name)) else
                         name + "\n" for name in names)
        subprocess.run(["zip", "-q", "-X", "-9", "-y", out, "-@"], cwd=scratch,
                       input=listed.encode(), env=dict(os.environ, TZ="UTC"), check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--epoch", type=int, required=True, help="every entry's time")
    parser.add_argument("folder")
    parser.add_argument("out")
    args = parser.parse_args()
    if args.out.endswith(".tar.gz"):
        tarball(args.folder, args.out, args.epoch)
    elif args.out.endswith(".zip"):
        zipped(args.folder, args.out, args.epoch)
    else:
        sys.exit(f"{args.out}: neither .tar.gz nor .zip")


if __name__ == "__main__":
    main()
