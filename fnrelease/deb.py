# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""A .deb made again by dpkg-deb, with nothing in it from the file system it was staged on:
CPack's DEB generator sorts the entries, but adds up Installed-Size from the sizes the file
system gives its folders (88 KiB on ext4, 45 on tmpfs). Here Installed-Size is counted as
dpkg-gencontrol counts it, every entry its modes u=rwX,go=rX and its time the release's, and
dpkg-deb --root-owner-group packs it, in its own order (formats/deb.cmake).

    python3 -m fnrelease.deb --epoch SECONDS PACKAGE.deb"""

import argparse
import math
import os
import re
import stat
import subprocess
import sys
import tempfile

from fnrelease.archive import normalise

# What dpkg-gencontrol does not see: written after it, by it and by dh_md5sums.
WRITTEN_AFTER = {os.path.join("DEBIAN", "control"), os.path.join("DEBIAN", "md5sums")}


def installed_size(root):
    """KiB, as dpkg-gencontrol counts the package's tree: each regular file and symbolic link
    its size rounded up (a hard link once), any other entry, the folders, 1."""
    total = 0
    seen = set()
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            if os.path.relpath(path, root) in WRITTEN_AFTER:
                continue
            st = os.lstat(path)
            if stat.S_ISREG(st.st_mode) or stat.S_ISLNK(st.st_mode):
                if (st.st_dev, st.st_ino) not in seen:
                    total += math.ceil(st.st_size / 1024)
                if st.st_nlink > 1:
                    seen.add((st.st_dev, st.st_ino))
            else:
                total += 1
    return total + 1  # the package's folder itself


def remake(deb, epoch):
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(deb))) as scratch:
        root = os.path.join(scratch, "root")
        subprocess.run(["dpkg-deb", "--raw-extract", deb, root], check=True)
        normalise(root, epoch)
        control_file = os.path.join(root, "DEBIAN", "control")
        with open(control_file, encoding="utf-8") as f:
            control = f.read()
        size = f"Installed-Size: {installed_size(root)}\n"
        control, found = re.subn(r"^Installed-Size:.*\n", size, control, flags=re.M)
        if not found:
            control += size
        with open(control_file, "w", encoding="utf-8") as f:
            f.write(control)
        os.utime(control_file, (epoch, epoch))
        made = os.path.join(scratch, "made.deb")
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
        subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", root, made],
                       check=True, env=env, stdout=subprocess.DEVNULL)
        os.replace(made, deb)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--epoch", type=int, required=True, help="every entry's time")
    parser.add_argument("deb")
    args = parser.parse_args()
    if not os.path.isfile(args.deb):
        sys.exit(f"{args.deb}: no such package")
    remake(args.deb, args.epoch)


if __name__ == "__main__":
    main()
