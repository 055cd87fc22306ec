# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

"""Writes the release's container image, under the release's pinned environment
(cmake/dist.cmake): an OCI image layout in a tar archive, whose index.json names one image
index, tagged VERSION, with a manifest for each platform. Each image is built from nothing: one
layer with the program at /usr/bin/fn and its notices in /usr/share/doc/NAME/, the program as its
entrypoint, user 65534 by default. Every time in it is the release's (SOURCE_DATE_EPOCH), and
GNU tar writes each archive in a fixed order, with root as owner.

    python3 -m fnrelease.image --manifest=release.json --packs=PACKS --git=git --work=FOLDER
        --name=NAME
        --license=SPDX --source-url=URL --description=TEXT --tar=tar --gzip=gzip
        (in the checkout whose last commit the release is of; --commit=ID instead of git)

The manifest names the image (format oci) and the archives it is made of, each with its
platform; they are all in PACKS. Written here rather than by an image builder: the layout is a
few JSON files and tar archives, all made from the release's own archives at the release's
time, with nothing to start from; the tests read it with the clients that use it (skopeo,
umoci, runc)."""

import os
import re
import shutil
import tarfile
from pathlib import Path

from fnrelease import writer
from fnrelease.manifest import Manifest
from fnrelease.tools import fail, main, run, sha256

INDEX = "application/vnd.oci.image.index.v1+json"
MANIFEST = "application/vnd.oci.image.manifest.v1+json"
CONFIG = "application/vnd.oci.image.config.v1+json"
LAYER = "application/vnd.oci.image.layer.v1.tar+gzip"


class Layout:
    """An OCI image layout being written in FOLDER."""

    def __init__(self, folder: Path):
        self.folder = folder
        self.blobs = folder / "blobs" / "sha256"
        self.blobs.mkdir(parents=True)

    def blob(self, path: Path, media_type: str, value=None) -> dict:
        """Moves PATH into the layout as a blob (VALUE written to it as JSON first, where one is
        given), and gives its descriptor."""
        if value is not None:
            writer.write_json(path, value)
        digest = sha256(path)
        size = path.stat().st_size
        path.rename(self.blobs / digest)
        return {"mediaType": media_type, "digest": f"sha256:{digest}", "size": size}


def unpack_program(archive: Path, root: Path, name: str) -> None:
    """The program and its notices, from the release's archive for that machine (its files
    under one top folder, its documents under share/doc/NAME, the package's name), laid down
    in ROOT as the image holds them."""
    docs = root / f"usr/share/doc/{name}"
    wanted = {"bin/fn": root / "usr/bin/fn", f"share/doc/{name}/LICENSE": docs / "LICENSE"}
    (root / "usr/bin").mkdir(parents=True)
    docs.mkdir(parents=True)
    with tarfile.open(archive) as tar:
        for member in tar:
            path = member.name.split("/", 1)[1] if "/" in member.name else ""
            if path in wanted:
                target = wanted.pop(path)
            elif path.startswith(f"share/doc/{name}/third-party"):
                target = docs / path[len(f"share/doc/{name}/"):]
            else:
                continue
            if member.isdir():
                target.mkdir(parents=True, exist_ok=True)
            elif member.isfile():
                target.parent.mkdir(parents=True, exist_ok=True)
                with tar.extractfile(member) as data, open(target, "wb") as out:
                    shutil.copyfileobj(data, out)
            else:
                fail(f"{archive}: {member.name} is neither a file nor a folder")
            os.chmod(target, member.mode & 0o7777)
    if wanted:
        fail(f"{archive} holds no {', '.join(wanted)}")


def write() -> None:
    created = writer.iso_time(writer.release_time("image"))
    parser = writer.options("Writes the release's container image.")
    parser.add_argument("--work", type=Path, required=True, help="a folder to work in, emptied")
    parser.add_argument("--name", default="fn", help="the package's name, its documents' folder")
    parser.add_argument("--license", required=True, help="fn's license, as an SPDX expression")
    parser.add_argument("--source-url", required=True, help="where the sources are published")
    parser.add_argument("--description", required=True)
    parser.add_argument("--tar", default="tar", help="GNU tar")
    parser.add_argument("--gzip", default="gzip")
    args = parser.parse_args()
    manifest = Manifest(args.manifest)
    version = manifest.version
    out = args.packs / manifest.file("oci")
    revision = writer.commit(args)
    tar = [args.tar, "--sort=name", "--owner=0", "--group=0", "--numeric-owner",
           "--mode=go-w,a+rX", f"--mtime=@{os.environ['SOURCE_DATE_EPOCH']}", "--format=posix",
           "--pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime"]

    work = args.work.resolve()
    shutil.rmtree(work, ignore_errors=True)
    layout = Layout(work / "layout")
    annotations = {f"org.opencontainers.image.{key}": value for key, value in (
        ("title", "fn"), ("description", args.description), ("version", version),
        ("revision", revision), ("source", args.source_url), ("licenses", args.license),
        ("created", created))}

    manifests = []
    for artifact in manifest.artifacts:
        if not artifact["platform"]:  # no image from it
            continue
        found = re.fullmatch(r"([^/]+)/([^/]+)/?(.*)", artifact["platform"])
        if not found:
            fail(f"{artifact['file']}: {artifact['platform']} is no image platform")
        os_name, arch, variant = found.groups()
        platform = {"os": os_name, "architecture": arch}
        if variant:
            platform["variant"] = variant

        root = work / f"{arch}{variant}-root"
        unpack_program(args.packs / artifact["file"], root, args.name)
        run(tar + ["-cf", work / "layer.tar", "usr"], cwd=root)
        diff_id = sha256(work / "layer.tar")
        run([args.gzip, "-9n", work / "layer.tar"])
        layer = layout.blob(work / "layer.tar.gz", LAYER)

        config = dict(platform, created=created,
                      config={"User": "65534:65534", "Entrypoint": ["/usr/bin/fn"],
                              "WorkingDir": "/", "Labels": annotations},
                      rootfs={"type": "layers", "diff_ids": [f"sha256:{diff_id}"]},
                      history=[{"created": created, "created_by": f"fn {version}: /usr/bin/fn"}])
        config = layout.blob(work / "config.json", CONFIG, config)
        image = {"schemaVersion": 2, "mediaType": MANIFEST, "config": config, "layers": [layer],
                 "annotations": annotations}
        image = layout.blob(work / "manifest.json", MANIFEST, image)
        manifests.append(dict(image, platform=platform))

    index = layout.blob(work / "index.json", INDEX, {
        "schemaVersion": 2, "mediaType": INDEX, "manifests": manifests,
        "annotations": annotations})
    # The layout's own index names the image index by its tag, and by the name an engine loads
    # it as.
    index["annotations"] = {"org.opencontainers.image.ref.name": version,
                            "io.containerd.image.name": f"docker.io/library/fn:{version}"}
    writer.write_json(layout.folder / "index.json",
                      {"schemaVersion": 2, "mediaType": INDEX, "manifests": [index]})
    (layout.folder / "oci-layout").write_text('{"imageLayoutVersion": "1.0.0"}\n')
    # in order: tar sorts below
    run(tar + ["-cf", out.resolve(), "blobs", "index.json", "oci-layout"], cwd=layout.folder)
    print(f"{out}: the image index {index['digest']}")


if __name__ == "__main__":
    main(write)
