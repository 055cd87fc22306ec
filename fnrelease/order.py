# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT
"""Says of each archive in a folder (a release) whether it lists its entries sorted by name in
the C locale, and fails naming each that does not: tarballs however compressed, zips, each .deb's
control and data, each .rpm's payload, the Arch packages, and the layers inside an OCI image.
Sorted is either order a packer of the field writes: each entry's path compared by its bytes, a
folder's ending in "/" (git archive, rpmbuild, makepkg's LC_ALL=C glob), or by its folders'
names first (GNU tar's --sort=name, dpkg-deb).

    python3 -m fnrelease.order FOLDER"""

import io
import os
import subprocess
import sys
import tarfile
import zipfile


def _names(members):
    """The paths, as bytes, without "./" before them; a folder's ends in "/"."""
    names = []
    for name in members:
        name = name[2:] if name.startswith("./") else name
        if name not in ("", ".", "/"):
            names.append(os.fsencode(name))
    return names


def _tar_members(tar):
    return _names(m.name + "/" if m.isdir() else m.name for m in tar.getmembers())


def tar_names(data):
    """The entries of a tar archive, compressed or not (zstd too), in the order it holds them."""
    if data[:4] == b"\x28\xb5\x2f\xfd":
        data = subprocess.run(["zstd", "-dcq"], input=data, stdout=subprocess.PIPE,
                              check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return _tar_members(tar)


def deb_parts(path):
    for part, option in (("control", "--ctrl-tarfile"), ("data", "--fsys-tarfile")):
        data = subprocess.run(["dpkg-deb", option, path], stdout=subprocess.PIPE,
                              check=True).stdout
        yield f"{path} ({part})", tar_names(data)


def rpm_payload(path):
    listed = subprocess.run(["bsdtar", "-tf", path], stdout=subprocess.PIPE,
                            check=True).stdout
    return _names(listed.decode().splitlines())


def oci_parts(path):
    """The image's own archive, and each layer in it."""
    with tarfile.open(path) as tar:
        yield path, _tar_members(tar)
        for member in tar.getmembers():
            if member.isfile() and "/blobs/" in "/" + member.name:
                blob = tar.extractfile(member).read()
                if blob[:2] == b"\x1f\x8b":
                    yield f"{path} (layer {os.path.basename(member.name)[:12]})", \
                        tar_names(blob)


def parts(path):
    """(what, names) for each listing of the archive at path; none for a file that is none."""
    name = os.path.basename(path)
    if name.endswith(".deb"):
        return list(deb_parts(path))
    if name.endswith(".rpm"):
        return [(path, rpm_payload(path))]
    if name.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            return [(path, _names(z.namelist()))]
    if name.endswith("-oci.tar"):
        return list(oci_parts(path))
    if name.endswith((".tar", ".tar.gz", ".tar.xz", ".tar.zst")) or \
            name.endswith((".db", ".files")) and tarfile.is_tarfile(path):
        with open(path, "rb") as f:
            return [(path, tar_names(f.read()))]
    return []


def unsorted(names):
    """None where names are in either order, else the first pair out of it."""
    for key in (lambda n: n, lambda n: n.rstrip(b"/").split(b"/")):
        if names == sorted(names, key=key):
            return None
    for before, after in zip(names, names[1:]):
        if after < before:
            return before, after
    return names[0], names[-1]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n\n")[1].strip())
    top = sys.argv[1]
    bad = []
    checked = 0
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            for what, names in parts(path):
                shown = os.path.relpath(what, top)
                checked += 1
                pair = unsorted(names)
                if pair:
                    print(f"NOT sorted: {shown}: {pair[1].decode()} after {pair[0].decode()}")
                    bad.append(shown)
                else:
                    print(f"sorted: {shown} ({len(names)} entries)")
    if bad:
        sys.exit("Not sorted by name: " + ", ".join(bad))
    if not checked:
        sys.exit(f"{top} holds no archive to check")


if __name__ == "__main__":
    main()
